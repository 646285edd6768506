#include "core_services/proxy_node_network.h"

#include "core/node.h"
#include "core_services/qova_tor_instance.h"

#include "run_task.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A Monero daemon on loopback that answers every get_info at once.
class AnsweringDaemon : public QTcpServer {
public:
    AnsweringDaemon() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->peek(1 << 16).contains("\r\n\r\n"))
                        return;
                    socket->readAll();
                    const QByteArray body = R"({"jsonrpc":"2.0","id":"0","result":{"offline":false}})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
};

Node nodeAt(const QString& address, WalletType type) {
    Node::Params p;
    p.uri = address;
    p.type = type;
    return Node(std::move(p));
}

class ProxyNodeNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousTor = sharedTorInstance();
        setSharedTorInstance(nullptr);
        setNodeNetwork(std::make_shared<ProxyNodeNetwork>(std::chrono::seconds(10)));
    }
    void TearDown() override {
        setNodeNetwork(nullptr);
        setSharedTorInstance(previousTor);
    }
    static bool answers(Node node) { return test::runTask(node.requestNode()); }
    QovaTorInstancePtr previousTor;
};

TEST_F(ProxyNodeNetworkTest, WithoutTorAChecksGoesStraightToTheNode) {
    AnsweringDaemon daemon;
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    quint16 closedPort = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        closedPort = closed.serverPort();
    }
    EXPECT_TRUE(answers(nodeAt(QStringLiteral("127.0.0.1:%1").arg(daemon.serverPort()), WalletType::monero)));
    EXPECT_TRUE(answers(nodeAt(QStringLiteral("127.0.0.1:%1").arg(listening.serverPort()), WalletType::litecoin)));
    EXPECT_FALSE(answers(nodeAt(QStringLiteral("127.0.0.1:%1").arg(closedPort), WalletType::monero)));
    EXPECT_FALSE(answers(nodeAt(QStringLiteral("127.0.0.1:%1").arg(closedPort), WalletType::litecoin)));
}

TEST_F(ProxyNodeNetworkTest, WhileTorRunsEveryCheckGoesThroughItsSocksPortByName) {
    AnsweringDaemon daemon;
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    test::FakeSocks5Server socks;
    socks.route(QStringLiteral("daemon.example"), daemon.serverPort());
    socks.route(QStringLiteral("electrum.example"), listening.serverPort());
    setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));

    EXPECT_TRUE(answers(nodeAt(QStringLiteral("daemon.example:18081"), WalletType::monero)));
    EXPECT_TRUE(answers(nodeAt(QStringLiteral("electrum.example:50001"), WalletType::litecoin)));
    EXPECT_FALSE(answers(nodeAt(QStringLiteral("unrouted.example:50001"), WalletType::litecoin)));
    QStringList hosts;
    for (const auto& request : socks.requests)
        hosts << request.host;
    EXPECT_TRUE(hosts.contains(QStringLiteral("daemon.example"))) << hosts.join(u',').toStdString();
    EXPECT_TRUE(hosts.contains(QStringLiteral("electrum.example"))) << hosts.join(u',').toStdString();
}

} // namespace
} // namespace qv
