// Our wallet client against a dapp on the reference SDK's own SignClient (sign_client_dapp.cjs), over the
// loopback relay: what the SDK sends is what a real dapp sends, and what it accepts is what a real dapp
// accepts.

#include "walletconnect/approved_namespaces.h"
#include "walletconnect/auth.h"
#include "walletconnect/sign_client.h"

#include "fake_walletconnect_relay.h"
#include "prefs/preferences.h"
#include "run_task.h"
#include "sdk_dapp.h"
#include "securestore/memory_secure_store.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

using namespace qvwc;
using qv::test::runTask;
using qv::test::waitUntil;
using qvwc::test::FakeWalletConnectRelay;
using qvwc::test::SdkDapp;

namespace {

// The tests' account key and its address (what signEip191 answers for it).
const QString kPrivateKey = QStringLiteral("0123456789abcdef").repeated(4);
const QString kMainnet = QStringLiteral("eip155:1");
const QString kPolygon = QStringLiteral("eip155:137");
const QString kSolana = QStringLiteral("solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp");

QJsonArray strings(std::initializer_list<const char*> items) {
    QJsonArray out;
    for (const char* item : items)
        out.append(QString::fromLatin1(item));
    return out;
}

QJsonObject eip155(const QJsonArray& chains, const QJsonArray& methods, const QJsonArray& events) {
    return {{QStringLiteral("eip155"), QJsonObject{{QStringLiteral("chains"), chains},
                                                   {QStringLiteral("methods"), methods},
                                                   {QStringLiteral("events"), events}}}};
}

// One run of the wallet: relay connection, pairing and Sign client over kept stores.
struct Wallet {
    Wallet(const QUrl& relayUrl, qvsecure::SecureStore& secure, qvprefs::Preferences& prefs,
           const QString& address) {
        RelayClientSettings settings;
        settings.relayUrl = relayUrl;
        settings.reconnectMinDelayMs = 20;
        settings.reconnectMaxDelayMs = 200;
        relay = std::make_unique<RelayClient>(runTask(loadOrCreateRelayIdentity(secure)), settings);
        pairing = std::make_unique<PairingClient>(*relay);
        sign = std::make_unique<SignClient>(
            *relay, *pairing, secure, prefs,
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Test wallet")},
                        {QStringLiteral("description"), QStringLiteral("The wallet of the tests")},
                        {QStringLiteral("url"), QStringLiteral("https://wallet.test")},
                        {QStringLiteral("icons"), QJsonArray{}}});
        QObject::connect(pairing.get(), &PairingClient::sessionProposed,
                         [this](const SessionProposal& proposal) { proposals.append(proposal); });
        QObject::connect(pairing.get(), &PairingClient::authenticateRequested,
                         [this](const AuthenticateRequest& request) { authentications.append(request); });
        QObject::connect(sign.get(), &SignClient::sessionDeleted,
                         [this](const QString& topic, int code, const QString&) {
                             deleted.append({topic, code});
                         });
        QObject::connect(pairing.get(), &PairingClient::messageDropped,
                         [this](const QString&, const QString& reason) { dropped.append(reason); });
        QObject::connect(sign.get(), &SignClient::messageDropped,
                         [this](const QString&, const QString& reason) { dropped.append(reason); });
        // As the wallet's chain services register: an account and handlers on two EVM chains, and the
        // handlers of a Solana chain the wallet has no account on, which offers nothing.
        sign->setRequestHandler([this](const SessionRequest& request) { unhandled.append(request); });
        for (const QString& chain : {kMainnet, kPolygon}) {
            sign->registerAccount(chain, address);
            for (const char* method : {"personal_sign", "eth_sendTransaction", "eth_signTypedData_v4"})
                sign->registerRequestHandler(
                    chain, QString::fromLatin1(method),
                    [this](const SessionRequest& request) { requests.append(request); });
            for (const char* event : {"accountsChanged", "chainChanged"})
                sign->registerEventEmitter(chain, QString::fromLatin1(event));
        }
        sign->registerRequestHandler(kSolana, QStringLiteral("solana_signMessage"),
                                     [this](const SessionRequest& request) { requests.append(request); });
        relay->start();
        EXPECT_TRUE(waitUntil([this] { return relay->isOnline(); }));
        runTask(sign->restore());
    }

    std::unique_ptr<RelayClient> relay;
    std::unique_ptr<PairingClient> pairing;
    std::unique_ptr<SignClient> sign;
    QList<SessionProposal> proposals;
    QList<AuthenticateRequest> authentications;
    QList<SessionRequest> requests;  // through the handlers registered for their chain and method
    QList<SessionRequest> unhandled; // through the client's other handler
    QList<QPair<QString, int>> deleted;
    QStringList dropped;
};

struct WalletConnectSdk : testing::Test {
    WalletConnectSdk() {
        // The guard is tried first: every way out is refused, so that an empty report below means something.
        const QJsonObject probe = dapp.ask({{QStringLiteral("op"), QStringLiteral("tryOutside")}});
        EXPECT_EQ(probe.value(QStringLiteral("refused")), probe.value(QStringLiteral("tried")));
        EXPECT_TRUE(dapp.ask({{QStringLiteral("op"), QStringLiteral("start")},
                              {QStringLiteral("relayUrl"), relay.url().toString()}})
                        .value(QStringLiteral("ok"))
                        .toBool());
        address = dapp.ask({{QStringLiteral("op"), QStringLiteral("signEip191")},
                            {QStringLiteral("privateKey"), kPrivateKey},
                            {QStringLiteral("message"), QStringLiteral("-")}})
                      .value(QStringLiteral("address"))
                      .toString();
        restart();
    }
    ~WalletConnectSdk() override {
        // The SDK reached for nothing outside the loopback relay.
        const QJsonArray refused = dapp.ask({{QStringLiteral("op"), QStringLiteral("outside")}})
                                       .value(QStringLiteral("refusedOutside"))
                                       .toArray();
        EXPECT_TRUE(refused.isEmpty()) << QJsonDocument(refused).toJson().constData();
    }

    // Our client destroyed and made again over the same preferences file and secure store.
    void restart() {
        wallet.reset();
        prefs.reset();
        prefs = qvprefs::Preferences::open(dir.filePath(QStringLiteral("preferences.json")));
        wallet = std::make_unique<Wallet>(relay.url(), secure, *prefs, address);
    }

    // A request of the dapp sent; its JSON-RPC id and the dapp's key for its answer.
    QPair<qint64, int> dappRequest(const QString& topic, const QString& chain, const QString& method,
                                   const QJsonArray& params) {
        const QJsonObject sent = dapp.ask({{QStringLiteral("op"), QStringLiteral("request")},
                                           {QStringLiteral("topic"), topic},
                                           {QStringLiteral("chainId"), chain},
                                           {QStringLiteral("method"), method},
                                           {QStringLiteral("params"), params}});
        EXPECT_FALSE(sent.contains(QStringLiteral("error"))) << QJsonDocument(sent).toJson().constData();
        return {sent.value(QStringLiteral("id")).toInteger(), sent.value(QStringLiteral("key")).toInt()};
    }
    QJsonObject dappAnswer(int key) {
        return dapp.ask(
            {{QStringLiteral("op"), QStringLiteral("awaitAnswer")}, {QStringLiteral("key"), key}});
    }
    QStringList dappSessionTopics() {
        QStringList topics;
        for (const QJsonValue& s : dapp.ask({{QStringLiteral("op"), QStringLiteral("sessions")}})
                                       .value(QStringLiteral("sessions"))
                                       .toArray())
            topics.append(s[QStringLiteral("topic")].toString());
        return topics;
    }

    QTemporaryDir dir;
    FakeWalletConnectRelay relay;
    qvsecure::MemorySecureStore secure;
    std::unique_ptr<qvprefs::Preferences> prefs;
    std::unique_ptr<Wallet> wallet;
    SdkDapp dapp{QStringLiteral("sign_client_dapp.cjs")};
    QString address;
};

} // namespace

// The SDK's connect: paired from its link, its proposal approved with the namespaces built from what the
// wallet registered, the session settled and listed on both sides; its requests reach the handler
// registered for their chain and method, and our answers, a result and a rejection (5000), reach the
// SDK; our event reaches it; after our client is made again the session still answers; the SDK's
// disconnect reaches us as the session's deletion.
TEST_F(WalletConnectSdk, servesTheSdkDappsSessionAcrossARestart) {
    const QJsonObject connected =
        dapp.ask({{QStringLiteral("op"), QStringLiteral("connect")},
                  {QStringLiteral("requiredNamespaces"),
                   eip155(QJsonArray{kMainnet}, strings({"personal_sign"}), strings({"accountsChanged"}))},
                  {QStringLiteral("optionalNamespaces"),
                   eip155(QJsonArray{kPolygon, QStringLiteral("eip155:10")}, strings({"eth_sendTransaction"}),
                          strings({"chainChanged"}))}});
    const PairingUri link = runTask(wallet->sign->pair(connected.value(QStringLiteral("uri")).toString()));
    EXPECT_EQ(link.topic, connected.value(QStringLiteral("pairingTopic")).toString());
    ASSERT_TRUE(waitUntil([&] { return !wallet->proposals.isEmpty(); }))
        << wallet->dropped.join(u'\n').toStdString();
    const SessionProposal proposal = wallet->proposals.first();
    EXPECT_EQ(proposal.pairingTopic, link.topic);
    EXPECT_EQ(proposal.proposerMetadata.value(QStringLiteral("name")).toString(),
              QStringLiteral("Test dapp"));

    const QJsonObject namespaces = wallet->sign->approvableNamespaces(proposal);
    EXPECT_EQ(namespaces.keys(), QStringList{QStringLiteral("eip155")});
    const QJsonObject approved = namespaces.value(QStringLiteral("eip155")).toObject();
    EXPECT_TRUE(approved.value(QStringLiteral("chains")).toArray().contains(kMainnet));
    EXPECT_TRUE(approved.value(QStringLiteral("chains")).toArray().contains(kPolygon));
    EXPECT_FALSE(approved.value(QStringLiteral("chains")).toArray().contains(QStringLiteral("eip155:10")));
    EXPECT_TRUE(approved.value(QStringLiteral("accounts")).toArray().contains(kPolygon + u':' + address));
    const QString topic = runTask(wallet->sign->approve(proposal, namespaces));

    const QJsonObject approval = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitApproval")},
                                           {QStringLiteral("pairingTopic"), link.topic}});
    ASSERT_FALSE(approval.contains(QStringLiteral("error"))) << QJsonDocument(approval).toJson().constData();
    const QJsonObject session = approval.value(QStringLiteral("session")).toObject();
    EXPECT_EQ(session.value(QStringLiteral("topic")).toString(), topic);
    EXPECT_EQ(session.value(QStringLiteral("namespaces")).toObject(), namespaces);
    EXPECT_EQ(session.value(QStringLiteral("controller")).toString(),
              wallet->sign->session(topic)->selfPublicKey);
    EXPECT_EQ(session[QStringLiteral("peer")][QStringLiteral("metadata")][QStringLiteral("name")].toString(),
              QStringLiteral("Test wallet"));
    EXPECT_EQ(dappSessionTopics(), QStringList{topic});
    ASSERT_TRUE(waitUntil([&] { return wallet->sign->session(topic)->acknowledged; }));
    ASSERT_EQ(wallet->sign->sessions().size(), 1);
    EXPECT_EQ(wallet->sign->sessions().first().topic, topic);

    // Requests of the SDK, answered with a result and with a rejection.
    const QJsonArray signParams{QStringLiteral("0x68656c6c6f"), address};
    const struct {
        const char* name;
        QString chain;
        QString method;
        bool reject;
    } asked[] = {
        {"signed", kMainnet, QStringLiteral("personal_sign"), false},
        {"rejected", kPolygon, QStringLiteral("eth_sendTransaction"), true},
    };
    for (const auto& c : asked) {
        SCOPED_TRACE(c.name);
        const qsizetype before = wallet->requests.size();
        const auto [id, key] = dappRequest(topic, c.chain, c.method, signParams);
        ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == before + 1; }));
        const SessionRequest request = wallet->requests.last();
        EXPECT_TRUE(wallet->unhandled.isEmpty());
        EXPECT_EQ(request.id, id);
        EXPECT_EQ(request.topic, topic);
        EXPECT_EQ(request.chainId, c.chain);
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.params, QJsonValue(signParams));
        if (c.reject)
            runTask(wallet->sign->respondError(topic, id, kUserRejected, QStringLiteral("User rejected.")));
        else
            runTask(wallet->sign->respond(topic, id, QStringLiteral("0x5167")));
        const QJsonObject answer = dappAnswer(key);
        if (c.reject) {
            EXPECT_EQ(answer[QStringLiteral("error")][QStringLiteral("code")].toInt(), 5000);
            EXPECT_FALSE(answer.contains(QStringLiteral("result")));
        } else {
            EXPECT_EQ(answer.value(QStringLiteral("result")).toString(), QStringLiteral("0x5167"));
        }
    }
    EXPECT_TRUE(wallet->sign->pendingRequests().isEmpty());

    ASSERT_TRUE(runTask(wallet->sign->emitEvent(topic, kPolygon, QStringLiteral("chainChanged"), 137)));
    const QJsonObject event = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitEvent")},
                                        {QStringLiteral("kind"), QStringLiteral("session_event")},
                                        {QStringLiteral("topic"), topic}});
    EXPECT_EQ(event[QStringLiteral("params")][QStringLiteral("chainId")].toString(), kPolygon);
    EXPECT_EQ(event[QStringLiteral("params")][QStringLiteral("event")][QStringLiteral("name")].toString(),
              QStringLiteral("chainChanged"));
    EXPECT_EQ(event[QStringLiteral("params")][QStringLiteral("event")][QStringLiteral("data")].toInt(), 137);

    restart();
    ASSERT_TRUE(wallet->sign->session(topic));
    const auto [afterId, afterKey] =
        dappRequest(topic, kMainnet, QStringLiteral("personal_sign"), signParams);
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 1; }));
    EXPECT_EQ(wallet->requests.first().id, afterId);
    runTask(wallet->sign->respond(topic, afterId, QStringLiteral("0x02")));
    EXPECT_EQ(dappAnswer(afterKey).value(QStringLiteral("result")).toString(), QStringLiteral("0x02"));
    // The SDK's ping waits for our answer.
    EXPECT_TRUE(dapp.ask({{QStringLiteral("op"), QStringLiteral("ping")}, {QStringLiteral("topic"), topic}})
                    .value(QStringLiteral("ok"))
                    .toBool());

    const QJsonObject disconnected =
        dapp.ask({{QStringLiteral("op"), QStringLiteral("disconnect")}, {QStringLiteral("topic"), topic}});
    EXPECT_TRUE(disconnected.value(QStringLiteral("sessions")).toArray().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !wallet->deleted.isEmpty(); }));
    EXPECT_EQ(wallet->deleted.first(), qMakePair(topic, kUserDisconnected));
    EXPECT_FALSE(wallet->sign->session(topic));
    EXPECT_TRUE(wallet->sign->sessions().isEmpty());
}

// The SDK's authenticate: its request read from the link it makes, narrowed to what the wallet supports,
// our EIP-4361 text signed into a CACAO, which the SDK verifies before it resolves, and which
// @walletconnect/utils verifies again, from the same text as ours; the session both sides make from it
// answers the SDK's request.
TEST_F(WalletConnectSdk, signsInWithACacaoTheSdkVerifies) {
    const QJsonObject asked =
        dapp.ask({{QStringLiteral("op"), QStringLiteral("authenticate")},
                  {QStringLiteral("chains"), QJsonArray{kMainnet, QStringLiteral("eip155:10")}},
                  {QStringLiteral("methods"), strings({"personal_sign", "eth_signTypedData_v4", "eth_sign"})},
                  {QStringLiteral("domain"), QStringLiteral("dapp.test")},
                  {QStringLiteral("uri"), QStringLiteral("https://dapp.test/login")},
                  {QStringLiteral("nonce"), QStringLiteral("32891756")},
                  {QStringLiteral("statement"), QStringLiteral("Sign in to the test dapp.")}});
    const PairingUri link = runTask(wallet->sign->pair(asked.value(QStringLiteral("uri")).toString()));
    EXPECT_EQ(link.topic, asked.value(QStringLiteral("pairingTopic")).toString());
    ASSERT_TRUE(waitUntil([&] { return !wallet->authentications.isEmpty(); }))
        << wallet->dropped.join(u'\n').toStdString();
    const AuthenticateRequest request = wallet->authentications.first();
    EXPECT_EQ(request.pairingTopic, link.topic);
    EXPECT_EQ(request.requesterMetadata.value(QStringLiteral("name")).toString(),
              QStringLiteral("Test dapp"));

    const QJsonObject narrowed =
        narrowAuthPayload(request.authPayload, {kMainnet, kPolygon},
                          {QStringLiteral("personal_sign"), QStringLiteral("eth_signTypedData_v4")});
    EXPECT_EQ(narrowed.value(QStringLiteral("chains")).toArray(), QJsonArray{kMainnet});
    const QString iss = QStringLiteral("did:pkh:") + kMainnet + u':' + address;
    const QString message = formatAuthMessage(narrowed, iss);
    const QString signature = dapp.ask({{QStringLiteral("op"), QStringLiteral("signEip191")},
                                        {QStringLiteral("privateKey"), kPrivateKey},
                                        {QStringLiteral("message"), message}})
                                  .value(QStringLiteral("signature"))
                                  .toString();
    runTask(wallet->sign->approveAuthenticate(request, QJsonArray{buildCacao(narrowed, iss, signature)}));

    const QJsonObject signedIn = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitAuthenticated")},
                                           {QStringLiteral("pairingTopic"), link.topic}});
    ASSERT_FALSE(signedIn.contains(QStringLiteral("error"))) << QJsonDocument(signedIn).toJson().constData();
    const QJsonArray checked = signedIn.value(QStringLiteral("checked")).toArray();
    ASSERT_EQ(checked.size(), 1);
    EXPECT_TRUE(checked[0][QStringLiteral("valid")].toBool());
    EXPECT_EQ(checked[0][QStringLiteral("message")].toString(), message);
    // Both sides made the same session from the CACAO's account and ReCap methods, and it serves requests.
    const QJsonObject session = signedIn.value(QStringLiteral("session")).toObject();
    const QString topic = session.value(QStringLiteral("topic")).toString();
    ASSERT_TRUE(wallet->sign->session(topic));
    EXPECT_EQ(wallet->sign->session(topic)->namespaces,
              session.value(QStringLiteral("namespaces")).toObject());
    EXPECT_EQ(
        session[QStringLiteral("namespaces")][QStringLiteral("eip155")][QStringLiteral("accounts")].toArray(),
        QJsonArray{kMainnet + u':' + address});
    const auto [id, key] = dappRequest(topic, kMainnet, QStringLiteral("personal_sign"),
                                       QJsonArray{QStringLiteral("0x68656c6c6f"), address});
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 1; }));
    EXPECT_EQ(wallet->requests.first().id, id);
    runTask(wallet->sign->respond(topic, id, QStringLiteral("0x5167")));
    EXPECT_EQ(dappAnswer(key).value(QStringLiteral("result")).toString(), QStringLiteral("0x5167"));
}
