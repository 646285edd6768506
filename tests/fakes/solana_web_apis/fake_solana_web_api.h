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

#include <chrono>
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
    // How NFT answers wait: with `nftLatency` set, each goes out that long after its request came (a timer
    // on this thread's event loop, the service's simulated round trip); while `holdNftAnswers` is set,
    // they wait for releaseNftAnswers().
    std::optional<std::chrono::milliseconds> nftLatency;
    bool holdNftAnswers = false;
    void releaseNftAnswers();
    // NFT requests come and not yet answered, and the most there were at once.
    int nftInFlight() const { return m_nftArrived - m_nftAnswered; }
    int maxNftInFlight = 0;
    // Each NFT request in the order they came: its path and how many NFT answers had gone out before.
    struct NftArrival {
        QString path;
        int answeredBefore = 0;
    };
    std::vector<NftArrival> nftArrivals;

    // While set, every token-API request is answered with this status.
    std::optional<int> tokenApiStatus;

    // The requests as they came.
    std::vector<FakeHttpRequest> requests;
    int requestsTo(const QString& pathPrefix) const;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    void answerNft(const Respond& respond, const Document& answer);

    QString m_key;
    std::vector<std::pair<Respond, Document>> m_heldNft;
    int m_nftArrived = 0;
    int m_nftAnswered = 0;
};

} // namespace qv::test
