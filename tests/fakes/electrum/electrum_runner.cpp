// The Electrum fake as a program of its own, for runs of the real application: it serves an empty chain
// on 127.0.0.1 at the given port (0: one the system picks) until it is ended, says
// "listening on 127.0.0.1:<port>" with the port it got once it accepts connections, and prints one line
// per request that arrives ("request <method> <params>"). A second argument makes it a lying server
// (see hostile_electrum_server.h): "all-used", "junk", "wrong-types", "invalid-json", or
// "huge-history=N:SCRIPTHASH" for one address with a history of N entries; or "litecoind", a server of
// the chain of a regtest litecoind it starts (litecoind_chain_source.h), 101 blocks mined to the node's
// wallet, its broadcasts sent to the node (each answered "broadcast TXID" or "refused TEXT"). Fee
// estimates are answered as a server whose node has them (20, 12 and 5 sat/vB for 1, 5 and 10 blocks);
// the mode "no-fee-estimates" answers -1 to every target, as a server whose node has none yet.
// While it runs it reads commands from its standard input, one a line:
//   pay ADDRESS   one payment of 0.01234567 BTC to a Bitcoin address, answered "paid ADDRESS TXID", or
//                 "cannot pay ADDRESS": confirmed (confirmed_payment.h); with litecoind, sent by the
//                 node's wallet and left in its pool.
//   estimates off|on  from then on no fee estimate (-1 to every target) or the estimates above, answered
//                 "estimates off" or "estimates on".
// and with litecoind only, the node's view as the referee of what the application sent:
//   mine N        N blocks mined; "mined N HEIGHT".
//   address       "address ADDRESS": a new address of the node's wallet, as a Bitcoin main-network text.
//   mempool       "mempool TXID...": what the node's pool holds.
//   tx TXID       "tx TXID confirmations N received AMOUNT": the node's confirmations of the transaction
//                 and what its wallet received from it, in satoshis ("unknown tx TXID" if it has none).
//   fee TXID      "fee TXID SATOSHIS VSIZE": the fee of a transaction in the node's pool as the node counts
//                 it (what its inputs hold less what its outputs pay) and its virtual size in bytes,
//                 "unknown fee TXID" when not there.
//
//   qv_fake_electrum_runner PORT [MODE]

#include "electrum/confirmed_payment.h"
#include "electrum/hostile_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/network.h"

#include <qvcommon/encoding.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qint64 kPayment = 1234567;

// The node behind the server in litecoind mode, and the index that serves its chain.
struct NodeChain {
    qv::test::LitecoindRegtest node;
    qv::test::LitecoindChainSource chain;
    explicit NodeChain(qv::test::FakeElectrumServer& server) : chain(node, server) {}
};

qint64 satoshis(const QJsonValue& coins) {
    return qint64(std::llround(coins.toDouble() * 100000000.0));
}

// One command of the litecoind mode, answered on standard output; false for a command it does not know.
bool runNodeCommand(NodeChain& node, const QStringList& words) {
    const QString& command = words.first();
    if (command == QLatin1String("pay") && words.size() == 2) {
        try {
            const auto script =
                qv::btc::outputScriptOfAddress(words.at(1).toStdString(), qv::btc::bitcoinMainnet());
            const QString txid =
                node.node.fundScript(QString::fromStdString(qvcommon::toHex(script)), double(kPayment) / 1e8);
            node.chain.sync();
            std::printf("paid %s %s\n", qPrintable(words.at(1)), qPrintable(txid));
        } catch (const std::exception& e) {
            std::printf("cannot pay %s: %s\n", qPrintable(words.at(1)), e.what());
        }
    } else if (command == QLatin1String("mine") && words.size() == 2 && words.at(1).toInt() > 0) {
        node.node.mine(words.at(1).toInt());
        node.chain.sync();
        std::printf("mined %d %lld\n", words.at(1).toInt(), node.chain.height());
    } else if (command == QLatin1String("address") && words.size() == 1) {
        const QString address =
            node.node
                .rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                     QStringLiteral("fixture"))
                .toString();
        const QString script =
            node.node.rpc(QStringLiteral("getaddressinfo"), QJsonArray{address}, QStringLiteral("fixture"))
                .toObject()
                .value(QStringLiteral("scriptPubKey"))
                .toString();
        std::printf("address %s\n", qv::btc::encodeAddress(
                                        qv::btc::destinationOfScript(qvcommon::fromHex(script.toStdString())),
                                        qv::btc::bitcoinMainnet())
                                        .c_str());
    } else if (command == QLatin1String("mempool") && words.size() == 1) {
        QStringList txids;
        for (const QJsonValue& txid : node.node.rpc(QStringLiteral("getrawmempool")).toArray())
            txids << txid.toString();
        std::printf("mempool %s\n", qPrintable(txids.join(QLatin1Char(' '))));
    } else if (command == QLatin1String("tx") && words.size() == 2) {
        try {
            // The wallet's view of it: the confirmations and what its own addresses received.
            const QJsonObject tx =
                node.node
                    .rpc(QStringLiteral("gettransaction"), QJsonArray{words.at(1)}, QStringLiteral("fixture"))
                    .toObject();
            qint64 received = 0;
            for (const QJsonValue& detail : tx.value(QStringLiteral("details")).toArray())
                if (detail[QStringLiteral("category")].toString() == QLatin1String("receive"))
                    received += satoshis(detail[QStringLiteral("amount")]);
            std::printf("tx %s confirmations %d received %lld\n", qPrintable(words.at(1)),
                        tx.value(QStringLiteral("confirmations")).toInt(), received);
        } catch (const qv::test::LitecoindRpcError&) {
            std::printf("unknown tx %s\n", qPrintable(words.at(1)));
        }
    } else if (command == QLatin1String("fee") && words.size() == 2) {
        try {
            const QJsonObject entry =
                node.node.rpc(QStringLiteral("getmempoolentry"), QJsonArray{words.at(1)}).toObject();
            std::printf("fee %s %lld %d\n", qPrintable(words.at(1)),
                        satoshis(entry.value(QStringLiteral("fees"))[QStringLiteral("base")]),
                        entry.value(QStringLiteral("vsize")).toInt());
        } catch (const qv::test::LitecoindRpcError&) {
            std::printf("unknown fee %s\n", qPrintable(words.at(1)));
        }
    } else {
        return false;
    }
    return true;
}

// The server's answers to "blockchain.estimatefee", in coins per kilobyte as it answers them: those of a
// node that has estimates, or -1 for every target, as a node that has none yet.
void setFeeEstimates(qv::test::FakeElectrumServer& server, bool known) {
    const std::pair<int, double> estimates[] = {{1, 0.0002}, {5, 0.00012}, {10, 0.00005}};
    for (const auto& [blocks, coinsPerKb] : estimates)
        server.setFeeEstimate(blocks, known ? coinsPerKb : -1);
}

// Runs one command line; the answer goes to standard output.
void runCommand(qv::test::FakeElectrumServer& server, NodeChain* node, const QString& line,
                std::uint8_t& salt) {
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    if (words.size() == 2 && words.first() == QLatin1String("estimates") &&
        (words.at(1) == QLatin1String("on") || words.at(1) == QLatin1String("off"))) {
        setFeeEstimates(server, words.at(1) == QLatin1String("on"));
        std::printf("estimates %s\n", qPrintable(words.at(1)));
    } else if (node) {
        try {
            if (!runNodeCommand(*node, words))
                std::printf("unknown command %s\n", qPrintable(words.first()));
        } catch (const std::exception& e) {
            std::printf("failed %s: %s\n", qPrintable(words.first()), e.what());
        }
    } else if (words.size() == 2 && words.first() == QLatin1String("pay")) {
        const auto paid = qv::test::serveConfirmedPayment(server, words.at(1), kPayment, salt++);
        if (paid)
            std::printf("paid %s %s\n", qPrintable(words.at(1)), qPrintable(paid->txid));
        else
            std::printf("cannot pay %s\n", qPrintable(words.at(1)));
    } else {
        std::printf("unknown command %s\n", qPrintable(words.first()));
    }
    std::fflush(stdout);
}

// Ended by a signal, the program quits its loop so that the node it started is stopped with it.
int signalPipe[2] = {-1, -1};
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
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
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    QSocketNotifier ended(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&ended, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    qv::test::FakeElectrumServer server(static_cast<quint16>(port));
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // A chain of some height, so that a payment can lie some blocks deep.
    server.setTip(100, QStringLiteral("00"));
    const bool withoutFeeEstimates =
        argc == 3 && QString::fromLocal8Bit(argv[2]) == QLatin1String("no-fee-estimates");
    if (!withoutFeeEstimates)
        setFeeEstimates(server, true);
    std::unique_ptr<NodeChain> node;
    if (argc == 3 && QLatin1String(argv[2]) == QLatin1String("litecoind")) {
        node = std::make_unique<NodeChain>(server);
        if (!node->node.started()) {
            std::fprintf(stderr, "litecoind did not start: %s\n", qPrintable(node->node.error()));
            return 1;
        }
        node->node.mine(101);
        node->chain.sync();
        // What the application broadcasts, as the node took it.
        auto toNode = server.onBroadcast;
        server.onBroadcast = [toNode](const QString& hex, QString* error) {
            const QString txid = toNode(hex, error);
            if (txid.isEmpty())
                std::printf("refused %s\n", qPrintable(*error));
            else
                std::printf("broadcast %s\n", qPrintable(txid));
            std::fflush(stdout);
            return txid;
        };
    } else if (argc == 3 && !withoutFeeEstimates) {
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
            runCommand(server, node.get(), QString::fromStdString(pending.substr(0, end)), salt);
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
