#include "core/daemon_rpc.h"
#include "core/digest_auth.h"
#include "core/node.h"
#include "core/node_network.h"
#include "db_test_support.h"
#include "local_servers.h"
#include "run_task.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::LocalHttpServer;
using test::LocalTcpServer;

Node nodeAt(const QString& uriRaw, WalletType type, std::optional<bool> ssl = std::nullopt) {
    Node::Params p;
    p.uri = uriRaw;
    p.type = type;
    p.useSSL = ssl;
    return Node(std::move(p));
}

QString local(int port) {
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

HttpReply json(const char* text, int status = 200) {
    return {status, QByteArray(text), {{"Content-Type", "application/json"}}};
}

// Time-outs of the network: a generous one for checks that must succeed however loaded the machine is,
// a short one only where the check must time out.
constexpr std::chrono::milliseconds kPatient = std::chrono::seconds(30);
constexpr std::chrono::milliseconds kShort = std::chrono::milliseconds(800);

// A network like the direct one, with its own time-out and, when asked, a built-in Tor on a port.
class TestNetwork : public DirectNodeNetwork {
public:
    explicit TestNetwork(std::chrono::milliseconds timeout, std::optional<int> torPort = std::nullopt)
        : DirectNodeNetwork(timeout), m_torPort(torPort) {}
    bool torEnabled() const override { return m_torPort.has_value(); }
    int torPort() const override { return m_torPort.value_or(0); }

private:
    std::optional<int> m_torPort;
};

class NodeReachability : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        setNodeNetwork(std::make_shared<TestNetwork>(kPatient));
    }
    void TearDown() override {
        setNodeNetwork(nullptr);
        QSslConfiguration::setDefaultConfiguration(m_defaultTls);
        DatabaseTest::TearDown();
    }
    static bool check(Node& node) { return test::runTask(node.requestNode()); }
    // Makes the test certificate a trusted root for the rest of the test.
    static void trust(const test::SelfSignedCertificate& cert) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(cert.certificate);
        QSslConfiguration::setDefaultConfiguration(config);
    }

    QSslConfiguration m_defaultTls = QSslConfiguration::defaultConfiguration();
};

TEST_F(NodeReachability, UndecodableTypesAreUnreachableWithoutTraffic) {
    LocalTcpServer server;
    for (int code : {-1, 20}) {
        Node node = nodeAt(local(server.port()), WalletType::bitcoin);
        node.setTypeRaw(code);
        EXPECT_FALSE(check(node)) << code;
    }
    Node unset;
    EXPECT_FALSE(check(unset));
    EXPECT_EQ(server.connections, 0);
}

TEST_F(NodeReachability, SocketChecksOfElectrumAndRpcServers) {
    const auto cert = test::makeSelfSignedCertificate();
    LocalTcpServer plain;
    LocalTcpServer tls(cert);
    test::StalledPort stalled;
    struct Case {
        const char* name;
        QString uriRaw;
        WalletType type;
        std::optional<bool> ssl;
        bool reachable;
        bool timesOut = false;
    };
    const Case cases[] = {
        {"electrum plain", local(plain.port()), WalletType::bitcoin, false, true},
        {"evm plain", local(plain.port()), WalletType::ethereum, std::nullopt, true},
        {"refused", local(test::refusedPort()), WalletType::litecoin, false, false},
        {"no port", "127.0.0.1", WalletType::bitcoin, false, false},
        {"untrusted certificate", local(tls.port()), WalletType::bitcoin, true, false},
        {"tls to a plain server", local(plain.port()), WalletType::dogecoin, true, false, true},
        {"no answer in time", local(stalled.port()), WalletType::bitcoinCash, false, false, true},
    };
    for (const auto& c : cases) {
        setNodeNetwork(std::make_shared<TestNetwork>(c.timesOut ? kShort : kPatient));
        Node node = nodeAt(c.uriRaw, c.type, c.ssl);
        EXPECT_EQ(check(node), c.reachable) << c.name;
    }
    setNodeNetwork(std::make_shared<TestNetwork>(kPatient));
    trust(cert);
    Node trusted = nodeAt(local(tls.port()), WalletType::bitcoin, true);
    EXPECT_TRUE(check(trusted)) << "a trusted certificate";
}

TEST_F(NodeReachability, MoneroDaemonAnswersAndItsPathIsNeverUsed) {
    struct Case {
        const char* name;
        HttpReply reply;
        bool reachable;
    };
    const Case cases[] = {
        {"online", json(R"({"result":{"offline":false}})"), true},
        {"offline", json(R"({"result":{"offline":true}})"), false},
        {"offline not a boolean", json(R"({"result":{"offline":"no"}})"), false},
        {"not json", {500, "oops", {}}, false},
    };
    for (const auto& c : cases) {
        LocalHttpServer server([&](const HttpRequest&) { return c.reply; });
        Node node = nodeAt(server.authority(), WalletType::monero);
        node.path = "/never-used";
        EXPECT_EQ(check(node), c.reachable) << c.name;
        ASSERT_EQ(server.requests.size(), 1) << c.name;
        const HttpRequest& r = server.requests.first();
        EXPECT_EQ(r.path, "/json_rpc");
        EXPECT_EQ(r.headers.value("content-type"), "application/json");
        EXPECT_EQ(r.body, R"({"jsonrpc":"2.0","id":"0","method":"get_info"})");
    }
    Node refused = nodeAt(local(test::refusedPort()), WalletType::wownero);
    EXPECT_FALSE(check(refused));
}

TEST_F(NodeReachability, MoneroDaemonWithALoginGetsADigestAnswer) {
    const QString nonce = "dGVzdG5vbmNl==";
    LocalHttpServer server([&](const HttpRequest& r) -> HttpReply {
        if (!r.headers.contains("authorization"))
            return {401,
                    "",
                    {{"WWW-Authenticate",
                      ("Digest qop=\"auth\", algorithm=MD5, realm=\"monero-rpc\", nonce=\"" + nonce + "\"")
                          .toUtf8()}}};
        return json(R"({"result":{"offline":false},"error":null})");
    });
    Node node = nodeAt(server.authority(), WalletType::monero);
    node.login = "rpcuser";
    node.password = "rpcpass";
    EXPECT_TRUE(check(node));
    ASSERT_EQ(server.requests.size(), 3) << "the check, the client's plain request and the answered one";
    const QString header = QString::fromUtf8(server.requests.at(2).headers.value("authorization"));
    const auto params = DigestAuth::splitAuthenticateHeader(header);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->value("nc"), "00000001");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(params->value("cnonce")).hasMatch());
    EXPECT_EQ(params->value("nonce"), nonce);
    EXPECT_EQ(params->value("uri"), "/json_rpc");
    const QString ha1 = DigestAuth::md5Hash("rpcuser:monero-rpc:rpcpass");
    const QString ha2 = DigestAuth::md5Hash("POST:/json_rpc");
    EXPECT_EQ(params->value("response"), DigestAuth::md5Hash(ha1 + ":" + nonce + ":00000001:" +
                                                             params->value("cnonce") + ":auth:" + ha2));
    EXPECT_TRUE(server.requests.at(1).body.contains("\"params\":{}"));
}

TEST_F(NodeReachability, MoneroDaemonThatWantsHttpsIsRetriedOverHttps) {
    const auto cert = test::makeSelfSignedCertificate();
    const auto handler = [](const HttpRequest& r) {
        if (!r.overTls)
            return HttpReply{400, "<html>400 The plain HTTP request was sent to HTTPS port</html>", {}};
        return json(R"({"result":{"offline":false}})");
    };
    {
        // Over HTTPS the certificate is not trusted: the switch is undone and nothing is stored.
        LocalHttpServer server(handler, cert);
        Node node = nodeAt(server.authority(), WalletType::monero, false);
        node.save();
        EXPECT_FALSE(check(node));
        EXPECT_EQ(node.useSSL, false);
        EXPECT_EQ(Node::get(node.id)->useSSL, false);
    }
    {
        trust(cert);
        LocalHttpServer server(handler, cert);
        Node node = nodeAt(server.authority(), WalletType::monero, false);
        node.save();
        EXPECT_TRUE(check(node));
        EXPECT_EQ(node.useSSL, true);
        EXPECT_EQ(Node::get(node.id)->useSSL, true) << "the switch to HTTPS is stored";
        ASSERT_EQ(server.requests.size(), 2);
        EXPECT_TRUE(server.requests.at(1).overTls);
    }
}

TEST_F(NodeReachability, ZanoAndNanoAnswers) {
    struct Case {
        const char* name;
        WalletType type;
        HttpReply reply;
        bool reachable;
    };
    const Case cases[] = {
        {"zano height 0", WalletType::zano, json(R"({"result":{"height":0}})"), true},
        {"zano height null", WalletType::zano, json(R"({"result":{"height":null}})"), false},
        {"zano no result", WalletType::zano, json(R"({"id":"0"})"), false},
        {"nano balance and receivable", WalletType::nano, json(R"({"balance":"1","receivable":"0"})"), true},
        {"nano without receivable", WalletType::nano, json(R"({"balance":"1"})"), false},
        {"nano error", WalletType::banano, json(R"({"error":"bad","balance":"1","receivable":"0"})"), false},
        {"nano status", WalletType::nano, json(R"({"balance":"1","receivable":"0"})", 503), false},
    };
    for (const auto& c : cases) {
        LocalHttpServer server([&](const HttpRequest&) { return c.reply; });
        Node node = nodeAt(server.authority(), c.type);
        EXPECT_EQ(check(node), c.reachable) << c.name;
        ASSERT_EQ(server.requests.size(), 1) << c.name;
        const HttpRequest& r = server.requests.first();
        if (c.type == WalletType::zano) {
            EXPECT_EQ(r.path, "/json_rpc");
            EXPECT_EQ(r.body, R"({"jsonrpc":"2.0","id":"0","method":"getinfo"})");
        } else {
            EXPECT_EQ(r.headers.value("nano-app"), "qova-wallet");
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            EXPECT_EQ(body.value("action").toString(), "account_balance");
            EXPECT_EQ(body.value("account").toString().size(), 65);
        }
    }
}

TEST_F(NodeReachability, DecredAndProxyProbesOpenADirectSocket) {
    LocalTcpServer listening;
    Node spv = nodeAt("default-spv-nodes", WalletType::decred);
    EXPECT_TRUE(check(spv));
    Node decred = nodeAt(local(listening.port()), WalletType::decred);
    EXPECT_TRUE(check(decred));
    Node refused = nodeAt(local(test::refusedPort()), WalletType::decred);
    EXPECT_FALSE(check(refused));

    struct Case {
        const char* name;
        QString proxy;
        bool reachable;
    };
    const Case cases[] = {
        {"no port part", "127.0.0.1", false},
        {"port not a number", "127.0.0.1:socks", false},
        {"listening proxy", local(listening.port()), true},
        {"refused proxy", local(test::refusedPort()), false},
    };
    for (const auto& c : cases) {
        Node node = nodeAt("daemon.invalid:18081", WalletType::monero);
        node.socksProxyAddress = c.proxy;
        EXPECT_EQ(check(node), c.reachable) << c.name;
    }
    const int before = listening.connections;
    Node noProxy = nodeAt("daemon.invalid:18081", WalletType::monero);
    EXPECT_FALSE(test::runTask(noProxy.requestNodeWithProxy())) << "no proxy and no Tor";
    EXPECT_EQ(listening.connections, before);

    setNodeNetwork(std::make_shared<TestNetwork>(kPatient, listening.port()));
    EXPECT_TRUE(test::runTask(noProxy.requestNodeWithProxy())) << "the built-in Tor's port";
    EXPECT_EQ(listening.connections, before + 1);
}

TEST_F(NodeReachability, ADirectProbeGivesUpAfterFiveSeconds) {
    test::StalledPort stalled;
    Node decred = nodeAt(local(stalled.port()), WalletType::decred);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(check(decred));
    EXPECT_GE(timer.elapsed(), 4500);
    EXPECT_LT(timer.elapsed(), 15000);
}

TEST_F(NodeReachability, SilentHttpServerTimesOut) {
    setNodeNetwork(std::make_shared<TestNetwork>(kShort));
    LocalTcpServer silent;
    Node node = nodeAt(local(silent.port()), WalletType::monero);
    EXPECT_FALSE(check(node));
    Node zano = nodeAt(local(silent.port()), WalletType::zano);
    EXPECT_FALSE(check(zano));
}

TEST(DaemonRpcClient, FailuresCarryTheirMessages) {
    setNodeNetwork(std::make_shared<TestNetwork>(kPatient));
    struct Case {
        const char* name;
        std::vector<HttpReply> replies;
        QString message;
    };
    const HttpReply challenge{401, "", {{"WWW-Authenticate", "Digest realm=\"r\", nonce=\"n\""}}};
    const Case cases[] = {
        {"no challenge", {json("{}", 200)}, "Unexpected response: {}"},
        {"rpc error", {challenge, json(R"({"error":{"code":-1}})")}, "RPC Error: {\"code\":-1}"},
        {"refused login", {challenge, {403, "denied", {}}}, "RPC call failed: denied"},
    };
    for (const auto& c : cases) {
        std::size_t next = 0;
        LocalHttpServer server(
            [&](const HttpRequest&) { return c.replies.at(std::min(next++, c.replies.size() - 1)); });
        DaemonRpc rpc("http://" + server.authority() + "/json_rpc", "u", "p");
        try {
            test::runTask(rpc.call("get_info", {}));
            ADD_FAILURE() << c.name;
        } catch (const ServerResponseException& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
    setNodeNetwork(nullptr);
}

TEST(DigestAuthentication, HeaderSplittingAndCounting) {
    const auto parts =
        DigestAuth::splitAuthenticateHeader(R"(Digest realm="a=b", nonce="xyz==", qop="auth")");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->value("realm"), "a=b");
    EXPECT_EQ(parts->value("nonce"), "xyz==");
    EXPECT_FALSE(DigestAuth::splitAuthenticateHeader("Basic realm=\"x\""));

    DigestAuth auth("u", "p");
    auth.initFromAuthorizationHeader("Basic realm=\"x\"");
    EXPECT_FALSE(auth.realm);
    EXPECT_TRUE(auth.getAuthString("/json_rpc").contains("realm=\"null\", nonce=\"null\""));
    auth.initFromAuthorizationHeader(R"(Digest realm="r", nonce="n1")");
    EXPECT_EQ(auth.nonceCount, 0) << "a new nonce restarts the count";
    auth.getAuthString("/x");
    const QString second = auth.getAuthString("/x");
    EXPECT_TRUE(second.contains("nc=00000002"));
    EXPECT_TRUE(
        second.startsWith("Digest username=\"u\", realm=\"r\", nonce=\"n1\", uri=\"/x\", qop=auth, nc="));
    auth.initFromAuthorizationHeader(R"(Digest realm="r", nonce="n1")");
    EXPECT_EQ(auth.nonceCount, 2) << "the same nonce keeps counting";

    EXPECT_EQ(DigestAuth::md5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(DigestAuth::formatNonceCount(1), "00000001");
    EXPECT_EQ(DigestAuth::formatNonceCount(255), "000000ff");
    EXPECT_NE(DigestAuth::computeCnonce(), DigestAuth::computeCnonce());
}

} // namespace
} // namespace qv
