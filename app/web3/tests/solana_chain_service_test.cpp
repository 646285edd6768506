// The Solana request handler end to end: a dapp on the npm SDK's own SignClient (sign_client_dapp.cjs)
// sends its requests over the loopback relay to our client, the handlers ask a recording sheet queue and
// answer; the signatures are judged by @solana/web3.js (tests/oracles/solana_wc_verify.mjs) and signed
// batches sent to the local Solana node.

#include "web3/wallet_connect/solana_chain_service.h"

#include "app_core/app_store.h"
#include "core_services/service_registry.h"
#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/methods_utils.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"
#include "web3/wallet_connect/wallet_kit_service.h"

#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"

#include "qvcommon/encoding.h"

#include "child_process.h"
#include "fake_walletconnect_relay.h"
#include "prefs/preferences.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "sdk_dapp.h"
#include "securestore/memory_secure_store.h"
#include "settings_test_support.h"
#include "solana_svm_node.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace sc = solanachain;
using qvcommon::Bytes;
using qvwc::test::FakeWalletConnectRelay;
using qvwc::test::SdkDapp;
using test::runTask;
using test::waitUntil;

const QString kSeedHex = QStringLiteral("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const QString kOtherSeedHex =
    QStringLiteral("0909090909090909090909090909090909090909090909090909090909090909");
const QString kDifferentWallet = QStringLiteral(
    "This request was made for a different wallet. Open the wallet connected to this app and try again.");

QString text(const std::string& s) {
    return QString::fromStdString(s);
}
QString b64(const Bytes& bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
            .toBase64());
}
QString b58(const QByteArray& bytes) {
    return text(qvcommon::base58Encode(Bytes(bytes.begin(), bytes.end())));
}
QJsonObject obj(std::initializer_list<std::pair<QString, QJsonValue>> members) {
    QJsonObject o;
    for (const auto& [key, value] : members)
        o.insert(key, value);
    return o;
}

struct Party {
    explicit Party(Bytes secret_) : secret(std::move(secret_)), key(sc::publicKeyOf(secret)) {}
    QString address() const { return text(sc::encodeAddress(key)); }
    Bytes secret;
    Bytes key;
};
const Party& wallet() {
    static const Party party(qvcommon::fromHex(kSeedHex.toStdString()));
    return party;
}
const Party& other() {
    static const Party party(qvcommon::fromHex(kOtherSeedHex.toStdString()));
    return party;
}
const Party& destination(std::uint8_t n = 5) {
    static std::map<std::uint8_t, Party> parties;
    return parties.try_emplace(n, Bytes(32, n)).first->second;
}
const Bytes kBlockhash(32, 0x42);

Bytes transfer(const Party& payer, const Party& to, sc::MessageVersion version,
               const Bytes& blockhash = kBlockhash, std::uint64_t lamports = 1000) {
    const sc::Instruction instruction = sc::systemTransfer(payer.key, to.key, lamports);
    const sc::Message message = sc::compileMessage(payer.key, std::span(&instruction, 1), blockhash, version);
    return sc::serializeTransaction(
        {std::vector<Bytes>(message.header.numRequiredSignatures, Bytes(64, 0)), message});
}

// The wallet pays into an account the token program derives for it, off the curve, and writes to it.
QJsonObject instructionsToDerivedAccount() {
    const Bytes derived =
        sc::associatedTokenAddress(wallet().key, destination().key, sc::programKey(sc::kTokenProgram));
    sc::Instruction instruction = sc::systemTransfer(wallet().key, derived, 1000);
    instruction.accounts.push_back({derived, false, true});
    QJsonArray data;
    for (std::uint8_t byte : instruction.data)
        data.append(byte);
    QJsonArray keys;
    for (const sc::AccountMeta& account : instruction.accounts)
        keys.append(obj({{"pubkey", text(sc::encodeAddress(account.publicKey))},
                         {"isSigner", account.isSigner},
                         {"isWritable", account.isWritable}}));
    return obj(
        {{"feePayer", wallet().address()},
         {"recentBlockhash", text(qvcommon::base58Encode(kBlockhash))},
         {"instructions", QJsonArray{obj({{"programId", text(sc::encodeAddress(instruction.programId))},
                                          {"data", data},
                                          {"keys", keys}})}}});
}

// The oracle's answers to the cases, in order ("ok" for a valid signature).
std::vector<QString> judge(const QJsonArray& cases) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        ADD_FAILURE() << "node is not installed (scripts/install-deps)";
        return {};
    }
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(test::childEnvironment(home.path()));
    process.setWorkingDirectory(QStringLiteral(QV_TESTS_DIR));
    process.start(node, {QStringLiteral(QV_TESTS_DIR "/oracles/solana_wc_verify.mjs")});
    process.write(QJsonDocument(cases).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "the web3.js oracle failed (npm ci in tests/?): "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    std::vector<QString> answers;
    for (const QJsonValue& answer : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
        answers.push_back(answer.toString());
    return answers;
}
void expectAllValid(const QJsonArray& cases, const std::vector<std::string>& names) {
    const std::vector<QString> answers = judge(cases);
    ASSERT_EQ(answers.size(), names.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], QStringLiteral("ok")) << names[i];
}

// The sheet queue as the handlers see it, recording every sheet. A signing sheet is answered at once with
// `signingAnswer`, or, while `hold` is set, when release() is called for it; any other sheet closes at once
// without an answer.
class RecordingSheets : public BottomSheetService {
public:
    struct Gate {
        std::coroutine_handle<> waiter;
        std::optional<WCSheetAnswer> answer;
    };
    struct Shown {
        wc_sheet::Sheet sheet;
        int closeAfter = 0;
        bool dismissible = false;
        std::shared_ptr<Gate> gate;
    };

    QCoro::Task<WCSheetAnswer> queueBottomSheet(wc_sheet::Sheet sheet, int closeAfter,
                                                bool isModalDismissible) override {
        auto gate = std::make_shared<Gate>();
        const bool signing = std::holds_alternative<wc_sheet::SigningRequest>(sheet);
        shown.push_back(Shown{std::move(sheet), closeAfter, isModalDismissible, gate});
        if (!signing)
            co_return std::nullopt;
        if (!hold) {
            const WCSheetAnswer now = signingAnswer;
            co_return now;
        }
        const WCSheetAnswer answer = co_await Wait{gate.get()};
        co_return answer;
    }
    void showNext() override {}

    // Answers the held signing sheet, from the event loop.
    void release(const wc_sheet::SigningRequest* request, WCSheetAnswer answer) {
        for (Shown& s : shown)
            if (std::get_if<wc_sheet::SigningRequest>(&s.sheet) == request) {
                s.gate->answer = answer;
                if (const std::coroutine_handle<> waiter = s.gate->waiter)
                    QTimer::singleShot(0, [waiter] { waiter.resume(); });
            }
    }

    template <class T> std::vector<const T*> sheets() const {
        std::vector<const T*> out;
        for (const Shown& s : shown)
            if (const T* sheet = std::get_if<T>(&s.sheet))
                out.push_back(sheet);
        return out;
    }

    const Shown& entryOf(const void* sheet) const {
        for (const Shown& s : shown)
            if (std::visit([](const auto& held) -> const void* { return &held; }, s.sheet) == sheet)
                return s;
        throw std::logic_error("no such sheet");
    }

    std::deque<Shown> shown; // sheets stay where they are as more come
    WCSheetAnswer signingAnswer = WCBottomSheetResult::one;
    bool hold = false;

private:
    struct Wait {
        Gate* gate;
        bool await_ready() const noexcept { return gate->answer.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiter = h; }
        WCSheetAnswer await_resume() const noexcept { return *gate->answer; }
    };
};

// The current wallet's account as the key service gives it.
class FixedKeys : public WalletConnectKeyService {
public:
    QList<ChainKeyModel> getKeys(WalletBase&) override { return keys; }
    QList<ChainKeyModel> getKeysForChain(WalletBase&) override { return keys; }
    QList<ChainKeyModel> keys;
};

ChainKeyModel keyOf(const QString& seedHex, const Party& party) {
    return {{SolanaChainIdX::chain(SolanaChainId::mainnet), SolanaChainIdX::chain(SolanaChainId::devnet)},
            seedHex,
            party.address()};
}

QJsonArray methods() {
    return QJsonArray{QStringLiteral("solana_signMessage"), QStringLiteral("solana_signTransaction"),
                      QStringLiteral("solana_signAllTransactions")};
}

class SolanaChainServiceTest : public testing::Test {
protected:
    const QString mainnet = SolanaChainIdX::chain(SolanaChainId::mainnet);
    const QString devnet = SolanaChainIdX::chain(SolanaChainId::devnet);

    void SetUp() override {
        serviceRegistry().reset();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        currentWallet = std::make_shared<test::StubWallet>(
            test::walletInfoFor(QStringLiteral("Main"), WalletType::solana), nullptr, WalletType::solana,
            std::nullopt);
        reactive::runInAction([&] { appStore->wallet.set(currentWallet); });
        keys->keys = {keyOf(kSeedHex, wallet())};
        serviceRegistry().registerSingleton<AppStore>(appStore);
        serviceRegistry().registerSingleton<BottomSheetService>(sheets);
        serviceRegistry().registerSingleton<WalletConnectKeyService>(keys);
        // The signing sheet asks the registry's service for the dapp; its own client is never made here.
        kitPrefs = qvprefs::Preferences::open(dir.filePath(QStringLiteral("kit_preferences.json")));
        serviceRegistry().registerSingleton<WalletKitServiceBase>(
            std::make_shared<WalletKitServiceBase>(sheets, keys, appStore, kitPrefs, kitSecure));

        prefs = qvprefs::Preferences::open(dir.filePath(QStringLiteral("preferences.json")));
        startWallet();

        ASSERT_TRUE(dapp.ask({{QStringLiteral("op"), QStringLiteral("start")},
                              {QStringLiteral("relayUrl"), relay.url().toString()}})
                        .value(QStringLiteral("ok"))
                        .toBool());
        const QJsonObject solana =
            obj({{"chains", QJsonArray{mainnet, devnet}}, {"methods", methods()}, {"events", QJsonArray{}}});
        const QJsonObject connected =
            dapp.ask({{QStringLiteral("op"), QStringLiteral("connect")},
                      {QStringLiteral("requiredNamespaces"), obj({{"solana", solana}})}});
        const qvwc::PairingUri link =
            runTask(client->pair(connected.value(QStringLiteral("uri")).toString()));
        ASSERT_TRUE(waitUntil([&] { return !proposals.isEmpty(); }));
        QJsonObject approved = solana;
        approved.insert(QStringLiteral("accounts"),
                        QJsonArray{mainnet + u':' + wallet().address(), devnet + u':' + wallet().address()});
        topic = runTask(client->approve(proposals.first(), obj({{"solana", approved}})));
        const QJsonObject approval = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitApproval")},
                                               {QStringLiteral("pairingTopic"), link.topic}});
        ASSERT_FALSE(approval.contains(QStringLiteral("error")))
            << QJsonDocument(approval).toJson().constData();
        ASSERT_TRUE(
            waitUntil([&] { return client->session(topic) && client->session(topic)->acknowledged; }));
    }

    void TearDown() override {
        reactive::runInAction([&] { appStore->wallet.set(nullptr); });
        serviceRegistry().reset();
    }

    // Our client over the kept stores, with the chain services of mainnet and devnet, started and restored.
    void startWallet() {
        qvwc::RelayClientSettings relaySettings;
        relaySettings.relayUrl = relay.url();
        relayClient = std::make_unique<qvwc::RelayClient>(runTask(qvwc::loadOrCreateRelayIdentity(secure)),
                                                          relaySettings);
        pairing = std::make_unique<qvwc::PairingClient>(*relayClient);
        client = std::make_unique<qvwc::SignClient>(
            *relayClient, *pairing, secure, *prefs,
            obj({{"name", "Test wallet"}, {"url", "https://wallet.test"}, {"icons", QJsonArray{}}}));
        QObject::connect(pairing.get(), &qvwc::PairingClient::sessionProposed,
                         [this](const qvwc::SessionProposal& proposal) { proposals.append(proposal); });
        for (const SolanaChainId chain : {SolanaChainId::mainnet, SolanaChainId::devnet})
            services.push_back(SolanaChainService::create(appStore, sheets, chain, client.get(), keys));
        relayClient->start();
        ASSERT_TRUE(waitUntil([this] { return relayClient->isOnline(); }));
        runTask(client->restore());
    }
    void stopWallet() {
        services.clear();
        client.reset();
        pairing.reset();
        relayClient.reset();
    }

    // The dapp's request sent; the dapp's key for its answer.
    int request(const QString& chain, const QString& method, const QJsonValue& params) {
        const QJsonObject sent = dapp.ask({{QStringLiteral("op"), QStringLiteral("request")},
                                           {QStringLiteral("topic"), topic},
                                           {QStringLiteral("chainId"), chain},
                                           {QStringLiteral("method"), method},
                                           {QStringLiteral("params"), params}});
        EXPECT_FALSE(sent.contains(QStringLiteral("error"))) << QJsonDocument(sent).toJson().constData();
        return sent.value(QStringLiteral("key")).toInt();
    }
    // The dapp's answer: {result} or {error: {code, message}}.
    QJsonObject answer(int key) {
        return dapp.ask(
            {{QStringLiteral("op"), QStringLiteral("awaitAnswer")}, {QStringLiteral("key"), key}});
    }
    std::size_t goBacks() const { return sheets->sheets<wc_sheet::GoBack>().size(); }

    QTemporaryDir dir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<test::StubWallet> currentWallet;
    std::shared_ptr<RecordingSheets> sheets = std::make_shared<RecordingSheets>();
    std::shared_ptr<FixedKeys> keys = std::make_shared<FixedKeys>();
    FakeWalletConnectRelay relay;
    qvsecure::MemorySecureStore secure;
    std::unique_ptr<qvprefs::Preferences> prefs;
    std::shared_ptr<qvprefs::Preferences> kitPrefs;
    qvsecure::MemorySecureStore kitSecure;
    std::unique_ptr<qvwc::RelayClient> relayClient;
    std::unique_ptr<qvwc::PairingClient> pairing;
    std::unique_ptr<qvwc::SignClient> client;
    std::vector<std::shared_ptr<SolanaChainService>> services;
    QList<qvwc::SessionProposal> proposals;
    QString topic;
    SdkDapp dapp{QStringLiteral("sign_client_dapp.cjs")};
};

bool showsRow(const wc_sheet::SigningRequest& sheet, const QString& value) {
    for (const WCMessageRow& row : sheet.rows)
        if (row.value == value)
            return true;
    return false;
}

// Approved requests of each method and both forms of a transaction, on mainnet and devnet: the sheet shows
// what is signed, the wallet's address and the request's chain, and every answer is a signature by the
// wallet's key that web3.js accepts; each answer is followed by the way back to the dapp.
TEST_F(SolanaChainServiceTest, ApprovedRequestsAreAnsweredWithSignaturesWeb3JsAccepts) {
    const QJsonObject serialized =
        obj({{"transaction", b64(transfer(wallet(), destination(), sc::MessageVersion::v0))}});
    const QJsonObject instructions = instructionsToDerivedAccount();
    const struct Row {
        std::string name;
        QString chain;
        QString method;
        QJsonObject params;
        QString shown;
        QString kind; // the oracle's case
    } rows[] = {
        {"message Hello", mainnet, QStringLiteral("solana_signMessage"), obj({{"message", b58("Hello")}}),
         QStringLiteral("Hello"), QStringLiteral("message")},
        {"serialized transaction", mainnet, QStringLiteral("solana_signTransaction"), serialized,
         solanaParamsText(serialized), QStringLiteral("transaction")},
        {"instructions with a derived account", mainnet, QStringLiteral("solana_signTransaction"),
         instructions, solanaParamsText(instructions), QStringLiteral("instructions")},
        {"message on devnet", devnet, QStringLiteral("solana_signMessage"), obj({{"message", b58("Hello")}}),
         QStringLiteral("Hello"), QStringLiteral("message")},
    };
    QJsonArray cases;
    std::vector<std::string> names;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t signingBefore = sheets->sheets<wc_sheet::SigningRequest>().size();
        const std::size_t goBacksBefore = goBacks();
        const QJsonObject answered = answer(request(row.chain, row.method, row.params));
        ASSERT_TRUE(answered.contains(QStringLiteral("result")))
            << QJsonDocument(answered).toJson().constData();
        const auto signing = sheets->sheets<wc_sheet::SigningRequest>();
        ASSERT_EQ(signing.size(), signingBefore + 1);
        const wc_sheet::SigningRequest& sheet = *signing.back();
        EXPECT_EQ(sheet.message, row.shown);
        EXPECT_EQ(sheet.address, wallet().address());
        EXPECT_EQ(sheet.method, row.method);
        EXPECT_TRUE(showsRow(sheet, row.chain));
        const QJsonObject result = answered.value(QStringLiteral("result")).toObject();
        EXPECT_EQ(result.keys(), QStringList{QStringLiteral("signature")});
        QJsonObject check = obj({{"kind", row.kind},
                                 {"signature", result.value(QStringLiteral("signature"))},
                                 {"address", wallet().address()}});
        if (row.kind == QStringLiteral("message"))
            check.insert(QStringLiteral("message"), QString::fromLatin1(QByteArray("Hello").toBase64()));
        else if (row.kind == QStringLiteral("transaction"))
            check.insert(QStringLiteral("transaction"), row.params.value(QStringLiteral("transaction")));
        else
            check.insert(QStringLiteral("params"), row.params);
        cases.append(check);
        names.push_back(row.name);
        ASSERT_TRUE(waitUntil([&] { return goBacks() == goBacksBefore + 1; }));
        EXPECT_TRUE(sheets->sheets<wc_sheet::GoBack>().back()->isSuccess);
    }
    EXPECT_TRUE(client->pendingRequests().isEmpty());
    expectAllValid(cases, names);
}

// Three transactions in one request come back signed in the wallet's slot, in the order given, and the
// local Solana node accepts them.
TEST_F(SolanaChainServiceTest, ABatchOfThreeComesBackSignedInOrderAndTheNodeAcceptsIt) {
    test::SolanaSvmNode node;
    node.fund(wallet().address(), 2'000'000'000);
    const Bytes blockhash = *sc::parseAddress(node.latestBlockhash().toStdString());
    const std::uint64_t lamports[] = {1'000'000, 2'000'000, 3'000'000};
    const sc::MessageVersion versions[] = {sc::MessageVersion::legacy, sc::MessageVersion::v0,
                                           sc::MessageVersion::legacy};
    QJsonArray given;
    for (int i = 0; i < 3; ++i)
        given.append(
            b64(transfer(wallet(), destination(std::uint8_t(11 + i)), versions[i], blockhash, lamports[i])));
    const QJsonObject params = obj({{"transactions", given}});

    const QJsonObject answered =
        answer(request(mainnet, QStringLiteral("solana_signAllTransactions"), params));
    ASSERT_TRUE(answered.contains(QStringLiteral("result"))) << QJsonDocument(answered).toJson().constData();
    ASSERT_EQ(sheets->sheets<wc_sheet::SigningRequest>().size(), 1u);
    EXPECT_EQ(sheets->sheets<wc_sheet::SigningRequest>().front()->message, solanaParamsText(params));
    const QJsonArray signedTransactions =
        answered[QStringLiteral("result")][QStringLiteral("transactions")].toArray();
    ASSERT_EQ(signedTransactions.size(), 3);
    QJsonArray cases;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        // The same message as given, in the same place.
        const QByteArray before = QByteArray::fromBase64(given.at(i).toString().toLatin1());
        const QByteArray after = QByteArray::fromBase64(signedTransactions.at(i).toString().toLatin1());
        EXPECT_EQ(after.mid(65), before.mid(65)) << i;
        cases.append(obj({{"kind", "signed"},
                          {"transaction", signedTransactions.at(i)},
                          {"address", wallet().address()}}));
        names.push_back("transaction " + std::to_string(i));
    }
    expectAllValid(cases, names);
    for (int i = 0; i < 3; ++i) {
        node.rpc(
            QStringLiteral("sendTransaction"),
            {signedTransactions.at(i), obj({{"encoding", "base64"}, {"preflightCommitment", "confirmed"}})});
        EXPECT_EQ(node.lamports(destination(std::uint8_t(11 + i)).address()), qint64(lamports[i])) << i;
    }
    ASSERT_TRUE(waitUntil([&] { return goBacks() == 1; }));
    EXPECT_TRUE(sheets->sheets<wc_sheet::GoBack>().front()->isSuccess);
}

// What each failure is answered: 11002 for malformed parameters (before the sheet where they are read
// before it, after approval for a batch), for a wallet without a private key and for a batch without the
// wallet as a signer or without transactions; 5000 when the user rejects; 4100 with the message sheet and
// without a signing sheet or a way back when the session is not the current wallet's.
TEST_F(SolanaChainServiceTest, FailuresAreAnsweredByCase) {
    const QString legacy = b64(transfer(wallet(), destination(), sc::MessageVersion::legacy));
    const QString notSigner = b64(transfer(other(), destination(), sc::MessageVersion::legacy));
    const QString message = QStringLiteral("solana_signMessage");
    const QString transaction = QStringLiteral("solana_signTransaction");
    const QString batch = QStringLiteral("solana_signAllTransactions");
    enum class Keys { wallet, noPrivateKey, otherWallet, none, noCurrentWallet };
    const struct Row {
        std::string name;
        QString method;
        QJsonObject params;
        Keys keys;
        WCSheetAnswer sheetAnswer;
        int code;
        bool signingSheet;
    } rows[] = {
        {"message not UTF-8", message, obj({{"message", b58(QByteArray("\xff\xfe", 2))}}), Keys::wallet,
         WCBottomSheetResult::one, 11002, false},
        {"transaction not base64", transaction, obj({{"transaction", QStringLiteral("*")}}), Keys::wallet,
         WCBottomSheetResult::one, 11002, false},
        {"message for a wallet without a private key", message, obj({{"message", b58("Hello")}}),
         Keys::noPrivateKey, WCBottomSheetResult::one, 11002, false},
        {"batch for a wallet without a private key", batch, obj({{"transactions", QJsonArray{legacy}}}),
         Keys::noPrivateKey, WCBottomSheetResult::one, 11002, false},
        {"batch with one the wallet does not sign", batch,
         obj({{"transactions", QJsonArray{legacy, notSigner, legacy}}}), Keys::wallet,
         WCBottomSheetResult::one, 11002, true},
        {"batch without transactions", batch, obj({{"transaction", legacy}}), Keys::wallet,
         WCBottomSheetResult::one, 11002, true},
        {"session of another wallet", message, obj({{"message", b58("Hello")}}), Keys::otherWallet,
         WCBottomSheetResult::one, 4100, false},
        {"no key for the chain", transaction, obj({{"transaction", legacy}}), Keys::none,
         WCBottomSheetResult::one, 4100, false},
        {"no current wallet", batch, obj({{"transactions", QJsonArray{legacy}}}), Keys::noCurrentWallet,
         WCBottomSheetResult::one, 4100, false},
        {"message rejected", message, obj({{"message", b58("Hello")}}), Keys::wallet,
         WCBottomSheetResult::reject, 5000, true},
        {"transaction rejected", transaction, obj({{"transaction", legacy}}), Keys::wallet,
         WCBottomSheetResult::reject, 5000, true},
        {"batch closed without an answer", batch, obj({{"transactions", QJsonArray{legacy}}}), Keys::wallet,
         std::nullopt, 5000, true},
    };
    std::size_t redirects = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        keys->keys = {row.keys == Keys::otherWallet    ? keyOf(kOtherSeedHex, other())
                      : row.keys == Keys::noPrivateKey ? keyOf(QString(), wallet())
                                                       : keyOf(kSeedHex, wallet())};
        if (row.keys == Keys::none)
            keys->keys.clear();
        reactive::runInAction(
            [&] { appStore->wallet.set(row.keys == Keys::noCurrentWallet ? nullptr : currentWallet); });
        sheets->signingAnswer = row.sheetAnswer;
        const std::size_t signingBefore = sheets->sheets<wc_sheet::SigningRequest>().size();
        const std::size_t messagesBefore = sheets->sheets<wc_sheet::Message>().size();

        const QJsonObject answered = answer(request(mainnet, row.method, row.params));
        EXPECT_FALSE(answered.contains(QStringLiteral("result")));
        EXPECT_EQ(answered[QStringLiteral("error")][QStringLiteral("code")].toInt(), row.code);
        const QString expectedMessage =
            row.code == 11002  ? QStringLiteral("Malformed request parameters.")
            : row.code == 5000 ? QStringLiteral("User rejected.")
                               : QStringLiteral("The requested account has not been authorized by the user.");
        EXPECT_EQ(answered[QStringLiteral("error")][QStringLiteral("message")].toString(), expectedMessage);
        EXPECT_EQ(sheets->sheets<wc_sheet::SigningRequest>().size(),
                  signingBefore + (row.signingSheet ? 1 : 0));
        const auto messages = sheets->sheets<wc_sheet::Message>();
        if (row.code == 4100) {
            ASSERT_EQ(messages.size(), messagesBefore + 1);
            EXPECT_EQ(messages.back()->message, kDifferentWallet);
            EXPECT_TRUE(sheets->entryOf(messages.back()).dismissible);
            continue;
        }
        EXPECT_EQ(messages.size(), messagesBefore);
        // The way back to the dapp, with the error.
        ++redirects;
        ASSERT_TRUE(waitUntil([&] { return goBacks() == redirects; }));
        EXPECT_FALSE(sheets->sheets<wc_sheet::GoBack>().back()->isSuccess);
        EXPECT_EQ(sheets->sheets<wc_sheet::GoBack>().back()->message,
                  std::optional<QString>(expectedMessage));
    }
    // No way back followed a 4100 (the last row redirects, after all of them).
    EXPECT_EQ(goBacks(), redirects);
    EXPECT_TRUE(client->pendingRequests().isEmpty());
}

// The sheets of the requests the handlers are given, each sheet of its own request's message.
std::pair<const wc_sheet::SigningRequest*, const wc_sheet::SigningRequest*>
firstAndSecond(const std::vector<const wc_sheet::SigningRequest*>& sheets) {
    const wc_sheet::SigningRequest* first = nullptr;
    const wc_sheet::SigningRequest* second = nullptr;
    for (const wc_sheet::SigningRequest* sheet : sheets) {
        if (sheet->message == QStringLiteral("first"))
            first = sheet;
        if (sheet->message == QStringLiteral("second"))
            second = sheet;
    }
    return {first, second};
}

// Two requests of the same method and session pending at once, as after a restart of the client, which
// hands over every kept request together: each sheet shows its own message, and each request is answered
// by the user's answer on its own sheet, whatever order they come in. The handlers of the client that went
// while its sheets were up answer nothing.
TEST_F(SolanaChainServiceTest, TwoPendingRequestsAreEachAnsweredForTheirOwnSheet) {
    sheets->hold = true;
    const int first =
        request(mainnet, QStringLiteral("solana_signMessage"), obj({{"message", b58("first")}}));
    const int second =
        request(mainnet, QStringLiteral("solana_signMessage"), obj({{"message", b58("second")}}));
    ASSERT_TRUE(waitUntil([&] { return sheets->sheets<wc_sheet::SigningRequest>().size() == 2; }));
    const auto [before1, before2] = firstAndSecond(sheets->sheets<wc_sheet::SigningRequest>());
    ASSERT_TRUE(before1 && before2);

    stopWallet();
    sheets->release(before1, WCBottomSheetResult::one);
    sheets->release(before2, WCBottomSheetResult::one);
    ASSERT_TRUE(test::drainPostedEvents());
    startWallet();
    ASSERT_EQ(client->pendingRequests().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return sheets->sheets<wc_sheet::SigningRequest>().size() == 4; }));
    const std::vector<const wc_sheet::SigningRequest*> all = sheets->sheets<wc_sheet::SigningRequest>();
    const auto [firstSheet, secondSheet] = firstAndSecond({all[2], all[3]});
    ASSERT_NE(firstSheet, nullptr);
    ASSERT_NE(secondSheet, nullptr);

    // The later one approved first, the earlier one rejected after.
    sheets->release(secondSheet, WCBottomSheetResult::one);
    const QJsonObject secondAnswer = answer(second);
    sheets->release(firstSheet, WCBottomSheetResult::reject);
    const QJsonObject firstAnswer = answer(first);
    EXPECT_EQ(firstAnswer[QStringLiteral("error")][QStringLiteral("code")].toInt(), 5000);
    EXPECT_FALSE(firstAnswer.contains(QStringLiteral("result")));
    ASSERT_TRUE(secondAnswer.contains(QStringLiteral("result")));
    expectAllValid({obj({{"kind", "message"},
                         {"message", QString::fromLatin1(QByteArray("second").toBase64())},
                         {"signature", secondAnswer[QStringLiteral("result")][QStringLiteral("signature")]},
                         {"address", wallet().address()}})},
                   {"the second message"});
    EXPECT_TRUE(client->pendingRequests().isEmpty());
    // Both ways back, the approval's and the rejection's, and none of the handlers of the client that went.
    ASSERT_TRUE(waitUntil([&] { return goBacks() == 2; }));
}

// The dapp ends the session while the sheet is up: once approved, the answer finds no session and no way
// back to the dapp follows (the way back asked for after it is the only one shown).
TEST_F(SolanaChainServiceTest, ASessionEndedWhileTheSheetIsUpHasNoWayBack) {
    sheets->hold = true;
    request(mainnet, QStringLiteral("solana_signMessage"), obj({{"message", b58("Hello")}}));
    ASSERT_TRUE(waitUntil([&] { return sheets->sheets<wc_sheet::SigningRequest>().size() == 1; }));
    dapp.ask({{QStringLiteral("op"), QStringLiteral("disconnect")}, {QStringLiteral("topic"), topic}});
    ASSERT_TRUE(waitUntil([&] { return !client->session(topic); }));
    sheets->release(sheets->sheets<wc_sheet::SigningRequest>().front(), WCBottomSheetResult::one);
    ASSERT_TRUE(test::drainPostedEvents());
    MethodsUtils::handleRedirect(topic, {}, QStringLiteral("marker"), false);
    ASSERT_TRUE(waitUntil([&] { return goBacks() > 0; }));
    EXPECT_EQ(goBacks(), 1u);
    EXPECT_EQ(sheets->sheets<wc_sheet::GoBack>().front()->message,
              std::optional<QString>(QStringLiteral("marker")));
    EXPECT_TRUE(client->pendingRequests().isEmpty());
}

} // namespace
} // namespace qv
