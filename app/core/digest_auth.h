#pragma once
// HTTP digest authentication (RFC 2617, quality of protection "auth") for one client.

#include <QMap>
#include <QString>

#include <optional>

namespace qv {

class DigestAuth {
public:
    DigestAuth(QString username, QString password)
        : username(std::move(username)), password(std::move(password)) {}

    QString username;
    QString password;
    std::optional<QString> realm;
    std::optional<QString> nonce;
    QString qop = QStringLiteral("auth");
    int nonceCount = 0;

    // The "Authorization" value for a POST to `path`; counts the nonce up by one. The method in the
    // digest is always POST. A missing realm or nonce enters the digest as the text "null".
    QString getAuthString(const QString& path);
    // Takes realm and nonce from a "www-authenticate" value; a new nonce restarts the count.
    void initFromAuthorizationHeader(const QString& header);

    static QString md5Hash(const QString& text);
    static QString formatNonceCount(int count);
    static QString computeCnonce();
    // The parameters of a "Digest ..." value; none when the value is not a digest challenge.
    static std::optional<QMap<QString, QString>> splitAuthenticateHeader(const QString& header);
};

} // namespace qv
