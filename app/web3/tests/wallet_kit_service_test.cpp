// The WalletConnect service of the current wallet against a dapp on the reference SDK's own SignClient
// (sign_client_dapp.cjs) over the loopback relay: proposals approved and rejected through the connection
// sheet, the lists and the stored topics per wallet, the dapp's disconnect, deleting a pairing, the
// account announcement, one-click sign-in, wallet switches, failures answered, and a log without keys.

#include "web3/wallet_connect/methods_utils.h"
#include "web3/wallet_connect/wallet_kit_service.h"

#include "run_task.h"
#include "sdk_dapp.h"
#include "wallet_kit_harness.h"

#include <walletconnect/pairing_uri.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QUrlQuery>

namespace qv {
namespace {

using test::KitHarness;
using test::runTask;
using test::waitUntil;

const QString kMainnet = QStringLiteral("eip155:1");
const QString kPolygon = QStringLiteral("eip155:137");
const QString kOptimism = QStringLiteral("eip155:10"); // offered by no wallet here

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

QString op(const char* name) {
    return QString::fromLatin1(name);
}

struct WalletKitServiceTest : testing::Test {
    void SetUp() override {
        harness = std::make_unique<KitHarness>();
        dapp = std::make_unique<qvwc::test::SdkDapp>(QStringLiteral("sign_client_dapp.cjs"));
        ASSERT_TRUE(dapp->ask({{QStringLiteral("op"), op("start")},
                               {QStringLiteral("relayUrl"), harness->relay.url().toString()}})
                        .value(QStringLiteral("ok"))
                        .toBool());
        harness->keys->address = dapp->ask({{QStringLiteral("op"), op("signEip191")},
                                            {QStringLiteral("privateKey"), harness->keys->privateKey},
                                            {QStringLiteral("message"), QStringLiteral("-")}})
                                     .value(QStringLiteral("address"))
                                     .toString();
        harness->openAndStart(WalletType::ethereum);
        ASSERT_TRUE(harness->service->isInitialized.get());
    }
    void TearDown() override {
        dapp.reset();
        harness.reset();
    }

    WalletKitServiceBase& service() { return *harness->service; }
    QString topicsKey() const {
        return QStringLiteral("wallet_connect_pairing_topics_list_") + harness->keys->address;
    }
    QStringList storedTopics() const {
        const std::optional<QString> text = harness->prefs->getString(topicsKey());
        QStringList out;
        if (text)
            for (const QJsonValue& v : QJsonDocument::fromJson(text->toUtf8()).array())
                out.append(v.toString());
        return out;
    }
    QStringList dappSessionTopics() {
        QStringList topics;
        for (const QJsonValue& s :
             dapp->ask({{QStringLiteral("op"), op("sessions")}}).value(QStringLiteral("sessions")).toArray())
            topics.append(s[QStringLiteral("topic")].toString());
        return topics;
    }

    // The dapp's proposal of the given namespaces, paired from its link (or sent over a pairing again);
    // the pairing topic.
    QString propose(const QJsonObject& required, const QJsonObject& optional = {},
                    const QString& pairingTopic = {}) {
        QJsonObject ask{{QStringLiteral("op"), op("connect")},
                        {QStringLiteral("requiredNamespaces"), required},
                        {QStringLiteral("optionalNamespaces"), optional}};
        if (!pairingTopic.isEmpty())
            ask.insert(QStringLiteral("pairingTopic"), pairingTopic);
        const QJsonObject connected = dapp->ask(ask);
        if (pairingTopic.isEmpty()) {
            lastUri = connected.value(QStringLiteral("uri")).toString();
            runTask(service().pairWithUri(lastUri));
        }
        return connected.value(QStringLiteral("pairingTopic")).toString();
    }
    QJsonObject awaitApproval(const QString& pairingTopic) {
        return dapp->ask(
            {{QStringLiteral("op"), op("awaitApproval")}, {QStringLiteral("pairingTopic"), pairingTopic}});
    }
    // A session approved through the service: its topic, once the service lists it.
    QString connect(const QString& pairingTopic = {}) {
        const QString pairing =
            propose(eip155(QJsonArray{kMainnet}, strings({}), strings({})),
                    eip155(QJsonArray{kPolygon}, strings({}), strings({"accountsChanged"})), pairingTopic);
        const QJsonObject approval = awaitApproval(pairing);
        EXPECT_FALSE(approval.contains(QStringLiteral("error")))
            << QJsonDocument(approval).toJson().constData();
        const QString topic = approval[QStringLiteral("session")][QStringLiteral("topic")].toString();
        EXPECT_TRUE(waitUntil([&] {
            for (const qvwc::Session& s : service().sessions.get())
                if (s.topic == topic)
                    return true;
            return false;
        }));
        return topic;
    }
    QString symKeyOf(const QString& uri) const {
        return QUrlQuery(uri.section(u'?', 1)).queryItemValue(QStringLiteral("symKey"));
    }
    void expectNoSecretLogged(const QString& uri) {
        const QString symKey = symKeyOf(uri);
        ASSERT_EQ(symKey.size(), 64);
        for (const QString& line : harness->logged)
            EXPECT_FALSE(line.contains(symKey, Qt::CaseInsensitive)) << line.toStdString();
    }

    // The account announcement, detached; `done` set when it ends.
    QCoro::Task<> announce(bool* done) {
        QCoro::Task<> announcing = service().emitEvent();
        co_await std::move(announcing);
        *done = true;
    }
    QJsonObject awaitAccountsChanged(const QString& topic) {
        const QJsonObject awaited = dapp->ask({{QStringLiteral("op"), op("awaitEvent")},
                                               {QStringLiteral("kind"), op("session_event")},
                                               {QStringLiteral("topic"), topic},
                                               {QStringLiteral("count"), 0}});
        return awaited[QStringLiteral("params")][QStringLiteral("event")].toObject();
    }

    std::unique_ptr<KitHarness> harness;
    std::unique_ptr<qvwc::test::SdkDapp> dapp;
    QString lastUri;
};

// Approved with one: the session settles with the namespaces the wallet can approve, each with its
// chains those of its accounts; the session and the pairing (with the dapp's metadata) are listed, the
// topic is stored under the wallet's address, and the go-back sheet after success closes by itself.
TEST_F(WalletKitServiceTest, anApprovedProposalIsListedAndItsTopicStored) {
    const QString pairing = propose(eip155(QJsonArray{kMainnet}, strings({}), strings({})),
                                    eip155(QJsonArray{kPolygon, kOptimism}, strings({}), strings({})));
    const QJsonObject approval = awaitApproval(pairing);
    ASSERT_FALSE(approval.contains(QStringLiteral("error"))) << QJsonDocument(approval).toJson().constData();
    const QJsonObject session = approval.value(QStringLiteral("session")).toObject();
    const QJsonObject ns = session[QStringLiteral("namespaces")][QStringLiteral("eip155")].toObject();
    EXPECT_EQ(ns.value(QStringLiteral("chains")).toArray(), (QJsonArray{kMainnet, kPolygon}));
    EXPECT_EQ(
        ns.value(QStringLiteral("accounts")).toArray(),
        (QJsonArray{kMainnet + u':' + harness->keys->address, kPolygon + u':' + harness->keys->address}));

    const auto* sheet = harness->sheets->last<wc_sheet::ConnectionRequest>();
    ASSERT_NE(sheet, nullptr);
    const auto& request = std::get<wc_sheet::ConnectionRequest>(sheet->sheet);
    EXPECT_EQ(request.proposer.name, QStringLiteral("Test dapp"));
    ASSERT_TRUE(request.approvableNamespaces);
    EXPECT_TRUE(request.approvableNamespaces->value(QStringLiteral("eip155")).chains.contains(kPolygon));

    const QString topic = session.value(QStringLiteral("topic")).toString();
    ASSERT_TRUE(waitUntil([&] { return service().sessions.get().size() == 1; }));
    EXPECT_EQ(service().sessions.get().first().topic, topic);
    ASSERT_EQ(service().pairings.get().size(), 1);
    EXPECT_EQ(service().pairings.get().first().topic, pairing);
    EXPECT_EQ(service().pairings.get().first().peerMetadata.value(QStringLiteral("name")).toString(),
              QStringLiteral("Test dapp"));
    EXPECT_GT(service().pairings.get().first().expiry, QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(storedTopics(), QStringList{pairing});
    EXPECT_EQ(service().getSessionsForPairingInfo(service().pairings.get().first()).size(), 1);

    ASSERT_TRUE(waitUntil([&] { return harness->sheets->last<wc_sheet::GoBack>() != nullptr; }));
    const auto* goBack = harness->sheets->last<wc_sheet::GoBack>();
    const auto& back = std::get<wc_sheet::GoBack>(goBack->sheet);
    EXPECT_EQ(back.title, QStringLiteral("Success"));
    EXPECT_TRUE(back.isSuccess);
    EXPECT_EQ(back.message, QString());
    EXPECT_EQ(goBack->closeAfter, 3);
    EXPECT_FALSE(goBack->dismissible);

    // The signing prompt names the session's dapp.
    EXPECT_TRUE(runTask(MethodsUtils::requestApproval(QStringLiteral("m"), harness->keys->address, kMainnet,
                                                      QStringLiteral("personal_sign"), topic, QString())));
    EXPECT_EQ(harness->sheets->all<wc_sheet::SigningRequest>().back().dappName, QStringLiteral("Test dapp"));

    expectNoSecretLogged(lastUri);
}

// Rejected (or closed without an answer): the dapp hears 5000, the pairing goes, and the go-back sheet
// "Error" with "User rejected." stays until closed. A proposal of chains the wallet does not offer (the SDK
// sends them as optional) fails to approve: the go-back sheet shows the client's error and the dapp still
// hears the rejection.
TEST_F(WalletKitServiceTest, aRejectedOrUnapprovableProposalIsAnswered) {
    const struct Case {
        const char* name;
        WCSheetAnswer answer;
        QJsonArray required;
        bool userRejected;
    } cases[] = {
        {"rejected", WCBottomSheetResult::reject, QJsonArray{kMainnet}, true},
        {"closed", std::nullopt, QJsonArray{kMainnet}, true},
        {"no chain offered", WCBottomSheetResult::one, QJsonArray{kOptimism}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness->sheets->queued.clear();
        harness->sheets->connectionAnswer = c.answer;
        const QString pairing = propose(eip155(c.required, strings({}), strings({})));
        const QJsonObject approval = awaitApproval(pairing);
        EXPECT_EQ(approval[QStringLiteral("error")][QStringLiteral("code")].toInt(), 5000);
        EXPECT_EQ(harness->sheets->all<wc_sheet::ConnectionRequest>().size(), 1u);
        ASSERT_TRUE(waitUntil([&] { return harness->sheets->last<wc_sheet::GoBack>() != nullptr; }));
        const auto* goBack = harness->sheets->last<wc_sheet::GoBack>();
        const auto& back = std::get<wc_sheet::GoBack>(goBack->sheet);
        EXPECT_EQ(back.title, QStringLiteral("Error"));
        EXPECT_FALSE(back.isSuccess);
        ASSERT_TRUE(back.message);
        if (c.userRejected)
            EXPECT_EQ(*back.message, QStringLiteral("User rejected."));
        else
            EXPECT_TRUE(!back.message->isEmpty() && *back.message != QStringLiteral("User rejected."));
        EXPECT_EQ(goBack->closeAfter, 0);
        EXPECT_FALSE(goBack->dismissible);
        EXPECT_TRUE(service().sessions.get().isEmpty());
        if (c.userRejected) {
            EXPECT_FALSE(harness->service->client()->pairings().contains(pairing));
            EXPECT_TRUE(waitUntil([&] { return service().pairings.get().isEmpty(); }));
        }
    }
}

// The dapp ends its sessions one by one: a session goes from the list at once; its pairing stays while
// another session uses it, and goes from the stored topics and the list with the last one.
TEST_F(WalletKitServiceTest, theDappsDisconnectRemovesTheSessionAndItsLastPairing) {
    const QString first = connect();
    const QString pairing = service().sessions.get().first().pairingTopic;
    const QString second = connect(pairing);
    ASSERT_EQ(service().sessions.get().size(), 2);
    ASSERT_EQ(service().pairings.get().size(), 1);

    dapp->ask({{QStringLiteral("op"), op("disconnect")}, {QStringLiteral("topic"), first}});
    ASSERT_TRUE(waitUntil([&] { return service().sessions.get().size() == 1; }));
    EXPECT_EQ(service().sessions.get().first().topic, second);
    EXPECT_EQ(storedTopics(), QStringList{pairing});
    EXPECT_EQ(service().pairings.get().size(), 1);

    dapp->ask({{QStringLiteral("op"), op("disconnect")}, {QStringLiteral("topic"), second}});
    ASSERT_TRUE(waitUntil([&] { return service().sessions.get().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return service().pairings.get().isEmpty(); }));
    EXPECT_TRUE(storedTopics().isEmpty());
    EXPECT_FALSE(harness->service->client()->pairings().contains(pairing));
}

// Deleting a pairing ends it and both of its sessions, on the dapp's side too, and forgets its topic.
TEST_F(WalletKitServiceTest, deletingAPairingEndsItsSessions) {
    connect();
    const QString pairing = service().sessions.get().first().pairingTopic;
    connect(pairing);
    ASSERT_EQ(dappSessionTopics().size(), 2);

    runTask(service().deletePairing(pairing));
    EXPECT_TRUE(service().sessions.get().isEmpty());
    EXPECT_TRUE(service().pairings.get().isEmpty());
    EXPECT_TRUE(storedTopics().isEmpty());
    EXPECT_TRUE(harness->service->client()->sessions().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return dappSessionTopics().isEmpty(); }));

    // A pairing the client does not hold: the failure reaches the caller and nothing changes.
    const QString other = connect();
    EXPECT_THROW(runTask(service().deletePairing(QStringLiteral("ab").repeated(32))), std::exception);
    EXPECT_EQ(service().sessions.get().size(), 1);
    EXPECT_EQ(service().sessions.get().first().topic, other);
}

// The announcement: "accountsChanged" with the wallet's address on each chain of the session whose
// namespace lists that event.
TEST_F(WalletKitServiceTest, theAnnouncementReachesTheDapp) {
    const QString pairing = propose(eip155(QJsonArray{kMainnet}, strings({}), strings({"accountsChanged"})),
                                    eip155(QJsonArray{kPolygon}, strings({}), strings({"accountsChanged"})));
    const QString topic =
        awaitApproval(pairing)[QStringLiteral("session")][QStringLiteral("topic")].toString();
    ASSERT_TRUE(waitUntil([&] { return service().sessions.get().size() == 1; }));
    runTask(service().emitEvent());
    const QJsonObject awaited = dapp->ask({{QStringLiteral("op"), op("awaitEvent")},
                                           {QStringLiteral("kind"), op("session_event")},
                                           {QStringLiteral("topic"), topic},
                                           {QStringLiteral("count"), 1}});
    QStringList chains;
    for (const QJsonValue& event : awaited.value(QStringLiteral("all")).toArray()) {
        const QJsonObject params = event[QStringLiteral("params")].toObject();
        EXPECT_EQ(params[QStringLiteral("event")][QStringLiteral("name")].toString(),
                  QStringLiteral("accountsChanged"));
        EXPECT_EQ(params[QStringLiteral("event")][QStringLiteral("data")].toArray(),
                  QJsonArray{harness->keys->address});
        chains.append(params.value(QStringLiteral("chainId")).toString());
    }
    chains.sort();
    EXPECT_EQ(chains, (QStringList{kMainnet, kPolygon}));
}

// Offline, the announcement waits three times 500 ms for the relay and then goes on: with nothing to
// announce it ends while the relay is still away; with a session it hands the event to the client, which
// sends it once the relay is back.
TEST_F(WalletKitServiceTest, anOfflineAnnouncementWaitsThreeTimesThenTriesAnyway) {
    const QString topic = connect();
    harness->relay.stop();
    ASSERT_TRUE(waitUntil(
        [&] { return harness->logged.contains(QStringLiteral("[WalletKit] relay disconnected")); }));

    // The wallet offering no account on its chain, there is nothing to send: only the waits take time.
    harness->keys->onSupportedChain = false;
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    [[maybe_unused]] auto waiting = announce(&done);
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_GE(timer.elapsed(), 1400); // 3 x 500 ms, less what coarse timers may fire early

    harness->keys->onSupportedChain = true;
    done = false;
    [[maybe_unused]] auto trying = announce(&done);
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    ASSERT_TRUE(harness->relay.start());
    const QJsonObject event = awaitAccountsChanged(topic);
    EXPECT_EQ(event[QStringLiteral("name")].toString(), QStringLiteral("accountsChanged"));
    EXPECT_EQ(event[QStringLiteral("data")].toArray(), QJsonArray{harness->keys->address});
}

// A session that the client no longer holds when the announcement gets to it (it expired there): the
// client's unknown-topic error deletes its pairing, so the session and the pairing leave the lists and
// the pairing the stored topics.
TEST_F(WalletKitServiceTest, anExpiredSessionFoundWhileAnnouncingDeletesItsPairing) {
    const QString pairing =
        propose(eip155(QJsonArray{kMainnet}, strings({}), strings({"accountsChanged"})),
                eip155(QJsonArray{kPolygon, QStringLiteral("eip155:8453"), QStringLiteral("eip155:42161")},
                       strings({}), strings({"accountsChanged"})));
    const QString topic =
        awaitApproval(pairing)[QStringLiteral("session")][QStringLiteral("topic")].toString();
    ASSERT_TRUE(waitUntil([&] { return service().sessions.get().size() == 1; }));
    ASSERT_EQ(storedTopics(), QStringList{pairing});

    bool done = false;
    [[maybe_unused]] auto announcing = announce(&done);
    // The client forgets the session, telling the service nothing, while the first of its four events
    // is on its way.
    [[maybe_unused]] auto forgetting = service().client()->disconnect(topic);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(service().sessions.get().isEmpty());
    EXPECT_TRUE(service().pairings.get().isEmpty());
    EXPECT_TRUE(storedTopics().isEmpty());
    EXPECT_FALSE(service().client()->pairings().contains(pairing));
}

// One-click sign-in over three chains, two of them the wallet's: one signs the first, all both; the SDK
// verifies every CACAO. Rejected, the dapp hears the rejection.
TEST_F(WalletKitServiceTest, signInSignsOneOrAllChains) {
    const struct Case {
        const char* name;
        WCSheetAnswer answer;
        int signedCount; // -1: rejected
    } cases[] = {
        {"one", WCBottomSheetResult::one, 1},
        {"all", WCBottomSheetResult::all, 2},
        {"reject", WCBottomSheetResult::reject, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness->sheets->queued.clear();
        harness->sheets->signingAnswer = c.answer;
        const QJsonObject asked =
            dapp->ask({{QStringLiteral("op"), op("authenticate")},
                       {QStringLiteral("chains"), QJsonArray{kMainnet, kOptimism, kPolygon}},
                       {QStringLiteral("methods"), strings({"personal_sign"})},
                       {QStringLiteral("domain"), QStringLiteral("dapp.test")},
                       {QStringLiteral("uri"), QStringLiteral("https://dapp.test/login")},
                       {QStringLiteral("nonce"), QStringLiteral("32891756")},
                       {QStringLiteral("statement"), QStringLiteral("Sign in to the test dapp.")}});
        runTask(service().pairWithUri(asked.value(QStringLiteral("uri")).toString()));
        const QJsonObject signedIn =
            dapp->ask({{QStringLiteral("op"), op("awaitAuthenticated")},
                       {QStringLiteral("pairingTopic"), asked.value(QStringLiteral("pairingTopic"))}});
        const auto sheets = harness->sheets->all<wc_sheet::SigningRequest>();
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets.front().requestCount, 2);
        EXPECT_EQ(sheets.front().title, QStringLiteral("Signing request"));
        EXPECT_EQ(sheets.front().method, QStringLiteral("https://dapp.test"));
        EXPECT_EQ(sheets.front().message.count(QStringLiteral("Sign in to the test dapp.")), 2);
        EXPECT_EQ(sheets.front().address, harness->keys->address);
        if (c.signedCount < 0) {
            // The SDK hands on the rejection's message only.
            EXPECT_EQ(signedIn[QStringLiteral("error")][QStringLiteral("message")].toString(),
                      QStringLiteral("User rejected."));
            continue;
        }
        ASSERT_FALSE(signedIn.contains(QStringLiteral("error")))
            << QJsonDocument(signedIn).toJson().constData();
        const QJsonArray checked = signedIn.value(QStringLiteral("checked")).toArray();
        ASSERT_EQ(checked.size(), c.signedCount);
        for (const QJsonValue& cacao : checked)
            EXPECT_TRUE(cacao[QStringLiteral("valid")].toBool());
        EXPECT_TRUE(checked[0][QStringLiteral("message")].toString().contains(QStringLiteral("Chain ID: 1")));
    }
}

// A failure inside the proposal or sign-in handler still answers the dapp: a sheet queue that fails, and
// a wallet without a private key to sign in with.
TEST_F(WalletKitServiceTest, aHandlerFailureStillAnswersTheDapp) {
    struct FailingSheets : test::RecordingSheets {
        QCoro::Task<WCSheetAnswer> queueBottomSheet(wc_sheet::Sheet, int, bool) override {
            throw std::runtime_error("the sheet could not be shown");
            co_return std::nullopt;
        }
    };
    // The service's own queue fails; the go-back sheets go through the registry's, which does not.
    auto failing = std::make_shared<FailingSheets>();
    harness->service = std::make_shared<WalletKitServiceBase>(
        failing, harness->keys, harness->appStore, harness->prefs, harness->secure,
        [this](const QString& l) { harness->logged.append(l); });
    harness->service->create();
    bool started = false;
    [[maybe_unused]] auto starting = harness->startAndMark(&started);
    ASSERT_TRUE(waitUntil([&] { return started; }));

    const QString pairing = propose(eip155(QJsonArray{kMainnet}, strings({}), strings({})));
    EXPECT_EQ(awaitApproval(pairing)[QStringLiteral("error")][QStringLiteral("code")].toInt(), 5000);
    EXPECT_TRUE(
        harness->logged.filter(QStringLiteral("_onSessionProposal failed: the sheet could not be shown"))
            .size() == 1);

    // Signing in with no key: the sheet answers, the signing fails, the dapp hears the rejection.
    harness->service = std::make_shared<WalletKitServiceBase>(
        harness->sheets, harness->keys, harness->appStore, harness->prefs, harness->secure,
        [this](const QString& l) { harness->logged.append(l); });
    harness->service->create();
    started = false;
    [[maybe_unused]] auto restarting = harness->startAndMark(&started);
    ASSERT_TRUE(waitUntil([&] { return started; }));
    harness->keys->privateKey.clear();
    const QJsonObject asked = dapp->ask({{QStringLiteral("op"), op("authenticate")},
                                         {QStringLiteral("chains"), QJsonArray{kMainnet}},
                                         {QStringLiteral("methods"), strings({"personal_sign"})},
                                         {QStringLiteral("domain"), QStringLiteral("dapp.test")},
                                         {QStringLiteral("uri"), QStringLiteral("https://dapp.test/login")},
                                         {QStringLiteral("nonce"), QStringLiteral("1")}});
    runTask(harness->service->pairWithUri(asked.value(QStringLiteral("uri")).toString()));
    const QJsonObject signedIn =
        dapp->ask({{QStringLiteral("op"), op("awaitAuthenticated")},
                   {QStringLiteral("pairingTopic"), asked.value(QStringLiteral("pairingTopic"))}});
    EXPECT_EQ(signedIn[QStringLiteral("error")][QStringLiteral("message")].toString(),
              QStringLiteral("User rejected."));
    EXPECT_EQ(harness->logged.filter(QStringLiteral("_onSessionAuthRequest failed: ")).size(), 1);
}

// A link that cannot be paired shows the client's error on a message sheet that a tap outside closes; the
// log names the topic only, never the link's key.
TEST_F(WalletKitServiceTest, aFailedPairingShowsTheErrorAndLogsNoKey) {
    qvwc::PairingUri link;
    link.topic = QStringLiteral("cd").repeated(32); // not the hash of the key
    link.symKey = QByteArray(32, '\x07');
    link.relayProtocol = QStringLiteral("irn");
    link.expiryTimestamp = QDateTime::currentSecsSinceEpoch() + 300;
    const QString uri = qvwc::formatPairingUri(link);
    runTask(service().pairWithUri(uri));
    const auto* queued = harness->sheets->last<wc_sheet::Message>();
    ASSERT_NE(queued, nullptr);
    EXPECT_TRUE(std::get<wc_sheet::Message>(queued->sheet).isError);
    EXPECT_FALSE(std::get<wc_sheet::Message>(queued->sheet).message.isEmpty());
    EXPECT_TRUE(queued->dismissible);
    EXPECT_TRUE(service().pairings.get().isEmpty());
    EXPECT_TRUE(harness->logged.contains(QStringLiteral("pairWithUri - Pairing with URI: ") + link.topic));
    expectNoSecretLogged(uri);
}

// Switching from the EVM wallet to a Bitcoin one tears down only: the lists stay empty and loading, and the
// client is not started again. Back on an EVM wallet of the same address, its session is listed again.
TEST_F(WalletKitServiceTest, aSwitchToBitcoinTearsDownOnlyAndBackRestores) {
    const QString topic = connect();
    qvwc::SignClient* before = MethodsUtils::walletKit();

    runTask(harness->appStore->changeCurrentWallet(
        std::make_shared<test::KitWallet>(WalletType::bitcoin, QStringLiteral("btc"))));
    ASSERT_TRUE(waitUntil([&] { return !harness->appStore->walletConnectBusy(); }));
    EXPECT_TRUE(service().sessions.get().isEmpty());
    EXPECT_TRUE(service().pairings.get().isEmpty());
    EXPECT_TRUE(service().isLoadingConnections.get());
    EXPECT_FALSE(service().isInitialized.get());
    EXPECT_EQ(MethodsUtils::walletKit(), before);

    runTask(harness->appStore->changeCurrentWallet(
        std::make_shared<test::KitWallet>(WalletType::polygon, QStringLiteral("poly"))));
    ASSERT_TRUE(waitUntil([&] { return !harness->appStore->walletConnectBusy(); }));
    EXPECT_NE(MethodsUtils::walletKit(), before);
    EXPECT_TRUE(service().isInitialized.get());
    EXPECT_FALSE(service().isLoadingConnections.get());
    ASSERT_EQ(service().sessions.get().size(), 1);
    EXPECT_EQ(service().sessions.get().first().topic, topic);
    EXPECT_EQ(service().pairings.get().size(), 1);
}

// Between two EVM wallets the lists are emptied at once, while the set-up is still under way, and filled
// for the new wallet when it ends: the same address on another chain lists its session and pairing again,
// another address neither (the client still keeps them).
TEST_F(WalletKitServiceTest, aSwitchBetweenEvmWalletsRefillsTheListsForTheNewWallet) {
    const QString topic = connect();
    const QString pairing = service().sessions.get().first().pairingTopic;
    const QString address = harness->keys->address;
    const struct Case {
        const char* name;
        WalletType type;
        QString address;
        bool listed;
    } cases[] = {
        {"the same address on Polygon", WalletType::polygon, address, true},
        {"another address on Ethereum", WalletType::ethereum,
         QStringLiteral("0x") + QStringLiteral("ab").repeated(20), false},
        {"the first address again", WalletType::ethereum, address, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvwc::SignClient* before = MethodsUtils::walletKit();
        harness->keys->address = c.address;
        runTask(harness->appStore->changeCurrentWallet(
            std::make_shared<test::KitWallet>(c.type, QString::fromLatin1(c.name))));
        ASSERT_TRUE(harness->appStore->walletConnectBusy());
        EXPECT_TRUE(service().sessions.get().isEmpty());
        EXPECT_TRUE(service().pairings.get().isEmpty());
        EXPECT_TRUE(service().isLoadingConnections.get());

        ASSERT_TRUE(waitUntil([&] { return !harness->appStore->walletConnectBusy(); }));
        EXPECT_NE(MethodsUtils::walletKit(), before);
        EXPECT_TRUE(service().isInitialized.get());
        EXPECT_FALSE(service().isLoadingConnections.get());
        if (c.listed) {
            ASSERT_EQ(service().sessions.get().size(), 1);
            EXPECT_EQ(service().sessions.get().first().topic, topic);
            ASSERT_EQ(service().pairings.get().size(), 1);
            EXPECT_EQ(service().pairings.get().first().topic, pairing);
        } else {
            EXPECT_TRUE(service().sessions.get().isEmpty());
            EXPECT_TRUE(service().pairings.get().isEmpty());
            EXPECT_EQ(service().client()->sessions().size(), 1);
        }
    }
}

// A build without a project id never reaches the relay: init fails at once and says why, and a pasted
// link is answered with that reason on an error sheet.
TEST(WalletKitServiceWithoutProjectId, neverConnectsAndSaysWhy) {
    KitHarness harness;
    WalletConnectEndpoints endpoints = WalletConnectEndpoints::current();
    endpoints.projectId.clear();
    WalletConnectEndpoints::replace(endpoints);
    harness.openAndStart(WalletType::ethereum);
    const QString reason = QStringLiteral("WalletConnect has no project id in this build");
    EXPECT_FALSE(harness.service->isInitialized.get());
    EXPECT_TRUE(harness.logged.contains(QStringLiteral("init Error: ") + reason));

    qvwc::PairingUri link;
    link.topic = QStringLiteral("ab").repeated(32);
    link.symKey = QByteArray(32, '\x05');
    link.relayProtocol = QStringLiteral("irn");
    link.expiryTimestamp = QDateTime::currentSecsSinceEpoch() + 300;
    runTask(harness.service->pairWithUri(qvwc::formatPairingUri(link)));
    const auto* queued = harness.sheets->last<wc_sheet::Message>();
    ASSERT_NE(queued, nullptr);
    EXPECT_TRUE(std::get<wc_sheet::Message>(queued->sheet).isError);
    EXPECT_TRUE(std::get<wc_sheet::Message>(queued->sheet).message.contains(reason));
    EXPECT_EQ(harness.relay.liveConnections(), 0);
    EXPECT_EQ(harness.relay.requestCount(QStringLiteral("irn_subscribe")), 0);
}

// The text form lists the state one value per line.
TEST_F(WalletKitServiceTest, theTextFormListsTheState) {
    const QStringList lines = service().toString().split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("isInitialized: true"));
    EXPECT_EQ(lines[1], QStringLiteral("isLoadingConnections: false"));
    EXPECT_EQ(lines[2], QStringLiteral("pairings: []"));
}

// The go-back text of a refused proposal: for 5100 only, two line feeds before the first "Requested:" and
// the first "Supported:" each, exact and case-sensitive; anything else unchanged.
TEST(WalletKitServiceProposalError, reflowsTheChainListsOf5100Only) {
    const struct Case {
        int code;
        const char* message;
        const char* shown;
    } cases[] = {
        {5100, "Chains not supported. Requested: eip155:10 Supported: eip155:1",
         "Chains not supported. \n\nRequested: eip155:10 \n\nSupported: eip155:1"},
        {5100, "Requested: a Requested: b Supported: c Supported: d",
         "\n\nRequested: a Requested: b \n\nSupported: c Supported: d"},
        {5100, "Supported: eip155:1 Requested: eip155:10",
         "\n\nSupported: eip155:1 \n\nRequested: eip155:10"},
        {5100, "Missing chains. Supported: eip155:1", "Missing chains. \n\nSupported: eip155:1"},
        {5100, "requested: eip155:10 supported: eip155:1", "requested: eip155:10 supported: eip155:1"},
        {5100, "Requested eip155:10, Supported eip155:1", "Requested eip155:10, Supported eip155:1"},
        {5100, "", ""},
        {5101, "Requested: x Supported: y", "Requested: x Supported: y"},
        {5000, "Requested: x Supported: y", "Requested: x Supported: y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.message);
        EXPECT_EQ(proposalErrorMessage(c.code, QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace qv
