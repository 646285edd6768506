#include "mempool/fake_mempool_server.h"

#include <QJsonDocument>

namespace qv::test {

void FakeMempoolServer::setBlock(qint64 height, const QString& hash, qint64 timestamp) {
    m_blocks[height] = Block{hash, timestamp};
}

std::optional<FakeMempoolServer::Block> FakeMempoolServer::block(qint64 height) const {
    if (const auto it = m_blocks.find(height); it != m_blocks.end())
        return it->second;
    return blockAt ? blockAt(height) : std::nullopt;
}

void FakeMempoolServer::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    const QString path = QString::fromUtf8(request.target).section(QLatin1Char('?'), 0, 0);
    paths.append(path);
    switch (failure) {
    case Failure::none:
        break;
    case Failure::unavailable:
        respond(503, "text/plain", "Service Unavailable");
        return;
    case Failure::garbage:
        respond(200, "application/json", "<html>maintenance</html>");
        return;
    case Failure::silent:
        return; // the connection stays open and unanswered
    }
    const auto json = [&](const QJsonObject& body) {
        respond(200, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
    };
    const auto notFound = [&] { respond(404, "text/plain", "Block not found"); };
    if (request.method != "GET")
        return respond(400, "text/plain", "GET only");
    if (path == QLatin1String("/api/v1/fees/recommended"))
        return json(fees);
    static const QString heightPrefix = QStringLiteral("/api/v1/block-height/");
    static const QString blockPrefix = QStringLiteral("/api/v1/block/");
    if (path.startsWith(heightPrefix)) {
        bool ok = false;
        const qint64 height = path.mid(heightPrefix.size()).toLongLong(&ok);
        const auto found = ok ? block(height) : std::nullopt;
        return found ? respond(200, "text/plain", found->hash.toUtf8()) : notFound();
    }
    if (path.startsWith(blockPrefix)) {
        const QString hash = path.mid(blockPrefix.size());
        for (const auto& [height, b] : m_blocks) {
            if (b.hash == hash)
                return json({{"id", hash}, {"height", height}, {"timestamp", b.timestamp}});
        }
        // Blocks of blockAt are found by asking it for the heights it was asked before.
        for (const QString& asked : paths) {
            if (!asked.startsWith(heightPrefix))
                continue;
            const qint64 height = asked.mid(heightPrefix.size()).toLongLong();
            if (const auto b = block(height); b && b->hash == hash)
                return json({{"id", hash}, {"height", height}, {"timestamp", b->timestamp}});
        }
        return notFound();
    }
    notFound();
}

} // namespace qv::test
