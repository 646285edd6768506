#pragma once
// The token-metadata API over TLS on 127.0.0.1: the tokens an address holds per chain ("/api/v2.2/wallets/
// <address>/tokens", in pages with a cursor) and token details ("/api/v2.2/erc20/metadata"), from tables
// the test fills. Requests without the one key it takes are refused with 401, as the service does.

#include "http/fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qv::test {

class FakeTokenApi : public FakeHttpServer {
public:
    // Serves with the process-wide loopback certificate (trusted in the test process).
    explicit FakeTokenApi(QString key);

    // "127.0.0.1:port", as the host setting holds it.
    QString host() const;
    const QString& key() const { return m_key; }

    // A held token's record as the service writes it.
    static QJsonObject holding(const QString& contract, const QString& symbol, const QString& name,
                               int decimals, const QString& balance,
                               std::optional<double> usdPrice = std::nullopt,
                               std::optional<double> usdValue = std::nullopt, bool verified = false,
                               bool possibleSpam = false);

    // Records by (chain name, lower-case address, or "*" for any address without records of its own); the
    // native coin's record is added unless the request leaves it out.
    std::map<std::pair<QString, QString>, QJsonArray> holdings;
    // Details by (chain name, lower-case contract).
    std::map<std::pair<QString, QString>, QJsonObject> metadata;
    // Answers of the details request by lower-case contract, in place of the table's: a status and a body
    // sent as they are (a refusal, a body that is no JSON, members of other types, an oversized body).
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    std::map<QString, Answer> metadataAnswers;
    // NFT answers by request path (a wallet's list "/api/v2.2/<address>/nft", one token
    // "/api/v2.2/nft/<contract>/<id>"), sent as they are once the key is right.
    std::map<QString, Answer> nftAnswers;
    // Records per page of the holdings answer.
    int pageSize = 100;

    // While set, every request is answered with this status and body.
    struct Failure {
        int status = 500;
        QByteArray body;
    };
    std::optional<Failure> failure;

    // The requests as they came.
    std::vector<FakeHttpRequest> requests;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    QString m_key;
};

} // namespace qv::test
