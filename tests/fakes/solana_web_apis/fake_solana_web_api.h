#pragma once
// The Solana token services over TLS on 127.0.0.1, from tables the test fills: the token-metadata API
// ("/token/mainnet/<mint>/metadata", "/account/mainnet/<owner>/tokens", refused with 401 without its one
// key), the token-search API ("/tokens/v2/search?query=<mint>") and off-chain documents at any other path
// (NFT metadata, with statuses and redirects). One instance can play every role; tests usually start one
// per host.

#include "http/fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace qv::test {

class FakeSolanaWebApi : public FakeHttpServer {
public:
    // Serves with the process-wide loopback certificate (trusted in the test process).
    explicit FakeSolanaWebApi(QString key = QStringLiteral("test-key"));

    // "127.0.0.1:port", as the host settings hold it.
    QString host() const;
    const QString& key() const { return m_key; }

    // Token details by mint; a mint without entry answers 404.
    std::map<QString, QJsonObject> metadata;
    // Held tokens by owner ({"mint", "amount"} records).
    std::map<QString, QJsonArray> walletTokens;
    // Search answers by query; any other query answers [].
    std::map<QString, QJsonArray> search;

    struct Document {
        int status = 200;
        QByteArray body;
        std::optional<QByteArray> location; // sent as "Location"
    };
    // Off-chain documents by path.
    std::map<QString, Document> documents;

    // NFT answers by request path (a wallet's list "/account/mainnet/<owner>/nft", a mint's
    // "/nft/mainnet/<mint>/metadata"), sent as they are once the key is right; other NFT paths answer 404.
    std::map<QString, Document> nftAnswers;

    // While set, every token-API request is answered with this status.
    std::optional<int> tokenApiStatus;

    // The requests as they came.
    std::vector<FakeHttpRequest> requests;
    int requestsTo(const QString& pathPrefix) const;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    QString m_key;
};

} // namespace qv::test
