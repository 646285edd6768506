// The Electrum fake as a program of its own, for runs of the real application: it serves an empty chain
// on 127.0.0.1 at the given port (0: one the system picks) until it is ended, says
// "listening on 127.0.0.1:<port>" with the port it got once it accepts connections, and prints one line
// per request that arrives ("request <method> <params>"). A second argument makes it a lying server
// (see hostile_electrum_server.h): "all-used", "junk", "wrong-types", "invalid-json", or
// "huge-history=N:SCRIPTHASH" for one address with a history of N entries.
//
//   qv_fake_electrum_runner PORT [MODE]

#include "electrum/hostile_electrum_server.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    bool ok = false;
    const uint port = argc == 2 || argc == 3 ? QString::fromLocal8Bit(argv[1]).toUInt(&ok) : 0;
    if (!ok || port > 65535) {
        std::fprintf(stderr, "usage: %s PORT (0-65535, 0: any free one) [MODE]\n", argv[0]);
        return 2;
    }
    qv::test::FakeElectrumServer server(static_cast<quint16>(port));
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    if (argc == 3) {
        server.setTip(100, QStringLiteral("00"));
        using Mode = qv::test::HostileElectrumMode;
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const std::pair<const char*, Mode> modes[] = {{"all-used", Mode::allUsedFailingTransactions},
                                                      {"junk", Mode::junkEntries},
                                                      {"wrong-types", Mode::wrongTypes},
                                                      {"invalid-json", Mode::invalidJsonStream}};
        bool known = false;
        for (const auto& [name, value] : modes) {
            if (mode == QLatin1String(name)) {
                qv::test::makeHostile(server, value);
                known = true;
            }
        }
        const QString huge = QStringLiteral("huge-history=");
        if (mode.startsWith(huge)) {
            const QStringList parts = mode.mid(huge.size()).split(QLatin1Char(':'));
            const int entries = parts.first().toInt(&known);
            if (known && parts.size() == 2 && entries > 0)
                server.setHistory(parts.at(1), qv::test::hugeHistory(entries));
            else
                known = false;
        }
        if (!known) {
            std::fprintf(stderr, "unknown mode %s\n", argv[2]);
            return 2;
        }
    }
    std::printf("listening on 127.0.0.1:%u\n", uint(server.port()));
    std::fflush(stdout);

    qsizetype printed = 0;
    QTimer log;
    QObject::connect(&log, &QTimer::timeout, [&] {
        for (; printed < server.requests.size(); ++printed) {
            const auto& request = server.requests.at(printed);
            std::printf("request %s %s\n", qPrintable(request.method),
                        QJsonDocument(request.params).toJson(QJsonDocument::Compact).constData());
        }
        std::fflush(stdout);
    });
    log.start(100);
    return QCoreApplication::exec();
}
