#pragma once
// The client side of OpenCryptoPay merchant payments: a merchant's code carries an LNURL (alone, or as
// the "lightning" key of a web link); the merchant quotes the amount per payment method and asset,
// hands out a payment URI for the asset the user pays with, and is told of the transaction (or of the
// cancellation). Every request goes through ProxyWrapper; the merchant's host always comes from the
// scanned code. Answers are outside input: their size, JSON shape and types are checked, amounts stay
// text.

#include "core/crypto_currency.h"
#include "core/qova_exception.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace qv {

struct OpenCryptoPayQuoteAsset {
    QString asset;
    QString amount;
    bool operator==(const OpenCryptoPayQuoteAsset&) const = default;
};

struct OpenCryptoPayRequest {
    QString callback;
    QString quote;                                                 // the quote id
    QMap<QString, QList<OpenCryptoPayQuoteAsset>> transferAmounts; // by payment-method name
};

struct OpenCryptoPayQuote {
    QString callback;
    std::optional<QString> displayName;
    QString id;
    QDateTime expiration;
};

class OpenCryptoPayException : public QovaException {
public:
    explicit OpenCryptoPayException(QString message);
    // The message, or "OpenCryptoPayException" when it is empty.
    QString toString() const;
    const char* what() const noexcept override { return m_text.constData(); }

private:
    QByteArray m_text;
};

// A URL that does not speak the protocol; `provider` is its host and port.
class OpenCryptoPayNotSupportedException : public OpenCryptoPayException {
public:
    explicit OpenCryptoPayNotSupportedException(QString provider);
    const QString& provider() const { return m_provider; }

private:
    QString m_provider;
};

class OpenCryptoPayService {
public:
    virtual ~OpenCryptoPayService() = default;

    static bool isOpenCryptoPayQR(const QString& text);
    // The merchant's request behind a scanned code.
    QCoro::Task<OpenCryptoPayRequest> getOpenCryptoPayInvoice(QString text);
    // The payment URI for paying in `asset`, with the quoted amount when the merchant left it out.
    QCoro::Task<QString> getOpenCryptoPayAddress(OpenCryptoPayRequest request, CryptoCurrency::Ptr asset);
    // Hands the transaction to the merchant; `txHex` is sent only when not empty. The merchant's id of it.
    QCoro::Task<QString> commitOpenCryptoPayRequest(QString txHex, CryptoCurrency::Ptr asset,
                                                    OpenCryptoPayRequest request, QString txId);
    QCoro::Task<> cancelOpenCryptoPayRequest(OpenCryptoPayRequest request);

    // Currencies whose transaction the wallet broadcasts itself before telling the merchant.
    static bool requiresClientCommit(const CryptoCurrency& currency);
    // The payment-method name the merchant knows a currency's network by.
    static QString methodName(const CryptoCurrency& currency);
    // The quoted amount of `asset` in a request; OpenCryptoPayException when it has none.
    static QString quotedAmount(const OpenCryptoPayRequest& request, const CryptoCurrency& asset);

    // Answers longer than this are refused.
    static constexpr qsizetype maxAnswerBytes = 256 * 1024;
};

} // namespace qv
