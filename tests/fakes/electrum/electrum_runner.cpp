// The Electrum fake as a program of its own, for runs of the real application: it serves an empty chain
// on 127.0.0.1 at the given port (0: one the system picks) until it is ended, says
// "listening on 127.0.0.1:<port>" with the port it got once it accepts connections, and prints one line
// per request that arrives ("request <method> <params>"). A second argument makes it a lying server
// (see hostile_electrum_server.h): "all-used", "junk", "wrong-types", "invalid-json", or
// "huge-history=N:SCRIPTHASH" for one address with a history of N entries.
// While it runs it reads commands from its standard input, one a line:
//   pay ADDRESS   one confirmed payment of 0.01234567 BTC to a Bitcoin address (confirmed_payment.h);
//                 answered "paid ADDRESS TXID", or "cannot pay ADDRESS".
//
//   qv_fake_electrum_runner PORT [MODE]

#include "electrum/confirmed_payment.h"
#include "electrum/hostile_electrum_server.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

constexpr qint64 kPayment = 1234567;

// Runs one command line; the answer goes to standard output.
void runCommand(qv::test::FakeElectrumServer& server, const QString& line, std::uint8_t& salt) {
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 2 && words.first() == QLatin1String("pay")) {
        const auto paid = qv::test::serveConfirmedPayment(server, words.at(1), kPayment, salt++);
        if (paid)
            std::printf("paid %s %s\n", qPrintable(words.at(1)), qPrintable(paid->txid));
        else
            std::printf("cannot pay %s\n", qPrintable(words.at(1)));
    } else if (!words.isEmpty()) {
        std::printf("unknown command %s\n", qPrintable(words.first()));
    }
    std::fflush(stdout);
}

} // namespace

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
    // A chain of some height, so that a payment can lie some blocks deep.
    server.setTip(100, QStringLiteral("00"));
    if (argc == 3) {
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

    // Commands arrive whole lines at a time; a line cut by a read waits for its end.
    std::uint8_t salt = 1;
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false); // the end of the input: no more commands, the server stays
            return;
        }
        pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            runCommand(server, QString::fromStdString(pending.substr(0, end)), salt);
    });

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
