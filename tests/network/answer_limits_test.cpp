// Every outside client of the application against a server on 127.0.0.1 that answers 50 MB: nodes
// (EVM, Solana, Tron, Electrum, and the check of a node the user adds), prices, name look-ups and payment
// services. Each refuses the answer where it crosses its limit, so the server never gets to send the whole of
// it, and the process stays small.

#include "core/crypto_currency.h"
#include "core/node_network.h"
#include "core_services/http_request_client.h"
#include "core_services/lnurl.h"
#include "core_services/network_errors.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "core_services/solana_rpc_http_service.h"
#include "dashboard/price_api_client.h"
#include "exchange/anonpay_api.h"
#include "send/address_resolver/dns_over_https.h"
#include "send/address_resolver/lookup_endpoints.h"
#include "send/address_resolver/yat_service.h"
#include "send/lightning_address/lightning_address_invoice.h"
#include "send/open_crypto_pay/open_crypto_pay_service.h"
#include "settings/fiat_currency.h"
#include "wallets/bitcoin/electrum/electrum_client.h"
#include "wallets/bitcoin/engine/mempool_service.h"
#include "wallets/evm/clients/json_rpc_client.h"
#include "wallets/solana/client/solana_endpoints.h"
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/tron/clients/tron_http_provider.h"

#include "run_task.h"
#include "test_certificate.h"

#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;

constexpr qint64 kAnswerBytes = 50'000'000;
constexpr qint64 kMaxPeakBytes = 200ll * 1024 * 1024;

const test::TestCertificate& certificate() {
    return test::loopbackCertificate();
}

// The peak resident size of this process since the last reset, from the kernel's own count.
qint64 peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Answers every request (or, as a raw server, every connection) with 50 MB, over TLS or plain TCP,
// with or without a length. Counts what it could send; the client's refusal ends the connection.
class BigAnswerServer : public QTcpServer {
public:
    enum class Kind { httpWithLength, httpWithoutLength, rawLine };

    BigAnswerServer(Kind kind, bool tls) : m_kind(kind), m_tls(tls) { listen(QHostAddress::LocalHost, 0); }

    qint64 sent = 0;
    int connections = 0;

protected:
    void incomingConnection(qintptr descriptor) override {
        ++connections;
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (m_kind == Kind::rawLine) {
            start(socket, QByteArray());
        } else {
            connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
                m_received[socket] += socket->readAll();
                if (socket->property("answering").toBool() || !m_received[socket].contains("\r\n\r\n"))
                    return;
                socket->setProperty("answering", true);
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                head += m_kind == Kind::httpWithLength
                            ? "Content-Length: " + QByteArray::number(kAnswerBytes) + "\r\n"
                            : QByteArray("Connection: close\r\n");
                start(socket, head + "\r\n");
            });
        }
        if (m_tls) {
            socket->setLocalCertificate(certificate().certificate);
            socket->setPrivateKey(certificate().key);
            socket->startServerEncryption();
        }
    }

private:
    void start(QSslSocket* socket, const QByteArray& head) {
        QPointer<QSslSocket> guarded(socket);
        socket->setProperty("left", kAnswerBytes);
        socket->write(head);
        // Written only as the peer takes it: an encrypting socket keeps what the network has not taken
        // apart from bytesToWrite.
        const auto pump = [this, guarded] {
            if (guarded)
                more(guarded);
        };
        connect(socket, &QSslSocket::bytesWritten, socket, pump);
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, pump);
        more(socket);
    }
    void more(QSslSocket* socket) {
        while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < 256 * 1024) {
            const qint64 left = socket->property("left").toLongLong();
            if (left <= 0) {
                socket->disconnectFromHost();
                return;
            }
            // A JSON text that never ends (an array of numbers), so that no parser stops it early.
            const qint64 piece = std::min<qint64>(64 * 1024, left);
            QByteArray bytes(piece, '1');
            if (left == kAnswerBytes)
                bytes[0] = '[';
            for (qint64 i = 1; i < piece; i += 2)
                bytes[i] = ',';
            if (socket->write(bytes) != piece)
                return;
            socket->setProperty("left", left - piece);
            sent += piece;
        }
    }

    Kind m_kind;
    bool m_tls;
    QHash<QSslSocket*, QByteArray> m_received;
};

class AnswerLimits : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousTor = sharedTorInstance();
        setSharedTorInstance(std::make_shared<QovaTorDisabled>());
        (void)certificate();
    }
    void TearDown() override { setSharedTorInstance(m_previousTor); }

private:
    QovaTorInstancePtr m_previousTor;
};

// What a client made of the answer: the text of its failure, or "no failure".
QString outcomeOf(QCoro::Task<void> task) {
    try {
        runTask(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("no failure");
}

TEST_F(AnswerLimits, EveryOutsideClientRefusesAFiftyMegabyteAnswer) {
    struct Case {
        const char* name;
        // Runs the client's request to the server at `host` ("127.0.0.1:port"); fails (or comes back
        // empty-handed, for the clients that report nothing) for an answer it refused.
        std::function<QCoro::Task<void>(QString host)> ask;
        // The failure's text must say the answer was too large (else the client reports nothing).
        bool saysTooLarge;
        bool tls = true;
        bool raw = false;
        // The client stops reading where the answer crosses its limit. The Electrum client reads an
        // over-long line on and drops it as it comes, so that the connection's next replies still arrive.
        bool stopsReading = true;
    };
    const Case cases[] = {
        {"EVM node",
         [](QString host) -> QCoro::Task<void> {
             const QString https = QStringLiteral("https://") + host;
             evmchain::JsonRpcClient client(
                 std::shared_ptr<HttpRequestClient>(ProxyWrapper::instance().getHttpIOClient()),
                 QUrl(https + QStringLiteral("/rpc")));
             co_await client.call(QStringLiteral("eth_blockNumber"));
         },
         true},
        {"node check",
         [](QString host) -> QCoro::Task<void> {
             DirectNodeNetwork network(120s);
             const QUrl url(QStringLiteral("https://") + host + QStringLiteral("/json_rpc"));
             const NodeHttpHeaders headers;
             co_await network.post(url, QByteArray("{}"), headers);
         },
         true},
        {"Solana node",
         [](QString host) -> QCoro::Task<void> {
             const QString https = QStringLiteral("https://") + host;
             SolanaRPCHTTPService service(https + QStringLiteral("/rpc"));
             // Named: g++ 12 destroys temporaries of a co_await expression twice.
             const QJsonObject request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "getSlot"}};
             co_await service.call(request);
         },
         true},
        {"Solana token API",
         [](QString host) -> QCoro::Task<void> {
             SolanaEndpoints::replace(SolanaEndpoints{host, QStringLiteral("key"), host});
             SolanaWalletClient client;
             const auto tokens = co_await client.fetchWalletTokensFromMoralis(
                 QStringLiteral("11111111111111111111111111111111"));
             if (tokens.isEmpty())
                 throw std::runtime_error("nothing found");
         },
         false},
        {"Solana token search",
         [](QString host) -> QCoro::Task<void> {
             SolanaEndpoints::replace(SolanaEndpoints{host, QStringLiteral("key"), host});
             SolanaWalletClient client;
             const std::optional<bool> verified = co_await client.isTokenVerifiedOnJupiter(
                 QStringLiteral("So11111111111111111111111111111111111111112"));
             if (!verified)
                 throw std::runtime_error("no answer");
         },
         false},
        {"Tron node",
         [](QString host) -> QCoro::Task<void> {
             const QString https = QStringLiteral("https://") + host;
             tronwallet::TronHttpProvider node(https);
             co_await node.get(QStringLiteral("/wallet/getnowblock"));
         },
         true},
        {"prices",
         [](QString host) -> QCoro::Task<void> {
             PriceApiClient prices([host] { return PriceServiceConfig{host, QString(), QString()}; });
             const LatestPriceRequest request{CryptoCurrency::deserialize(currency_raw::btc),
                                              &FiatCurrency::usd()};
             co_await prices.getLatestPrice(request, false);
         },
         true},
        {"Yat names",
         [](QString host) -> QCoro::Task<void> {
             const QString https = QStringLiteral("https://") + host;
             LookupEndpoints endpoints = LookupEndpoints::builtIn();
             endpoints.yatApi = https;
             const YatService yat(endpoints);
             const auto records = co_await yat.fetchYatAddress(QStringLiteral("abc"), QStringLiteral("BTC"));
             if (records.empty())
                 throw std::runtime_error("nothing found");
         },
         false},
        {"DNS over HTTPS",
         [](QString host) -> QCoro::Task<void> {
             const QString https = QStringLiteral("https://") + host;
             const DnsOverHttps resolver(https + QStringLiteral("/dns-query"));
             co_await resolver.lookupTxt(QStringLiteral("name.test"));
         },
         true},
        {"LNURL-pay",
         [](QString host) -> QCoro::Task<void> {
             const QString https = QStringLiteral("https://") + host;
             co_await LNURL::getPayRequestAmount(LNURL::encode(https + QStringLiteral("/lnurlp/tip")));
         },
         true},
        {"Lightning address",
         [](QString host) -> QCoro::Task<void> {
             const auto invoice = co_await getBolt11FromLightingAddress(QStringLiteral("tip@") + host);
             if (!invoice)
                 throw std::runtime_error("no invoice");
         },
         false},
        {"Open CryptoPay",
         [](QString host) -> QCoro::Task<void> {
             const QString https = QStringLiteral("https://") + host;
             OpenCryptoPayService service;
             co_await service.getOpenCryptoPayInvoice(LNURL::encode(https + QStringLiteral("/lnurlp/pl_1")));
         },
         true},
        {"anonymous payments",
         [](QString host) -> QCoro::Task<void> {
             const QString https = QStringLiteral("https://") + host;
             AnonPayApi api([https] { return QUrl(https); });
             co_await api.paymentStatus(QStringLiteral("invoice"));
         },
         true},
        {"mempool service",
         [](QString host) -> QCoro::Task<void> {
             const QString https = QStringLiteral("https://") + host;
             MempoolServiceSettings settings;
             settings.baseUrl = QUrl(https + QStringLiteral("/api"));
             settings.timeout = 120s;
             const MempoolGet get = mempoolServiceGet(settings);
             co_await get(QStringLiteral("/v1/fees/recommended"));
         },
         true},
        {"Electrum server",
         [](QString host) -> QCoro::Task<void> {
             ElectrumClient client;
             const QUrl uri(QStringLiteral("tcp://") + host);
             co_await client.connectToUri(uri, false);
             const auto answer = co_await client.call(QStringLiteral("server.version"));
             client.close();
             if (!answer)
                 throw std::runtime_error("no answer");
         },
         false, false, true, false},
    };
    for (const Case& c : cases) {
        const std::vector<BigAnswerServer::Kind> kinds =
            c.raw ? std::vector{BigAnswerServer::Kind::rawLine}
                  : std::vector{BigAnswerServer::Kind::httpWithLength,
                                BigAnswerServer::Kind::httpWithoutLength};
        for (const BigAnswerServer::Kind kind : kinds) {
            SCOPED_TRACE(std::string(c.name) + (kind == BigAnswerServer::Kind::httpWithLength
                                                    ? ", length given"
                                                    : ", length unknown"));
            BigAnswerServer server(kind, c.tls);
            resetPeakResident();
            const QString outcome = outcomeOf(c.ask(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())));
            EXPECT_NE(outcome, QStringLiteral("no failure"));
            if (c.saysTooLarge) {
                EXPECT_TRUE(outcome.contains(QLatin1String("is larger than")) ||
                            outcome.contains(QLatin1String("is too large")))
                    << outcome.toStdString();
            }
            EXPECT_GE(server.connections, 1);
            // An answer whose length is given is refused on its head, before the server could send the
            // half of it. Without a length, what the server manages to send before the refusal closes the
            // connection depends on the machine's load (up to all of it on a loaded one), so there only the
            // refusal and the process's size are checked.
            if (c.stopsReading && kind != BigAnswerServer::Kind::httpWithoutLength) {
                EXPECT_LT(server.sent, kAnswerBytes / 2) << "bytes the server could send";
            }
            const qint64 peak = peakResidentBytes();
            EXPECT_GT(peak, 0);
            EXPECT_LT(peak, kMaxPeakBytes) << "peak resident bytes";
        }
    }
}

} // namespace
} // namespace qv
