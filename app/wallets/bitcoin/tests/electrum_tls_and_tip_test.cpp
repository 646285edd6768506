#include "electrum_test_support.h"
#include "wallets/bitcoin/electrum/electrum_chain_tip.h"

#include <QSslConfiguration>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// Certificates trusted only for the duration of a test.
class ElectrumTls : public ::testing::Test {
protected:
    ElectrumTls() : m_defaults(QSslConfiguration::defaultConfiguration()) {}
    ~ElectrumTls() override { QSslConfiguration::setDefaultConfiguration(m_defaults); }
    void trust(const QSslCertificate& certificate) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    QUrl uri(quint16 port) const { return QUrl(QStringLiteral("ssl://localhost:%1").arg(port)); }

    ElectrumServerCertificate certificate = makeElectrumServerCertificate(QStringLiteral("localhost"));
    QList<ConnectionStatus> statuses;

private:
    QSslConfiguration m_defaults;
};

} // namespace

TEST_F(ElectrumTls, ATrustedServerIsSpokenToOverTls) {
    trust(certificate.certificate);
    FakeElectrumServer server(certificate);
    server.setBalance(QStringLiteral("aa"), 21, 0);
    ElectrumClient client;
    runTask(client.connectToUri(uri(server.port()), true));
    ASSERT_TRUE(client.isConnected());
    EXPECT_EQ(runTask(client.getBalance(QStringLiteral("aa"))).value(QStringLiteral("confirmed")).toInteger(),
              21);
    EXPECT_EQ(server.handshakesStarted(), 1);
}

TEST_F(ElectrumTls, AFailedHandshakeNeverFallsBackToPlainTcp) {
    FakeElectrumServer server(certificate); // its certificate is not trusted
    ElectrumClient client;
    client.onConnectionStatusChange = [this](ConnectionStatus status) { statuses.append(status); };
    runTask(client.connectToUri(uri(server.port()), true));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(statuses.last(), ConnectionStatus::failed);
    EXPECT_EQ(client.useSSL(), std::optional<bool>(true));

    // The next attempt is TLS again: the server sees a second handshake and never a request.
    runTask(client.connectToUri(uri(server.port())));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(statuses.last(), ConnectionStatus::failed);
    EXPECT_EQ(server.handshakesStarted(), 2);
    EXPECT_TRUE(server.lines.isEmpty());
    EXPECT_EQ(client.useSSL(), std::optional<bool>(true));
}

TEST_F(ElectrumTls, ANodeWithoutATlsSettingTriesTlsAndKeepsToIt) {
    FakeElectrumServer server(certificate);
    ElectrumClient client;
    runTask(client.connectToUri(uri(server.port())));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(server.handshakesStarted(), 1);
    EXPECT_EQ(client.useSSL(), std::optional<bool>(true));
}

// ---- chain tip ----

TEST_F(ElectrumFixture, TheChainTipIsCachedAndNeverGoesBack) {
    server.setTip(800000, QStringLiteral("00"));
    connectClient();
    ElectrumChainTip tip(client);
    EXPECT_EQ(runTask(tip.getCurrentChainTip()), 800000);
    const int asked = int(server.requests.size());
    EXPECT_EQ(runTask(tip.getCurrentChainTip()), 800000);
    EXPECT_EQ(server.requests.size(), asked); // no second question

    server.setTip(799990, QStringLiteral("01")); // a server behind the one we knew
    EXPECT_EQ(runTask(tip.getUpdatedChainTip()), 800000);
    server.setTip(800005, QStringLiteral("02"));
    EXPECT_EQ(runTask(tip.getUpdatedChainTip()), 800005);
    EXPECT_EQ(tip.currentChainTip, std::optional<qint64>(800005));
}

TEST_F(ElectrumFixture, WithoutAnAnswerTheChainTipIsZero) {
    server.silent = [](const FakeElectrumServer::Request&) { return true; };
    connectClient();
    ElectrumChainTip updated(client);
    ElectrumChainTip current(client);
    // Both wait out the same 5-second time-out.
    auto a = start(updated.getUpdatedChainTip());
    auto b = start(current.getCurrentChainTip());
    ASSERT_TRUE(waitUntil([&] { return a->done && b->done; }, 8000ms));
    EXPECT_EQ(*a->value, 0);
    EXPECT_EQ(*b->value, 0);

    ElectrumClient closed;
    ElectrumChainTip offline(closed);
    EXPECT_EQ(runTask(offline.getUpdatedChainTip()), 0);
    EXPECT_EQ(runTask(offline.getCurrentChainTip()), 0);
}
