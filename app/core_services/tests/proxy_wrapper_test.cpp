#include "core_services/http_request_client.h"
#include "core_services/network_errors.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "core_services/solana_rpc_http_service.h"

#include "fake_servers.h"
#include "run_task.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

// What every request of these tests takes as its largest answer.
constexpr qint64 kAnswerLimit = 1024 * 1024;

using namespace std::chrono_literals;
using test::FakeEchoServer;
using test::FakeHttpServer;
using test::FakeSocks5Server;
using test::runTask;

// A Tor instance whose SOCKS port is the fake proxy; `started` is switched by the test.
class FakeTor : public QovaTorInstance {
public:
    int socksPort = -1;
    bool isStarted = false;
    int port() const override { return socksPort; }
    bool started() const override { return isStarted; }
    bool bootstrapped() const override { return true; }
    bool enabled() const override { return true; }
    QCoro::Task<> start() override {
        isStarted = true;
        co_return;
    }
    QCoro::Task<> stop() override {
        isStarted = false;
        co_return;
    }
    QString className() const override { return QStringLiteral("FakeTor"); }
};

// Limits for what must succeed (or fail for a reason of its own) however loaded the machine is; only
// the test of a silent proxy uses a short one.
constexpr std::chrono::milliseconds kPatientProxy = 60s;
constexpr std::chrono::milliseconds kPatientConnect = 30s;

QUrl local(quint16 port, const QString& path = QStringLiteral("/")) {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

class ProxyRouting : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = sharedTorInstance();
        m_previousTimeout = ProxyWrapper::socksConnectTimeout();
        tor->socksPort = socks.port();
        setSharedTorInstance(tor);
        ProxyWrapper::setSocksConnectTimeout(kPatientProxy);
    }
    void TearDown() override {
        setSharedTorInstance(m_previous);
        ProxyWrapper::setSocksConnectTimeout(m_previousTimeout);
    }

    FakeSocks5Server socks;
    FakeHttpServer http;
    std::shared_ptr<FakeTor> tor = std::make_shared<FakeTor>();

private:
    QovaTorInstancePtr m_previous;
    std::chrono::milliseconds m_previousTimeout{};
};

TEST_F(ProxyRouting, RequestsGoThroughTheProxyExactlyWhileTorIsStarted) {
    ProxyWrapper& proxy = ProxyWrapper::instance();
    socks.route(QStringLiteral("wallet-node.test"), http.port());

    // Stopped: straight to the server, the proxy never sees a connection.
    HttpResponse direct = runTask(proxy.get(local(http.port(), QStringLiteral("/direct")), kAnswerLimit));
    EXPECT_EQ(direct.statusCode, 200);
    EXPECT_EQ(direct.body, "ok");
    EXPECT_EQ(socks.connections, 0);
    ASSERT_EQ(http.requests.size(), 1);
    EXPECT_EQ(http.requests[0].path, "/direct");

    // Started: the same kind of request reaches the server only through the proxy, which is handed
    // the host name itself (no local look-up; the name does not resolve here at all).
    runTask(tor->start());
    HttpResponse tunneled =
        runTask(proxy.get(QUrl(QStringLiteral("http://wallet-node.test/tunneled")), kAnswerLimit));
    EXPECT_EQ(tunneled.statusCode, 200);
    EXPECT_EQ(socks.connections, 1);
    ASSERT_EQ(socks.requests.size(), 1);
    EXPECT_EQ(socks.requests[0].addressType, 3);
    EXPECT_EQ(socks.requests[0].host, QStringLiteral("wallet-node.test"));
    EXPECT_EQ(socks.requests[0].port, 80);
    ASSERT_EQ(http.requests.size(), 2);
    EXPECT_EQ(http.requests[1].path, "/tunneled");
    EXPECT_EQ(http.requests[1].header("Host"), "wallet-node.test");

    // Stopped again: direct, although the instance still reports enabled.
    runTask(tor->stop());
    EXPECT_TRUE(tor->enabled());
    runTask(proxy.get(local(http.port(), QStringLiteral("/again")), kAnswerLimit));
    EXPECT_EQ(socks.connections, 1);
    EXPECT_EQ(http.requests.size(), 3);
}

TEST_F(ProxyRouting, TheOnionAddressIsUsedOnlyThroughTor) {
    FakeHttpServer onion;
    onion.responseBody = "onion";
    const QString onionHost = QStringLiteral("exampleonionaddressxyzexampleonionaddressxyzexample.onion");
    socks.route(onionHost, onion.port());
    const QUrl onionUrl(QStringLiteral("http://%1/api").arg(onionHost));

    const HttpResponse clearnet =
        runTask(ProxyWrapper::instance().get(local(http.port()), kAnswerLimit, {}, onionUrl));
    EXPECT_EQ(clearnet.body, "ok");
    EXPECT_EQ(onion.requests.size(), 0);
    EXPECT_EQ(socks.connections, 0);

    tor->isStarted = true;
    const HttpResponse viaTor =
        runTask(ProxyWrapper::instance().get(local(http.port()), kAnswerLimit, {}, onionUrl));
    EXPECT_EQ(viaTor.body, "onion");
    ASSERT_EQ(socks.requests.size(), 1);
    EXPECT_EQ(socks.requests[0].host, onionHost);
    EXPECT_EQ(http.requests.size(), 1);

    // Only GET takes the onion address; a POST through Tor goes to the ordinary one.
    socks.route(QStringLiteral("api.wallet.test"), http.port());
    runTask(ProxyWrapper::instance().post(QByteArray("{}"), QUrl(QStringLiteral("http://api.wallet.test/")),
                                          kAnswerLimit));
    EXPECT_EQ(socks.requests.last().host, QStringLiteral("api.wallet.test"));
    EXPECT_EQ(http.requests.size(), 2);
}

TEST_F(ProxyRouting, EachMethodSendsExactlyTheCallersHeadersAndBody) {
    ProxyWrapper& proxy = ProxyWrapper::instance();
    HttpHeaders json;
    json.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    json.insert(QStringLiteral("nano-app"), QStringLiteral("qova-wallet"));

    runTask(proxy.get(local(http.port(), QStringLiteral("/g")), kAnswerLimit, json));
    runTask(
        proxy.post(QByteArray(R"({"a":1})"), local(http.port(), QStringLiteral("/p")), kAnswerLimit, json));
    runTask(proxy.post(std::nullopt, local(http.port(), QStringLiteral("/empty")), kAnswerLimit));
    runTask(proxy.put(QByteArray("put-body"), local(http.port(), QStringLiteral("/u")), kAnswerLimit, json));
    runTask(proxy.delete_(local(http.port(), QStringLiteral("/d")), kAnswerLimit));

    struct Expected {
        const char* method;
        const char* path;
        const char* body;
        bool withHeaders;
    };
    const Expected expected[] = {
        {"GET", "/g", "", true},         {"POST", "/p", R"({"a":1})", true}, {"POST", "/empty", "", false},
        {"PUT", "/u", "put-body", true}, {"DELETE", "/d", "", false},
    };
    ASSERT_EQ(http.requests.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& request = http.requests[qsizetype(i)];
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(request.method, expected[i].method);
        EXPECT_EQ(request.path, expected[i].path);
        EXPECT_EQ(request.body, expected[i].body);
        if (expected[i].withHeaders) {
            EXPECT_EQ(request.header("Content-Type"), "application/json");
            EXPECT_EQ(request.header("nano-app"), "qova-wallet");
        } else {
            // Nothing of our own is added, not even a content type for a POST without one.
            EXPECT_EQ(request.header("Content-Type"), std::nullopt);
            EXPECT_EQ(request.header("nano-app"), std::nullopt);
        }
    }
}

TEST_F(ProxyRouting, StatusCodesAreResponsesAndTransportFailuresAreErrors) {
    http.status = 404;
    http.responseBody = "missing";
    const HttpResponse response = runTask(ProxyWrapper::instance().get(local(http.port()), kAnswerLimit));
    EXPECT_EQ(response.statusCode, 404);
    EXPECT_EQ(response.text(), QStringLiteral("missing"));
    EXPECT_EQ(response.header("content-type"), "text/plain");

    const quint16 closed = test::freeLoopbackPort();
    EXPECT_THROW(runTask(ProxyWrapper::instance().get(local(closed), kAnswerLimit)), NetworkException);

    // Through Tor, a name the proxy cannot reach fails too.
    tor->isStarted = true;
    EXPECT_THROW(
        runTask(ProxyWrapper::instance().get(QUrl(QStringLiteral("http://unknown.test/")), kAnswerLimit)),
        NetworkException);
}

TEST_F(ProxyRouting, ASilentProxyTimesOutInsteadOfHanging) {
    ProxyWrapper::setSocksConnectTimeout(1500ms);
    socks.mode = FakeSocks5Server::Mode::silent;
    tor->isStarted = true;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(
        runTask(ProxyWrapper::instance().get(QUrl(QStringLiteral("http://wallet-node.test/")), kAnswerLimit)),
        TimeoutException);
    EXPECT_THROW(
        runTask(ProxyWrapper::instance().getSocksSocket(false, QStringLiteral("electrum.test"), 50001)),
        TimeoutException);
    // A caller's own limit wins over the default one.
    EXPECT_THROW(
        runTask(ProxyWrapper::instance().getSocksSocket(true, QStringLiteral("electrum.test"), 50002, 300ms)),
        TimeoutException);
    EXPECT_LT(timer.elapsed(), 10'000);
    EXPECT_EQ(socks.connections, 3);
}

TEST_F(ProxyRouting, AProxyThatRefusesFailsTheSocket) {
    tor->isStarted = true;
    // The name is not routed: the proxy answers "host unreachable".
    EXPECT_THROW(
        runTask(ProxySocket::connect(false, {QStringLiteral("nowhere.test"), 50001}, kPatientConnect)),
        SocksException);
    socks.mode = FakeSocks5Server::Mode::refuseGreeting;
    EXPECT_THROW(
        runTask(ProxySocket::connect(false, {QStringLiteral("nowhere.test"), 50001}, kPatientConnect)),
        SocksException);
}

TEST_F(ProxyRouting, AProxyThatClosesMidReplyFailsAtOnceInsteadOfTimingOut) {
    // Half of the greeting's answer, then the proxy hangs up.
    QTcpServer halfAnswer;
    ASSERT_TRUE(halfAnswer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&halfAnswer, &QTcpServer::newConnection, &halfAnswer, [&halfAnswer] {
        QTcpSocket* client = halfAnswer.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
            client->readAll();
            client->write(QByteArray("\x05", 1));
            client->disconnectFromHost();
        });
    });
    tor->socksPort = halfAnswer.serverPort();
    tor->isStarted = true;
    bool networkFailure = false;
    try {
        runTask(ProxySocket::connect(false, {QStringLiteral("electrum.test"), 50001}, 20s));
    } catch (const TimeoutException&) {
    } catch (const SocksException&) {
    } catch (const NetworkException&) {
        networkFailure = true;
    }
    EXPECT_TRUE(networkFailure);
}

// Runs the event loop until `done` holds or `limit` passes.
template <class Predicate> bool spinUntil(Predicate done, std::chrono::milliseconds limit = kPatientConnect) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

TEST_F(ProxyRouting, SocketsGoThroughTheProxyExactlyWhileTorIsStarted) {
    FakeEchoServer echo;
    socks.route(QStringLiteral("electrum.test"), echo.port());

    struct Case {
        bool torStarted;
        QString host;
        quint16 port;
        QString expectedClass;
    };
    const Case cases[] = {
        {false, QStringLiteral("127.0.0.1"), echo.port(), QStringLiteral("ProxySocketInsecure")},
        {true, QStringLiteral("electrum.test"), 50001, QStringLiteral("ProxySocketSocks")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedClass.toStdString());
        tor->isStarted = c.torStarted;
        const int proxied = socks.connections;
        auto socket =
            runTask(ProxyWrapper::instance().getSocksSocket(false, c.host, c.port, kPatientConnect));
        EXPECT_EQ(socket->className(), c.expectedClass);
        EXPECT_EQ(socks.connections, proxied + (c.torStarted ? 1 : 0));
        QByteArray received;
        socket->listen([&](const QByteArray& data) { received += data; });
        socket->write(QStringLiteral("{\"id\":1}\n"));
        EXPECT_TRUE(spinUntil([&] { return received == "{\"id\":1}\n"; })) << received.toStdString();
        runTask(socket->close());
        EXPECT_TRUE(socket->isClosed());
    }
    ASSERT_EQ(socks.requests.size(), 1);
    EXPECT_EQ(socks.requests[0].addressType, 3);
    EXPECT_EQ(socks.requests[0].host, QStringLiteral("electrum.test"));
    EXPECT_EQ(socks.requests[0].port, 50001);
}

TEST_F(ProxyRouting, AClosedSocketDropsWritesAndClosingTwiceDoesNothing) {
    FakeEchoServer echo;
    for (bool destroyFirst : {false, true}) {
        auto socket =
            runTask(ProxySocket::connect(false, {QStringLiteral("127.0.0.1"), echo.port()}, kPatientConnect));
        if (destroyFirst)
            runTask(socket->destroy());
        else
            runTask(socket->close());
        EXPECT_TRUE(socket->isClosed());
        runTask(socket->close());
        runTask(socket->destroy());
        testing::internal::CaptureStdout();
        socket->write(QStringLiteral("late"));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("ProxySocketInsecure: write: socket is closed"), std::string::npos) << log;
    }
    // Two seconds for a late write to arrive if it had been sent.
    spinUntil([] { return false; }, 2s);
    EXPECT_EQ(echo.received, "");
    EXPECT_EQ(echo.connections, 2);
}

TEST_F(ProxyRouting, ListenReportsTheEndOfTheStream) {
    FakeEchoServer greeter;
    greeter.closeAfterGreeting = true;
    auto socket =
        runTask(ProxySocket::connect(false, {QStringLiteral("127.0.0.1"), greeter.port()}, kPatientConnect));
    QByteArray received;
    bool done = false;
    bool failed = false;
    auto subscription =
        socket->listen([&](const QByteArray& data) { received += data; }, [&] { done = true; },
                       [&](const NetworkException&) { failed = true; }, false);
    EXPECT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(received, "hello");
    EXPECT_FALSE(failed);
    EXPECT_TRUE(subscription.isCanceled());
}

TEST_F(ProxyRouting, NoPortNeverConnects) {
    for (bool started : {false, true}) {
        tor->isStarted = started;
        EXPECT_THROW(runTask(ProxySocket::connect(false, {QStringLiteral("electrum.test"), 0})),
                     NetworkException);
    }
    EXPECT_EQ(socks.connections, 0);
}

// Connects until canceled; what it threw lands in `error`.
QCoro::Task<> connectUntilCanceled(ProxyAddress address, ProxyConnectCancel cancel, std::exception_ptr& error,
                                   bool& ended) {
    try {
        // Far longer than the test waits: only the cancel can end it in time.
        co_await ProxySocket::connect(true, std::move(address), std::chrono::hours(1), std::move(cancel));
    } catch (...) {
        error = std::current_exception();
    }
    ended = true;
}

TEST_F(ProxyRouting, ACanceledConnectEndsAndClosesItsSocket) {
    // A peer that accepts and never answers holds the TLS handshake, or the SOCKS greeting, forever.
    socks.mode = test::FakeSocks5Server::Mode::silent;
    for (bool viaTor : {false, true}) {
        SCOPED_TRACE(viaTor ? "through the proxy" : "direct");
        tor->isStarted = viaTor;
        const int before = socks.connections;
        const ProxyAddress address = viaTor ? ProxyAddress{QStringLiteral("electrum.test"), 50002}
                                            : ProxyAddress{QStringLiteral("127.0.0.1"), socks.port()};
        ProxyConnectCancel cancel;
        std::exception_ptr error;
        bool ended = false;
        auto connecting = connectUntilCanceled(address, cancel, error, ended);
        ASSERT_TRUE(spinUntil([&] { return socks.connections == before + 1; }));
        EXPECT_FALSE(ended);
        cancel.cancel();
        ASSERT_TRUE(spinUntil([&] { return ended; }));
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), ConnectCanceledException);
        // The socket is gone, not left open by a suspended connect.
        EXPECT_TRUE(spinUntil([&] { return socks.closedConnections == before + 1; }));
    }
}

// TLS: certificates are checked against the trust store and the target's host name, on the direct
// path and inside the SOCKS tunnel alike.
class TlsSockets : public ProxyRouting {
protected:
    void SetUp() override {
        ProxyRouting::SetUp();
        m_defaults = QSslConfiguration::defaultConfiguration();
    }
    void TearDown() override {
        QSslConfiguration::setDefaultConfiguration(m_defaults);
        ProxyRouting::TearDown();
    }
    void trust(const QSslCertificate& certificate) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

private:
    QSslConfiguration m_defaults;
};

TEST_F(TlsSockets, AnUntrustedCertificateFailsTheHandshake) {
    const auto certificate = test::makeSelfSignedCertificate(QStringLiteral("localhost"));
    test::FakeTlsEchoServer server(certificate);
    EXPECT_THROW(
        runTask(ProxySocket::connect(true, {QStringLiteral("localhost"), server.port()}, kPatientConnect)),
        HandshakeException);
}

TEST_F(TlsSockets, TlsInsideTheTunnelChecksTheTargetsName) {
    const auto certificate = test::makeSelfSignedCertificate(QStringLiteral("electrum.test"));
    trust(certificate.certificate);
    test::FakeTlsEchoServer server(certificate);
    socks.route(QStringLiteral("electrum.test"), server.port());
    socks.route(QStringLiteral("impostor.test"), server.port());
    tor->isStarted = true;

    auto socket =
        runTask(ProxySocket::connect(true, {QStringLiteral("electrum.test"), 50002}, kPatientConnect));
    EXPECT_EQ(socket->className(), QStringLiteral("ProxySocketSocks"));
    QByteArray received;
    socket->listen([&](const QByteArray& data) { received += data; });
    socket->write(QStringLiteral("ping"));
    EXPECT_TRUE(spinUntil([&] { return received == "ping"; }));
    runTask(socket->close());

    // The same server under another name does not pass.
    EXPECT_THROW(
        runTask(ProxySocket::connect(true, {QStringLiteral("impostor.test"), 50002}, kPatientConnect)),
        HandshakeException);
}

TEST(QovaTorDisabled, TextFormAndNoOpStartStop) {
    QovaTorDisabled disabled;
    runTask(disabled.start());
    runTask(disabled.stop());
    EXPECT_EQ(disabled.port(), -1);
    EXPECT_FALSE(disabled.started());
    EXPECT_EQ(
        disabled.toString(),
        QStringLiteral("QovaTorDisabled(\n  port: -1,\n  started: false,\n  bootstrapped: false,\n  enabled: "
                       "false,\n)\n"));
}

TEST(QovaTorInstance, FallsBackToDisabledWithoutTor) {
    QTemporaryDir empty;
    QovaTorInstance::Options options;
    options.searchPaths = {empty.path()};
    const auto instance = runTask(QovaTorInstance::getInstance(options));
    EXPECT_EQ(instance->className(), QStringLiteral("QovaTorDisabled"));
    // The installed tor is found otherwise (the package is a dependency of the project).
    const auto torch = runTask(QovaTorInstance::getInstance());
    EXPECT_EQ(torch->className(), QStringLiteral("QovaTorTorch"));
    EXPECT_FALSE(torch->started());
}

// Answers every request with a head and then a body of `declared` bytes (or, without, an endless body
// until the client hangs up), sent in 64 KiB pieces as the client takes them.
class StreamingHttpServer : public QTcpServer {
public:
    std::optional<qint64> declared;
    qint64 sent = 0;

    StreamingHttpServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* client = nextPendingConnection();
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QTcpSocket::readyRead, client, [this, client] {
                if (!client->readAll().contains("\r\n\r\n") || client->property("answering").toBool())
                    return;
                client->setProperty("answering", true);
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
                head += declared ? "Content-Length: " + QByteArray::number(*declared) + "\r\n"
                                 : QByteArray("Connection: close\r\n");
                client->write(head + "\r\n");
                more(client);
            });
            connect(client, &QTcpSocket::bytesWritten, client, [this, client] {
                if (client->bytesToWrite() == 0)
                    more(client);
            });
        });
    }

private:
    void more(QTcpSocket* client) {
        qint64 piece = 64 * 1024;
        if (declared) {
            piece = std::min(piece, *declared - sent);
            if (piece <= 0) {
                client->disconnectFromHost();
                return;
            }
        }
        client->write(QByteArray(piece, 'x'));
        sent += piece;
    }
};

TEST(HttpAnswerLimit, AnAnswerPastTheCallersLimitIsAbortedWhereItCrossesIt) {
    constexpr qint64 limit = 1024 * 1024;
    struct Case {
        const char* name;
        std::optional<qint64> declared;
        bool tooLarge;
    };
    const Case cases[] = {
        {"endless body without a length", std::nullopt, true},
        {"a length past the limit", 512 * 1024 * 1024, true},
        {"a body of exactly the limit", limit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamingHttpServer server;
        server.declared = c.declared;
        HttpRequestClient client(std::make_unique<QNetworkAccessManager>());
        // Without the limit, the endless body would only end at this time-out.
        auto request =
            client.send("GET", local(server.serverPort()), limit, {}, std::nullopt, std::nullopt, 120s);
        if (c.tooLarge) {
            EXPECT_THROW(runTask(std::move(request)), ResponseTooLargeException);
            // Stopped near the limit (socket buffers hold a few megabytes more), not after the whole body.
            EXPECT_LT(server.sent, 16 * limit) << "bytes the server could send";
        } else {
            const HttpResponse response = runTask(std::move(request));
            EXPECT_EQ(response.statusCode, 200);
            EXPECT_EQ(response.body.size(), limit);
        }
    }
}

TEST(RequestMethod, TextForm) {
    EXPECT_EQ(enumToString(RequestMethod::get), QStringLiteral("RequestMethod.get"));
    EXPECT_EQ(enumToString(RequestMethod::delete_), QStringLiteral("RequestMethod.delete"));
}

TEST_F(ProxyRouting, SolanaCallPostsJsonAndReadsTheObject) {
    http.contentType = "application/json";
    http.responseBody = R"({"jsonrpc":"2.0","result":42,"id":1})";
    SolanaRPCHTTPService service(local(http.port(), QStringLiteral("/rpc")).toString());
    QJsonObject request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "getSlot"}};
    const QJsonObject reply = runTask(service.call(request));
    EXPECT_EQ(reply.value(QStringLiteral("result")).toInt(), 42);
    ASSERT_EQ(http.requests.size(), 1);
    EXPECT_EQ(http.requests[0].method, "POST");
    EXPECT_EQ(http.requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(http.requests[0].body).object(), request);

    http.responseBody = "[1,2]";
    EXPECT_THROW(runTask(service.call(request)), std::invalid_argument);

    http.silent = true;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(runTask(service.call(request, 300ms)), TimeoutException);
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace
} // namespace qv
