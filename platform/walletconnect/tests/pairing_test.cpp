#include "walletconnect/pairing.h"

#include "walletconnect/keys.h"

#include "fake_walletconnect_relay.h"
#include "run_task.h"
#include "sdk_dapp.h"
#include "sdk_oracle.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

using namespace qvwc;
using qv::test::runTask;
using qv::test::waitUntil;
using qvwc::test::askSdk;
using qvwc::test::FakeWalletConnectRelay;
using qvwc::test::hexOf;
using qvwc::test::SdkDapp;

namespace {

QJsonObject proposalBody(qint64 id, const QByteArray& proposerKey, qint64 expiry,
                         const QString& method = QStringLiteral("wc_sessionPropose")) {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("method"), method},
        {QStringLiteral("params"),
         QJsonObject{
             {QStringLiteral("requiredNamespaces"),
              QJsonObject{
                  {QStringLiteral("eip155"),
                   QJsonObject{{QStringLiteral("chains"), QJsonArray{QStringLiteral("eip155:1")}},
                               {QStringLiteral("methods"), QJsonArray{QStringLiteral("personal_sign")}},
                               {QStringLiteral("events"), QJsonArray{QStringLiteral("chainChanged")}}}}}},
             {QStringLiteral("optionalNamespaces"), QJsonObject{}},
             {QStringLiteral("relays"),
              QJsonArray{QJsonObject{{QStringLiteral("protocol"), QStringLiteral("irn")}}}},
             {QStringLiteral("proposer"),
              QJsonObject{{QStringLiteral("publicKey"), hexOf(proposerKey)},
                          {QStringLiteral("metadata"),
                           QJsonObject{{QStringLiteral("name"), QStringLiteral("Test dapp")},
                                       {QStringLiteral("description"), QStringLiteral("A dapp of the tests")},
                                       {QStringLiteral("url"), QStringLiteral("https://dapp.test")},
                                       {QStringLiteral("icons"), QJsonArray{}}}}}},
             {QStringLiteral("expiryTimestamp"), expiry}}}};
}

QString text(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject sealBySdk(const QByteArray& symKey, const QString& message) {
    return {{QStringLiteral("op"), QStringLiteral("encrypt")},
            {QStringLiteral("type"), 0},
            {QStringLiteral("symKey"), hexOf(symKey)},
            {QStringLiteral("message"), message}};
}

struct WalletConnectPairing : testing::Test {
    WalletConnectPairing() {
        settings.relayUrl = relay.url();
        settings.reconnectMinDelayMs = 20;
        relayClient = std::make_unique<RelayClient>(generateRelayIdentity(), settings);
        pairing = std::make_unique<PairingClient>(*relayClient);
        QObject::connect(pairing.get(), &PairingClient::sessionProposed,
                         [this](const SessionProposal& proposal) { proposals.append(proposal); });
        QObject::connect(pairing.get(), &PairingClient::messageDropped,
                         [this](const QString&, const QString& reason) { dropped.append(reason); });
        relayClient->start();
        EXPECT_TRUE(waitUntil([this] { return relayClient->isOnline(); }));
    }

    FakeWalletConnectRelay relay;
    RelayClientSettings settings;
    std::unique_ptr<RelayClient> relayClient;
    std::unique_ptr<PairingClient> pairing;
    QList<SessionProposal> proposals;
    QStringList dropped;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
};

} // namespace

// A link and proposals made by the SDK: the link pairs, its topic is subscribed, and each proposal is
// opened and read once; tampered, foreign-key, wrong-tag, expired, malformed and replayed ones are dropped
// with their reasons, and the next good proposal still arrives.
TEST_F(WalletConnectPairing, opensTheSdksProposalAndDropsTheRest) {
    const QByteArray symKey = generateSymKey();
    const QByteArray otherKey = generateSymKey();
    const QString topic = topicOfKey(symKey);
    const QByteArray dappKey = generateX25519KeyPair().publicKey;
    const QJsonArray sealed = askSdk({
        QJsonObject{{QStringLiteral("op"), QStringLiteral("formatUri")},
                    {QStringLiteral("topic"), topic},
                    {QStringLiteral("symKey"), hexOf(symKey)},
                    {QStringLiteral("relayProtocol"), QStringLiteral("irn")},
                    {QStringLiteral("expiryTimestamp"), now + 300}},
        sealBySdk(symKey, text(proposalBody(1001, dappKey, now + 300))),
        sealBySdk(otherKey, text(proposalBody(1002, dappKey, now + 300))),
        sealBySdk(symKey, text(proposalBody(1003, dappKey, now + 300))),
        sealBySdk(symKey, text(proposalBody(1004, dappKey, now + 300, QStringLiteral("wc_pairingPing")))),
        sealBySdk(symKey, text(proposalBody(1005, dappKey, now - 10))),
        sealBySdk(symKey, text(proposalBody(1006, QByteArray(31, 'k'), now + 300))),
        sealBySdk(symKey, QStringLiteral("not json")),
        sealBySdk(symKey, text(proposalBody(1001, dappKey, now + 300))), // the first one's id again
        sealBySdk(symKey, text(proposalBody(1007, dappKey, now + 300))),
    });
    ASSERT_EQ(sealed.size(), 10);
    for (const QJsonValue& answer : sealed)
        ASSERT_TRUE(answer[QStringLiteral("ok")].toBool())
            << answer[QStringLiteral("error")].toString().toStdString();
    auto envelope = [&](int i) { return sealed[i][QStringLiteral("encoded")].toString(); };

    const PairingUri link = runTask(pairing->pair(sealed[0][QStringLiteral("uri")].toString()));
    EXPECT_EQ(link.topic, topic);
    EXPECT_TRUE(pairing->isPaired(topic));
    EXPECT_EQ(relay.subscribedTopics(), QStringList{topic});

    relay.publishFromPeer(topic, envelope(1), kSessionProposeTag, 300);
    ASSERT_TRUE(waitUntil([&] { return proposals.size() == 1; }));
    const SessionProposal& proposal = proposals.first();
    EXPECT_EQ(proposal.id, 1001);
    EXPECT_EQ(proposal.pairingTopic, topic);
    EXPECT_EQ(proposal.proposerPublicKey, dappKey);
    EXPECT_EQ(proposal.proposerMetadata.value(QStringLiteral("name")).toString(),
              QStringLiteral("Test dapp"));
    EXPECT_EQ(proposal.requiredNamespaces[QStringLiteral("eip155")][QStringLiteral("chains")][0].toString(),
              QStringLiteral("eip155:1"));
    EXPECT_EQ(proposal.relayProtocol, QStringLiteral("irn"));
    EXPECT_EQ(proposal.expiryTimestamp, now + 300);

    QString tampered = envelope(3);
    tampered[20] = tampered[20] == u'A' ? u'B' : u'A';
    const struct {
        const char* name;
        QString message;
        quint32 tag;
        QString reason;
    } cases[] = {
        {"tampered", tampered, kSessionProposeTag,
         QStringLiteral("an envelope that does not open with the pairing key")},
        {"another key", envelope(2), kSessionProposeTag,
         QStringLiteral("an envelope that does not open with the pairing key")},
        {"wrong tag", envelope(3), 1108, QStringLiteral("a proposal under another tag")},
        {"another method", envelope(4), kSessionProposeTag,
         QStringLiteral("a message the pairing step does not take")},
        {"expired", envelope(5), kSessionProposeTag, QStringLiteral("an expired proposal")},
        {"short proposer key", envelope(6), kSessionProposeTag,
         QStringLiteral("a proposal whose proposer key is not 32 bytes in hex")},
        {"not JSON", envelope(7), kSessionProposeTag, QStringLiteral("a body that is not a JSON object")},
        {"replayed id", envelope(8), kSessionProposeTag,
         QStringLiteral("a request id seen before on this topic")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = dropped.size();
        relay.publishFromPeer(topic, c.message, c.tag, 300);
        ASSERT_TRUE(waitUntil([&] { return dropped.size() == before + 1; }));
        EXPECT_EQ(dropped.last(), c.reason);
    }
    relay.publishFromPeer(topic, envelope(9), kSessionProposeTag, 300);
    ASSERT_TRUE(waitUntil([&] { return proposals.size() == 2; }));
    EXPECT_EQ(proposals.last().id, 1007);
}

// Links that are not ones to pair with are refused before anything is subscribed.
TEST_F(WalletConnectPairing, refusesLinksItCannotPairWith) {
    const QByteArray symKey = generateSymKey();
    PairingUri good{topicOfKey(symKey), 2, symKey, QStringLiteral("irn"), QString(), now + 300, {}};
    PairingUri expired = good;
    expired.expiryTimestamp = now - 1;
    PairingUri otherTopic = good;
    otherTopic.topic = topicOfKey(generateSymKey());
    PairingUri otherRelay = good;
    otherRelay.relayProtocol = QStringLiteral("waku");
    const struct {
        const char* name;
        PairingUri link;
    } cases[] = {
        {"expired", expired}, {"topic of another key", otherTopic}, {"another relay protocol", otherRelay}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            runTask(pairing->pair(formatPairingUri(c.link)));
            ADD_FAILURE() << "paired";
        } catch (const WalletConnectError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::InvalidUri);
        }
        EXPECT_FALSE(pairing->isPaired(c.link.topic));
    }
    EXPECT_EQ(relay.requestCount(QStringLiteral("irn_subscribe")), 0);
    runTask(pairing->pair(formatPairingUri(good)));
    EXPECT_EQ(relay.subscribedTopics(), QStringList{good.topic});
}

// The dapp's side on the reference SDK's utilities over the relay: the relay takes the SDK's own relay
// token, the SDK's link pairs, and its proposal, published before the wallet subscribed, waits at the
// relay and opens for the wallet. The dapp never reached for a non-loopback address.
TEST_F(WalletConnectPairing, pairsWithTheSdkDappOverTheRelay) {
    SdkDapp dapp;
    const QJsonObject connected = dapp.ask({{QStringLiteral("op"), QStringLiteral("connect")},
                                            {QStringLiteral("relayUrl"), relay.url().toString()}});
    ASSERT_TRUE(connected.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(relay.acceptedConnections, 2);
    const QJsonObject required{
        {QStringLiteral("eip155"),
         QJsonObject{
             {QStringLiteral("chains"), QJsonArray{QStringLiteral("eip155:1"), QStringLiteral("eip155:137")}},
             {QStringLiteral("methods"), QJsonArray{QStringLiteral("eth_sendTransaction")}},
             {QStringLiteral("events"), QJsonArray{QStringLiteral("accountsChanged")}}}}};
    const QJsonObject proposed = dapp.ask({{QStringLiteral("op"), QStringLiteral("propose")},
                                           {QStringLiteral("id"), qint64(1735689600123456)},
                                           {QStringLiteral("requiredNamespaces"), required}});
    ASSERT_TRUE(proposed.value(QStringLiteral("ok")).toBool());
    ASSERT_EQ(relay.published.size(), 1);
    EXPECT_EQ(relay.published.first().clientId, connected.value(QStringLiteral("clientId")).toString());
    EXPECT_EQ(relay.published.first().tag, qint64(kSessionProposeTag));

    const PairingUri link = runTask(pairing->pair(proposed.value(QStringLiteral("uri")).toString()));
    EXPECT_EQ(link.topic, proposed.value(QStringLiteral("topic")).toString());
    EXPECT_EQ(link.methods, QList<QStringList>{QStringList{QStringLiteral("wc_sessionPropose")}});
    ASSERT_TRUE(waitUntil([&] { return proposals.size() == 1; }));
    EXPECT_EQ(proposals.first().id, 1735689600123456);
    EXPECT_EQ(hexOf(proposals.first().proposerPublicKey),
              proposed.value(QStringLiteral("publicKey")).toString());
    EXPECT_EQ(proposals.first().requiredNamespaces, required);
    EXPECT_TRUE(dropped.isEmpty());

    const QJsonObject outside = dapp.ask({{QStringLiteral("op"), QStringLiteral("tryOutside")}});
    EXPECT_EQ(outside.value(QStringLiteral("refused")).toArray(),
              outside.value(QStringLiteral("tried")).toArray());
    // Only those tries were refused: the SDK's own code reached for nothing outside.
    EXPECT_EQ(dapp.ask({{QStringLiteral("op"), QStringLiteral("outside")}})
                  .value(QStringLiteral("refusedOutside"))
                  .toArray()
                  .size(),
              outside.value(QStringLiteral("tried")).toArray().size());
}
