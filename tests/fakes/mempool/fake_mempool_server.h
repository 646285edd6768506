#pragma once
// The mempool explorer service on 127.0.0.1 for tests: recommended fees at /api/v1/fees/recommended,
// the block hash at a height at /api/v1/block-height/<height> and a block's summary with its
// "timestamp" at /api/v1/block/<hash>. It fails on demand (an error status, a body that is no JSON,
// or no answer at all), so the callers' fallbacks can be seen.

#include "http/fake_http_server.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace qv::test {

class FakeMempoolServer : public FakeHttpServer {
public:
    struct Block {
        QString hash;
        qint64 timestamp = 0;
    };
    enum class Failure { none, unavailable, garbage, silent };

    // The answer of the fee path.
    QJsonObject fees{{QStringLiteral("fastestFee"), 20},
                     {QStringLiteral("halfHourFee"), 12},
                     {QStringLiteral("hourFee"), 8},
                     {QStringLiteral("economyFee"), 3},
                     {QStringLiteral("minimumFee"), 1}};
    void setBlock(qint64 height, const QString& hash, qint64 timestamp);
    // Asked for a height that setBlock did not give (a test chain, for instance); none: unknown.
    std::function<std::optional<Block>(qint64 height)> blockAt;
    // Every request fails this way while set.
    Failure failure = Failure::none;

    // The paths asked, in order.
    QStringList paths;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    std::optional<Block> block(qint64 height) const;
    std::map<qint64, Block> m_blocks;
};

} // namespace qv::test
