// The Electrum fake itself: it must outlive clients that hang up on it, or every test over it can fail.

#include "electrum/fake_electrum_server.h"
#include "wait_until.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace qv::test;

namespace {

// Four requests, two of them batches, in one write: what a client that gives up at once sends.
const QByteArray kRequests =
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"server.version\",\"params\":[\"x\",\"1.4\"]}\n"
    "[{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"blockchain.scripthash.get_history\",\"params\":[\"aa\"]},"
    "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"blockchain.scripthash.get_history\",\"params\":[\"bb\"]}]\n"
    "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"blockchain.headers.subscribe\",\"params\":[]}\n"
    "[{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"server.ping\",\"params\":[]}]\n";

} // namespace

TEST(FakeElectrumServer, OutlivesClientsThatHangUpMidBatch) {
    FakeElectrumServer server;
    ASSERT_TRUE(server.isListening());
    // The peer is closed before the server reads, so the server meets the hang-up while writing the
    // replies of one read: the write after the first fails and drops the connection under the reader.
    constexpr int kHangUps = 200;
    for (int i = 0; i < kHangUps; ++i) {
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(peer.waitForConnected(10000));
        peer.write(kRequests);
        ASSERT_TRUE(peer.waitForBytesWritten(10000));
        peer.close();
        ASSERT_TRUE(waitUntil([&] { return server.connections() == i + 1 && server.openConnections() == 0; }))
            << "hang-up " << i;
    }
    EXPECT_EQ(server.requestsFor(QStringLiteral("server.version")).size(), kHangUps);

    // Still serving: a client that stays gets every reply.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(peer.waitForConnected(10000));
    peer.write(kRequests);
    QByteArray replies;
    ASSERT_TRUE(waitUntil([&] {
        replies += peer.readAll();
        return replies.count('\n') == 4;
    }));
    EXPECT_TRUE(replies.contains("FakeElectrum"));
    EXPECT_EQ(server.openConnections(), 1);
}
