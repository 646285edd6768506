#pragma once
// A lying Electrum server for tests: the scripted server of fake_electrum_server.h set up to answer
// address histories the way a hostile or broken server does.

#include "electrum/fake_electrum_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace qv::test {

enum class HostileElectrumMode {
    // Every address has one transaction, which the server then fails to serve.
    allUsedFailingTransactions,
    // History entries that are no objects.
    junkEntries,
    // History entries whose fields have the wrong types.
    wrongTypes,
    // Every history request is answered by a stream of lines that are no JSON, and never by a reply.
    invalidJsonStream,
};

inline const char* hostileModeName(HostileElectrumMode mode) {
    switch (mode) {
    case HostileElectrumMode::allUsedFailingTransactions:
        return "all used, failing transactions";
    case HostileElectrumMode::junkEntries:
        return "junk entries";
    case HostileElectrumMode::wrongTypes:
        return "wrong types";
    case HostileElectrumMode::invalidJsonStream:
        return "invalid JSON stream";
    }
    return "?";
}

inline void makeHostile(FakeElectrumServer& server, HostileElectrumMode mode) {
    const QString history = QStringLiteral("blockchain.scripthash.get_history");
    switch (mode) {
    case HostileElectrumMode::allUsedFailingTransactions:
        server.setResult(history, QJsonArray{QJsonObject{{QStringLiteral("tx_hash"), QString(64, u'1')},
                                                         {QStringLiteral("height"), 800000}}});
        server.setError(QStringLiteral("blockchain.transaction.get"), QStringLiteral("no such transaction"));
        break;
    case HostileElectrumMode::junkEntries:
        server.setResult(history, QJsonArray{QStringLiteral("str"), 5});
        break;
    case HostileElectrumMode::wrongTypes:
        server.setResult(history, QJsonArray{QJsonObject{{QStringLiteral("tx_hash"), 12},
                                                         {QStringLiteral("height"), QStringLiteral("x")}}});
        break;
    case HostileElectrumMode::invalidJsonStream:
        server.silent = [&server, history](const FakeElectrumServer::Request& request) {
            if (request.method != history)
                return false;
            QByteArray lines;
            for (int i = 0; i < 64; ++i)
                lines += "{\"tx_hash\": 11, garbage " + QByteArray::number(i) + "\n";
            server.sendRaw(lines);
            return true;
        };
        break;
    }
}

// One address's history of `entries` distinct, well-formed entries whose transactions are never
// served.
inline QJsonArray hugeHistory(int entries) {
    QJsonArray out;
    for (int i = 0; i < entries; ++i)
        out.append(
            QJsonObject{{QStringLiteral("tx_hash"), QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0'))},
                        {QStringLiteral("height"), 1 + i % 700000}});
    return out;
}

} // namespace qv::test
