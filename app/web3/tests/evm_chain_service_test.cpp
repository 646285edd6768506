// The EVM request handler between a dapp on the reference SDK's own SignClient (over the loopback relay)
// and a real Ethereum wallet on a ganache node of chain 1: what the signing sheet shows, what the dapp
// gets back (signatures and raw transactions read back with ethers, transactions mined by the node), and
// which requests are answered before any sheet.

#include "app_directory_scope.h"
#include "ganache_node.h"
#include "json_rpc_post.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "sdk_dapp.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/app_database.h"
#include "core/transaction_priority.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "core_services/xchacha20_file_utils.h"
#include "fake_walletconnect_relay.h"
#include "prefs/preferences.h"
#include "proxies/proxy_globals.h"
#include "securestore/memory_secure_store.h"
#include "walletconnect/sign_client.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/qv_evm.h"
#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/evm_chain_service.h"
#include "web3/wallet_connect/evm_transaction_request.h"
#include "web3/wallet_connect/key_service_impl.h"
#include "web3/wallet_connect/wallet_kit_service.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;

const QString kWalletKey =
    QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kOtherKey =
    QStringLiteral("0x0000000000000000000000000000000000000000000000000000000000000007");
const QString kMainnet = QStringLiteral("eip155:1");
const QString kPolygon = QStringLiteral("eip155:137");
const QString kRecipient = QStringLiteral("0x7e5f4552091a69125d5dfcb7b8c2659029395bdf");

QJsonArray strings(std::initializer_list<const char*> items) {
    QJsonArray out;
    for (const char* item : items)
        out.append(QString::fromLatin1(item));
    return out;
}

QJsonObject json(const QByteArray& text) {
    return QJsonDocument::fromJson(text).object();
}

// The sheet queue as the user would answer it: every sheet is kept; a signing sheet gets `answer`, at once
// or, while `hold` is set, once the test lets it go; other sheets close without an answer.
class RecordingSheets : public BottomSheetService {
public:
    QList<wc_sheet::Sheet> sheets;
    QList<bool> dismissible;
    WCSheetAnswer answer = WCBottomSheetResult::one;
    bool hold = false;

    QCoro::Task<WCSheetAnswer> queueBottomSheet(wc_sheet::Sheet sheet, int,
                                                bool isModalDismissible) override {
        const bool signing = std::holds_alternative<wc_sheet::SigningRequest>(sheet);
        sheets.append(std::move(sheet));
        dismissible.append(isModalDismissible);
        if (!signing)
            co_return std::nullopt;
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return answer;
    }
    void showNext() override {}

    QList<wc_sheet::SigningRequest> signing() const {
        QList<wc_sheet::SigningRequest> out;
        for (const auto& s : sheets)
            if (const auto* request = std::get_if<wc_sheet::SigningRequest>(&s))
                out.append(*request);
        return out;
    }
    QStringList messages() const {
        QStringList out;
        for (const auto& s : sheets)
            if (const auto* message = std::get_if<wc_sheet::Message>(&s))
                out.append(message->message);
        return out;
    }
};

// The wallet's keys, or, while `withoutPrivateKey` holds, its address alone, as a hardware wallet's are.
class SwitchableKeys : public WalletConnectKeyService {
public:
    bool withoutPrivateKey = false;
    QList<ChainKeyModel> getKeys(WalletBase& wallet) override { return strip(m_keys.getKeys(wallet)); }
    QList<ChainKeyModel> getKeysForChain(WalletBase& wallet) override {
        return strip(m_keys.getKeysForChain(wallet));
    }

private:
    QList<ChainKeyModel> strip(QList<ChainKeyModel> models) const {
        if (withoutPrivateKey)
            for (ChainKeyModel& model : models)
                model.privateKey.clear();
        return models;
    }
    KeyServiceImpl m_keys;
};

QString rowValue(const wc_sheet::SigningRequest& sheet, const QString& label) {
    for (const WCMessageRow& row : sheet.rows)
        if (row.label == label)
            return row.value;
    return {};
}

class EvmChainServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The real EVM proxy; a binary that already read another one cannot run these.
        try {
            evmGlobal().registerFactory([] { return std::make_unique<QVEVM>(); });
        } catch (const std::logic_error&) {
        }
    }

    void SetUp() override {
        if (!dynamic_cast<QVEVM*>(evm()))
            GTEST_SKIP()
                << "another EVM proxy is installed in this process; run each test alone (ctest does)";
        serviceRegistry().reset();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.path()));
        initDb();
        endpointsBefore = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = endpointsBefore;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        evmchain::EvmEndpoints::replace(local);

        test::GanacheNode::Options options;
        options.accounts = {{kWalletKey, QStringLiteral("10000000000000000000")},
                            {kOtherKey, QStringLiteral("10000000000000000000")}};
        node = std::make_unique<test::GanacheNode>(options);

        settings = std::shared_ptr<SettingsStore>(harness.load());
        settings->setPriority(WalletType::ethereum, &EVMChainTransactionPriority::medium());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        wallet = makeWallet(QStringLiteral("dapp wallet"), kWalletKey, node->hostPort());
        address = wallet->walletAddresses().address().toLower();
        setCurrent(wallet);

        prefs = qvprefs::Preferences::open(dir.filePath(QStringLiteral("wc_preferences.json")));
        startClient();

        kitPrefs = std::shared_ptr<qvprefs::Preferences>(
            qvprefs::Preferences::open(dir.filePath(QStringLiteral("kit_preferences.json"))));
        serviceRegistry().registerSingleton<AppStore>(appStore);
        serviceRegistry().registerSingleton<BottomSheetService>(sheets);
        serviceRegistry().registerSingleton<WalletConnectKeyService>(keys);
        serviceRegistry().registerSingleton<WalletKitServiceBase>(
            std::make_shared<WalletKitServiceBase>(sheets, keys, appStore, kitPrefs, kitSecure));

        dapp = std::make_unique<qvwc::test::SdkDapp>(QStringLiteral("sign_client_dapp.cjs"));
        ASSERT_TRUE(dapp->ask({{QStringLiteral("op"), QStringLiteral("start")},
                               {QStringLiteral("relayUrl"), relay.url().toString()}})
                        .value(QStringLiteral("ok"))
                        .toBool());
        topic = connect();
        ASSERT_FALSE(topic.isEmpty());
    }
    void TearDown() override {
        if (!dynamic_cast<QVEVM*>(evm()))
            return;
        dapp.reset();
        serviceRegistry().reset();
        stopClient();
        for (auto& w : wallets)
            runTask(w->close(false));
        wallets.clear();
        appStore.reset();
        evmchain::EvmEndpoints::replace(endpointsBefore);
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    // Our client, with the accounts and chain services the wallet kit gives it; it restores what the
    // preferences and the secure store keep.
    void startClient() {
        qvwc::RelayClientSettings relaySettings;
        relaySettings.relayUrl = relay.url();
        relayClient = std::make_unique<qvwc::RelayClient>(runTask(qvwc::loadOrCreateRelayIdentity(secure)),
                                                          relaySettings);
        pairing = std::make_unique<qvwc::PairingClient>(*relayClient);
        client = std::make_unique<qvwc::SignClient>(
            *relayClient, *pairing, secure, *prefs,
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Test wallet")},
                        {QStringLiteral("description"), QStringLiteral("The wallet of the tests")},
                        {QStringLiteral("url"), QStringLiteral("https://wallet.test")},
                        {QStringLiteral("icons"), QJsonArray{}}});
        QObject::connect(pairing.get(), &qvwc::PairingClient::sessionProposed,
                         [this](const qvwc::SessionProposal& proposal) { proposals.append(proposal); });
        for (const QString& chain : {kMainnet, kPolygon})
            client->registerAccount(chain, address);
        services = {EvmChainServiceImpl::create(appStore, sheets, EVMChainId::ethereum, client.get(), keys),
                    EvmChainServiceImpl::create(appStore, sheets, EVMChainId::polygon, client.get(), keys)};
        relayClient->start();
        ASSERT_TRUE(waitUntil([this] { return relayClient->isOnline(); }));
        runTask(client->restore());
    }
    void stopClient() {
        services.clear();
        client.reset();
        pairing.reset();
        relayClient.reset();
    }

    // Connected to `nodeAddress` when one is given.
    std::shared_ptr<evmchain::EVMChainWallet> makeWallet(const QString& name, const QString& key,
                                                         std::optional<QString> nodeAddress) {
        const WalletType type = WalletType::ethereum;
        auto info = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        auto w = std::make_shared<evmchain::EVMChainWallet>(
            info, evmchain::EVMChainWallet::Keys{std::nullopt, key, std::nullopt}, QStringLiteral("pw"),
            encryptionFileUtilsFor(false), 1);
        runTask(w->init());
        if (nodeAddress) {
            Node::Params params;
            params.uri = *nodeAddress;
            params.type = type;
            params.useSSL = false;
            runTask(w->connectToNode(std::make_shared<Node>(params)));
        }
        wallets.push_back(w);
        return w;
    }
    void setCurrent(std::shared_ptr<WalletBase> w) {
        reactive::runInAction([&] { appStore->wallet.set(std::move(w)); });
    }

    // The dapp's session, proposed for mainnet with polygon optional and approved as the wallet offers it.
    QString connect() {
        const QJsonArray methods =
            strings({"personal_sign", "eth_sendTransaction", "eth_sign", "eth_signTransaction",
                     "eth_signTypedData", "eth_signTypedData_v4"});
        const QJsonArray events = strings({"accountsChanged", "chainChanged"});
        auto eip155 = [&](const QString& chain) {
            return QJsonObject{
                {QStringLiteral("eip155"), QJsonObject{{QStringLiteral("chains"), QJsonArray{chain}},
                                                       {QStringLiteral("methods"), methods},
                                                       {QStringLiteral("events"), events}}}};
        };
        const QJsonObject connected = dapp->ask({{QStringLiteral("op"), QStringLiteral("connect")},
                                                 {QStringLiteral("requiredNamespaces"), eip155(kMainnet)},
                                                 {QStringLiteral("optionalNamespaces"), eip155(kPolygon)}});
        const qvwc::PairingUri link =
            runTask(client->pair(connected.value(QStringLiteral("uri")).toString()));
        if (!waitUntil([&] { return !proposals.isEmpty(); }))
            return {};
        const qvwc::SessionProposal proposal = proposals.takeFirst();
        const QString settled = runTask(client->approve(proposal, client->approvableNamespaces(proposal)));
        const QJsonObject approval = dapp->ask({{QStringLiteral("op"), QStringLiteral("awaitApproval")},
                                                {QStringLiteral("pairingTopic"), link.topic}});
        EXPECT_FALSE(approval.contains(QStringLiteral("error")));
        return settled;
    }

    // A request of the dapp sent; its key for the answer.
    int send(const QString& method, const QJsonArray& params, const QString& chain = kMainnet) {
        const QJsonObject sent = dapp->ask({{QStringLiteral("op"), QStringLiteral("request")},
                                            {QStringLiteral("topic"), topic},
                                            {QStringLiteral("chainId"), chain},
                                            {QStringLiteral("method"), method},
                                            {QStringLiteral("params"), params}});
        EXPECT_FALSE(sent.contains(QStringLiteral("error"))) << QJsonDocument(sent).toJson().constData();
        return sent.value(QStringLiteral("key")).toInt();
    }
    // {"result": …} or {"error": {"code", "message"}}.
    QJsonObject answerOf(int key) {
        return dapp->ask(
            {{QStringLiteral("op"), QStringLiteral("awaitAnswer")}, {QStringLiteral("key"), key}});
    }
    QJsonObject ask(const QString& method, const QJsonArray& params, const QString& chain = kMainnet) {
        return answerOf(send(method, params, chain));
    }
    QJsonObject verify(const QJsonObject& what) {
        QJsonObject request = what;
        request.insert(QStringLiteral("op"), QStringLiteral("verify"));
        return dapp->ask(request);
    }
    QJsonObject transfer(const char* extra) const {
        QJsonObject tx = json(extra);
        tx.insert(QStringLiteral("from"), address);
        tx.insert(QStringLiteral("to"), kRecipient);
        return tx;
    }
    BigInt nonceOf(const QString& account) {
        return evmchain::parseQuantity(
            node->rpc(QStringLiteral("eth_getTransactionCount"), {account, QStringLiteral("latest")}));
    }

    QTemporaryDir dir;
    evmchain::EvmEndpoints endpointsBefore;
    std::unique_ptr<test::GanacheNode> node;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::vector<std::shared_ptr<evmchain::EVMChainWallet>> wallets;
    std::shared_ptr<evmchain::EVMChainWallet> wallet;
    QString address;

    qvwc::test::FakeWalletConnectRelay relay;
    qvsecure::MemorySecureStore secure;
    qvsecure::MemorySecureStore kitSecure;
    std::unique_ptr<qvprefs::Preferences> prefs;
    std::shared_ptr<qvprefs::Preferences> kitPrefs;
    std::unique_ptr<qvwc::RelayClient> relayClient;
    std::unique_ptr<qvwc::PairingClient> pairing;
    std::unique_ptr<qvwc::SignClient> client;
    QList<qvwc::SessionProposal> proposals;
    std::shared_ptr<RecordingSheets> sheets = std::make_shared<RecordingSheets>();
    std::shared_ptr<SwitchableKeys> keys = std::make_shared<SwitchableKeys>();
    std::vector<std::shared_ptr<EvmChainServiceImpl>> services;
    std::unique_ptr<qvwc::test::SdkDapp> dapp;
    QString topic;
};

const char* const kTypedData = R"({"types":{"EIP712Domain":[{"name":"name","type":"string"},
{"name":"version","type":"string"},{"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],
"Person":[{"name":"name","type":"string"},{"name":"wallet","type":"address"}],
"Mail":[{"name":"from","type":"Person"},{"name":"to","type":"Person"},{"name":"contents","type":"string"}]},
"primaryType":"Mail","domain":{"name":"Ether Mail","version":"1","chainId":1,
"verifyingContract":"0xcccccccccccccccccccccccccccccccccccccccc"},
"message":{"from":{"name":"Cow","wallet":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"},
"to":{"name":"Bob","wallet":"0xbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},"contents":"Hello, Bob!"}})";

} // namespace

// A hex message is shown as its text and signed under the personal-message prefix; typed data is
// summarised on the sheet and signed by the EIP-712 rules; ethers recovers the wallet's address from both.
TEST_F(EvmChainServiceTest, SignsMessagesAndTypedDataThatEthersRecovers) {
    const QString typedData =
        QString::fromUtf8(QJsonDocument(json(kTypedData)).toJson(QJsonDocument::Compact));
    const struct {
        const char* what;
        QString method;
        QJsonArray params;
        QString shownStart; // the sheet's message begins with it
        QJsonObject oracle; // what ethers verifies the signature against
    } cases[] = {
        {"personal_sign of hex",
         QStringLiteral("personal_sign"),
         {QStringLiteral("0x48656c6c6f"), address},
         QStringLiteral("Hello"),
         {{QStringLiteral("message"), QStringLiteral("Hello")}}},
        {"eth_sign, message after the account",
         QStringLiteral("eth_sign"),
         {address, QStringLiteral("plain text")},
         QStringLiteral("plain text"),
         {{QStringLiteral("message"), QStringLiteral("plain text")}}},
        {"eth_signTypedData_v4",
         QStringLiteral("eth_signTypedData_v4"),
         {address, typedData},
         QStringLiteral("Domain Name: Ether Mail\nVersion: 1\nChain ID: 1\n"),
         {{QStringLiteral("typedData"), typedData}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = sheets->signing().size();
        const QJsonObject answer = ask(c.method, c.params);
        ASSERT_TRUE(answer.contains(QStringLiteral("result"))) << QJsonDocument(answer).toJson().constData();
        ASSERT_EQ(sheets->signing().size(), before + 1);
        const wc_sheet::SigningRequest sheet = sheets->signing().last();
        EXPECT_TRUE(sheet.message.startsWith(c.shownStart)) << sheet.message.toStdString();
        EXPECT_EQ(sheet.method, c.method);
        EXPECT_EQ(rowValue(sheet, QStringLiteral("Chain ID")), kMainnet);
        EXPECT_EQ(sheet.address.toLower(), address);
        QJsonObject oracle = c.oracle;
        oracle.insert(QStringLiteral("signature"), answer.value(QStringLiteral("result")));
        EXPECT_EQ(verify(oracle).value(QStringLiteral("address")).toString(), address);
    }
    EXPECT_TRUE(sheets->signing().last().message.contains(QStringLiteral("From: Cow (0xcd2a")));
    EXPECT_TRUE(sheets->messages().isEmpty());
}

// Two personal_sign requests wait at once, and our client is made again: it hands both kept requests to
// the handlers one after the other, and each is answered with the signature of its own message.
TEST_F(EvmChainServiceTest, ServesEachPendingRequestByItsOwnId) {
    sheets->hold = true;
    const int first = send(QStringLiteral("personal_sign"), {QStringLiteral("0x48656c6c6f"), address});
    const int second = send(QStringLiteral("personal_sign"), {QStringLiteral("World"), address});
    ASSERT_TRUE(waitUntil([&] { return sheets->signing().size() == 2; }));
    // The first handlers wait for the user while their client goes; they answer nothing.
    stopClient();
    startClient();
    ASSERT_TRUE(waitUntil([&] { return sheets->signing().size() == 4; }));
    QStringList shown;
    for (const auto& sheet : sheets->signing().mid(2))
        shown << sheet.message;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Hello"), QStringLiteral("World")}));
    sheets->hold = false;
    const struct {
        int key;
        const char* message;
    } asked[] = {{first, "Hello"}, {second, "World"}};
    for (const auto& a : asked) {
        SCOPED_TRACE(a.message);
        const QJsonObject answer = answerOf(a.key);
        ASSERT_TRUE(answer.contains(QStringLiteral("result")));
        EXPECT_EQ(verify({{QStringLiteral("message"), QString::fromLatin1(a.message)},
                          {QStringLiteral("signature"), answer.value(QStringLiteral("result"))}})
                      .value(QStringLiteral("address"))
                      .toString(),
                  address);
    }
}

// A rejection on the sheet is answered with the method's code.
TEST_F(EvmChainServiceTest, AnswersARejectionWithTheMethodsCode) {
    sheets->answer = WCBottomSheetResult::reject;
    const struct {
        QString method;
        QJsonArray params;
        int code;
        QString message;
    } cases[] = {
        {QStringLiteral("personal_sign"),
         {QStringLiteral("Hello"), address},
         5000,
         QStringLiteral("User rejected.")},
        {QStringLiteral("eth_signTypedData"),
         {address, QString::fromUtf8(QJsonDocument(json(kTypedData)).toJson(QJsonDocument::Compact))},
         5000,
         QStringLiteral("User rejected.")},
        {QStringLiteral("eth_signTypedData_v4"),
         {address, QString::fromUtf8(QJsonDocument(json(kTypedData)).toJson(QJsonDocument::Compact))},
         5002,
         QStringLiteral("User rejected method")},
        {QStringLiteral("eth_sendTransaction"),
         {transfer(R"({"gas":"0x5208"})")},
         5002,
         QStringLiteral("User rejected method")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        const QJsonObject error = ask(c.method, c.params).value(QStringLiteral("error")).toObject();
        EXPECT_EQ(error.value(QStringLiteral("code")).toInt(), c.code);
        EXPECT_EQ(error.value(QStringLiteral("message")).toString(), c.message);
    }
    EXPECT_EQ(sheets->signing().size(), 4);
    EXPECT_EQ(nonceOf(address), 0);
}

// Requests that are answered before any signing sheet: another wallet's session or account (4100, with the
// message sheet), a request for another chain than the wallet's selected one (4901), and malformed ones.
TEST_F(EvmChainServiceTest, AnswersBeforeAnySheet) {
    const auto other = makeWallet(QStringLiteral("other wallet"), kOtherKey, node->hostPort());
    const QString otherAddress = other->walletAddresses().address();
    const QString differentWallet = QStringLiteral(
        "This request was made for a different wallet. Open the wallet connected to this app and try again.");
    const struct {
        const char* what;
        bool otherWalletCurrent;
        QString method;
        QJsonArray params;
        QString chain;
        int code;
        std::optional<QString> message;      // the dapp's error message, when fixed
        std::optional<QString> sheetMessage; // the message sheet, when one shows
        bool withoutPrivateKey = false;
    } cases[] = {
        {"another wallet's session",
         true,
         QStringLiteral("personal_sign"),
         {QStringLiteral("Hello"), otherAddress},
         kMainnet,
         4100,
         QStringLiteral("The requested account has not been authorized by the user."),
         differentWallet},
        {"another account",
         false,
         QStringLiteral("personal_sign"),
         {QStringLiteral("Hello"), otherAddress},
         kMainnet,
         4100,
         QStringLiteral("The requested account has not been authorized by the user."),
         differentWallet},
        {"another wallet's transaction",
         true,
         QStringLiteral("eth_sendTransaction"),
         {transfer(R"({"gas":"0x5208"})")},
         kMainnet,
         4100,
         std::nullopt,
         differentWallet},
        {"a transaction for polygon while on mainnet",
         false,
         QStringLiteral("eth_sendTransaction"),
         {transfer(R"({"gas":"0x5208"})")},
         kPolygon,
         4901,
         QStringLiteral("The wallet is not connected to the requested chain"),
         std::nullopt},
        {"a message for a wallet without a private key",
         false,
         QStringLiteral("personal_sign"),
         {QStringLiteral("Hello"), address},
         kMainnet,
         11002,
         QStringLiteral("Malformed request parameters."),
         std::nullopt,
         true},
        {"a transaction for a wallet without a private key",
         false,
         QStringLiteral("eth_sendTransaction"),
         {transfer(R"({"gas":"0x5208"})")},
         kMainnet,
         11002,
         QStringLiteral("Malformed request parameters."),
         std::nullopt,
         true},
        {"eth_sign without a message",
         false,
         QStringLiteral("eth_sign"),
         {address},
         kMainnet,
         11002,
         QStringLiteral("Malformed request parameters."),
         std::nullopt},
        {"eth_signTransaction without a transaction",
         false,
         QStringLiteral("eth_signTransaction"),
         {},
         kMainnet,
         11002,
         QStringLiteral("Malformed request parameters."),
         std::nullopt},
        {"a recipient that is no address",
         false,
         QStringLiteral("eth_sendTransaction"),
         {QJsonObject{{QStringLiteral("from"), address}, {QStringLiteral("to"), QStringLiteral("nowhere")}}},
         kMainnet,
         -32602,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setCurrent(c.otherWalletCurrent ? std::shared_ptr<WalletBase>(other)
                                        : std::shared_ptr<WalletBase>(wallet));
        keys->withoutPrivateKey = c.withoutPrivateKey;
        const qsizetype messagesBefore = sheets->messages().size();
        const QJsonObject error = ask(c.method, c.params, c.chain).value(QStringLiteral("error")).toObject();
        EXPECT_EQ(error.value(QStringLiteral("code")).toInt(), c.code)
            << QJsonDocument(error).toJson().constData();
        if (c.message)
            EXPECT_EQ(error.value(QStringLiteral("message")).toString(), *c.message);
        else
            EXPECT_FALSE(error.value(QStringLiteral("message")).toString().isEmpty());
        if (c.sheetMessage) {
            ASSERT_TRUE(waitUntil([&] { return sheets->messages().size() == messagesBefore + 1; }));
            EXPECT_EQ(sheets->messages().last(), *c.sheetMessage);
        }
        if (c.code == 4901) {
            ASSERT_TRUE(waitUntil([&] { return sheets->messages().size() == messagesBefore + 1; }));
            EXPECT_TRUE(sheets->messages().last().contains(QStringLiteral("Polygon")))
                << sheets->messages().last().toStdString();
            EXPECT_TRUE(sheets->messages().last().contains(kPolygon));
        }
    }
    EXPECT_TRUE(sheets->signing().isEmpty());
    EXPECT_EQ(nonceOf(address), 0);
}

// A node that refuses the gas estimate (a call that reverts): the dapp gets the node's own code and
// message, and no sheet shows.
TEST_F(EvmChainServiceTest, PassesTheNodesEstimateErrorOn) {
    const QString reverting = QStringLiteral("0x00000000000000000000000000000000000000aa");
    node->rpc(QStringLiteral("evm_setAccountCode"), {reverting, QStringLiteral("0x60006000fd")});
    QJsonObject tx = transfer(R"({"gasPrice":"0x3b9aca00"})");
    tx.insert(QStringLiteral("to"), reverting);
    QNetworkAccessManager network;
    const QJsonObject estimate{{QStringLiteral("from"), address},
                               {QStringLiteral("to"), reverting},
                               {QStringLiteral("value"), QStringLiteral("0x0")},
                               {QStringLiteral("gasPrice"), QStringLiteral("0x3b9aca00")}};
    const QJsonObject nodeError =
        test::postJsonRpc(network, QUrl(QStringLiteral("http://") + node->hostPort()), 1,
                          QStringLiteral("eth_estimateGas"), {estimate}, "ganache")
            .value(QStringLiteral("error"))
            .toObject();
    ASSERT_FALSE(nodeError.isEmpty());

    const QJsonObject error =
        ask(QStringLiteral("eth_sendTransaction"), {tx}).value(QStringLiteral("error")).toObject();
    EXPECT_EQ(error.value(QStringLiteral("code")).toInt(), nodeError.value(QStringLiteral("code")).toInt());
    EXPECT_EQ(error.value(QStringLiteral("message")).toString(),
              nodeError.value(QStringLiteral("message")).toString());
    EXPECT_TRUE(sheets->signing().isEmpty());
    EXPECT_TRUE(sheets->messages().isEmpty());
}

// The node is the current wallet's at each request, not the one current when the services were made: a
// wallet whose node cannot be reached fails before the sheet with no node error, which the handler
// answers with -32602 and the failure's text; no sheet shows.
TEST_F(EvmChainServiceTest, AnswersAFailureBeforeTheSheetWithItsText) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString deadNode = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    setCurrent(makeWallet(QStringLiteral("unreachable wallet"), kWalletKey, deadNode));

    const QJsonObject error = ask(QStringLiteral("eth_sendTransaction"), {transfer("{}")})
                                  .value(QStringLiteral("error"))
                                  .toObject();
    EXPECT_EQ(error.value(QStringLiteral("code")).toInt(), -32602);
    EXPECT_FALSE(error.value(QStringLiteral("message")).toString().isEmpty());
    EXPECT_TRUE(sheets->signing().isEmpty());
}

// An EIP-1559 transaction with fees below the wallet's quote: eth_signTransaction answers the signed type 2
// transaction without sending it; eth_sendTransaction has it mined with the merged fees and answers its
// hash. The sheet shows the summary and the maximum network fee.
TEST_F(EvmChainServiceTest, SignsAndSendsATransactionWithTheMergedFees) {
    const QJsonObject tx = transfer(R"({"value":"0x2386f26fc10000","gas":"0x5208","maxFeePerGas":"0x1",
                                        "maxPriorityFeePerGas":"0x1"})");
    const std::optional<EvmWalletConnectFeeQuote> quote =
        runTask(evm()->getWCBufferedFeeQuote(*wallet, EVMChainTransactionPriority::medium()));
    ASSERT_TRUE(quote);
    EvmWalletConnectTransaction asked;
    asked.from = address;
    asked.to = kRecipient;
    asked.maxFeePerGas = 1;
    asked.maxPriorityFeePerGas = 1;
    const EvmWalletConnectTransaction merged = mergeWCBufferedFees(asked, *quote);

    const QJsonObject signedAnswer = ask(QStringLiteral("eth_signTransaction"), {tx});
    const QString raw = signedAnswer.value(QStringLiteral("result")).toString();
    ASSERT_TRUE(raw.startsWith(QStringLiteral("0x02"))) << QJsonDocument(signedAnswer).toJson().constData();
    const QJsonObject read = verify({{QStringLiteral("raw"), raw}});
    EXPECT_EQ(read.value(QStringLiteral("type")).toInt(), 2);
    EXPECT_EQ(read.value(QStringLiteral("from")).toString(), address);
    EXPECT_EQ(read.value(QStringLiteral("to")).toString(), kRecipient);
    EXPECT_EQ(read.value(QStringLiteral("chainId")).toString(), QStringLiteral("1"));
    EXPECT_EQ(read.value(QStringLiteral("nonce")).toInt(), 0);
    EXPECT_EQ(read.value(QStringLiteral("gasLimit")).toString(), QStringLiteral("21000"));
    EXPECT_EQ(read.value(QStringLiteral("value")).toString(), QStringLiteral("10000000000000000"));
    EXPECT_EQ(read.value(QStringLiteral("maxFeePerGas")).toString().toStdString(),
              merged.maxFeePerGas->str());
    EXPECT_EQ(read.value(QStringLiteral("maxPriorityFeePerGas")).toString().toStdString(),
              merged.maxPriorityFeePerGas->str());
    EXPECT_EQ(nonceOf(address), 0);

    const QJsonObject sent = ask(QStringLiteral("eth_sendTransaction"), {tx});
    const QString hash = sent.value(QStringLiteral("result")).toString();
    ASSERT_FALSE(hash.isEmpty()) << QJsonDocument(sent).toJson().constData();
    EXPECT_EQ(node->receipt(hash).value(QStringLiteral("status")).toString(), QStringLiteral("0x1"));
    const QJsonObject mined = node->rpc(QStringLiteral("eth_getTransactionByHash"), {hash}).toObject();
    EXPECT_EQ(mined.value(QStringLiteral("from")).toString(), address);
    EXPECT_EQ(evmchain::parseQuantity(mined.value(QStringLiteral("maxFeePerGas"))), *merged.maxFeePerGas);
    EXPECT_EQ(evmchain::parseQuantity(mined.value(QStringLiteral("maxPriorityFeePerGas"))),
              *merged.maxPriorityFeePerGas);
    EXPECT_EQ(nonceOf(address), 1);

    ASSERT_EQ(sheets->signing().size(), 2);
    for (const auto& sheet : sheets->signing()) {
        EXPECT_EQ(sheet.message, QStringLiteral("Value: 0.010000000 ETH\nFrom: ") + address +
                                     QStringLiteral("\nTo: ") + kRecipient);
        EvmWalletConnectTransaction limited = merged;
        limited.maxGas = 21000;
        EXPECT_EQ(rowValue(sheet, QStringLiteral("Max network fee")),
                  buildFeeRow(limited, QStringLiteral("ETH"), std::nullopt)->text);
    }
}

} // namespace qv
