// The session's signing of DEX orders, TWAP plans and TWAP gas messages over a real BNB Smart Chain wallet
// and the real EVM proxy, with the TWAP contracts on a ganache node of chain 56: a request is signed only
// when it rebuilds to the same JSON text for the visit's maker, market and keeper, and the signatures
// recover to the wallet's address; the contract's own plan hash agrees with the wallet's.

#include "corvane_test_chain.h"
#include "run_task.h"
#include "settings_test_support.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_contract.h"
#include "corvane/dex_typed.h"
#include "corvane/qova_corvane_session.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/app_database.h"
#include "core/transaction_priority.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/qv_evm.h"
#include "wallets/evm/utils/evm_address.h"
#include "wallets/evm/utils/personal_message.h"

#include "app_directory_scope.h"

#include "qvcommon/secp256k1.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::failureOf;
using test::words;
using test::addressValue;
namespace abi = qvcommon::abi;

const QString kKeeper = QStringLiteral("0x9999999999999999999999999999999999999999");

// The address whose key made a 132-character signature of the digest.
QString signer(const QString& signature, const qvcommon::Hash256& digest) {
    qvcommon::Bytes raw = qvcommon::fromHex(signature.mid(2).toStdString());
    raw[64] = static_cast<std::uint8_t>(raw[64] - 27);
    const qvcommon::Bytes key = qvcommon::secp256k1::recoverPublicKey(raw, digest, false);
    return QString::fromStdString(evmchain::toLowerAddress(evmchain::addressFromPublicKey(key)));
}

class CorvaneSigningChainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        chain = new test::CorvaneChain();
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)"));
        usdt = chain->deploy("UsdtToken");
        const auto twap = [](const QString& usdtRoute) {
            return chain->deploy(
                "CorvaneTwap", words({addressValue(kvn), addressValue(kWbnb), addressValue(kPair),
                                      addressValue(kRouter), addressValue(kKeeper), addressValue(usdtRoute)},
                                     "(address,address,address,address,address,address)"));
        };
        usdtTwap = twap(usdt);
        wbnbTwap = twap(QStringLiteral("0x0000000000000000000000000000000000000000"));
    }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.path()));
        initDb();
        endpointsBefore = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = endpointsBefore;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        local.backendHost.clear();
        evmchain::EvmEndpoints::replace(local);
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.kvnToken = kvn;
        config.usdtToken = usdt;
        config.wbnbToken = kWbnb;
        config.pair = kPair;
        config.router = kRouter;
        config.usdtOrderContract = QStringLiteral("0x1111111111111111111111111111111111111111");
        config.wbnbOrderContract = QStringLiteral("0x2222222222222222222222222222222222222222");
        config.usdtTwapContract = usdtTwap;
        config.wbnbTwapContract = wbnbTwap;
        CorvaneConfig::replace(config);
        snapshot = chain->node.snapshot();

        settings = std::shared_ptr<SettingsStore>(harness.load());
        settings->setPriority(WalletType::bsc, &EVMChainTransactionPriority::medium());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        auto info = WalletInfo::external(WalletBase::idFor(QStringLiteral("maker"), WalletType::bsc),
                                         QStringLiteral("maker"), WalletType::bsc, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        wallet = std::make_shared<evmchain::EVMChainWallet>(
            info, evmchain::EVMChainWallet::Keys{std::nullopt, test::kMakerKey, std::nullopt},
            QStringLiteral("pw"), encryptionFileUtilsFor(false), 56);
        runTask(wallet->init());
        Node::Params params;
        params.uri = chain->node.hostPort();
        params.type = WalletType::bsc;
        params.useSSL = false;
        node = std::make_shared<Node>(params);
        runTask(wallet->connectToNode(node));
        reactive::runInAction([&] { appStore->wallet.set(wallet); });

        QovaCorvaneSessionServices services;
        services.appStore = appStore;
        services.settingsStore = settings;
        services.preferences = prefs;
        services.evm = &proxy;
        services.unixNow = [this] { return now; };
        session = QovaCorvaneSession::create(services, wallet);
        session->setContext(CorvanePage{&page, [this] { return onTop; }, QLocale(QLocale::English)});
        maker = session->maker();
        ASSERT_EQ(maker.toLower(), chain->maker.toLower());
    }
    void TearDown() override {
        session.reset();
        runTask(wallet->close(false));
        wallet.reset();
        appStore.reset();
        chain->node.revert(snapshot);
        CorvaneConfig::replace(configBefore);
        evmchain::EvmEndpoints::replace(endpointsBefore);
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    DexJson order(const QString& who) const {
        DexOrder o = buildDexOrder(QStringLiteral("100"), 7, 10, who, DexMarket::usdt, now,
                                   QStringLiteral("0.5"), 12, true);
        return o.typed();
    }
    DexJson plan(const QString& who, DexMarket market = DexMarket::usdt) const {
        DexJson p = DexJson::object();
        p["maker"] = who.toStdString();
        p["isSell"] = true;
        p["totalIn"] = "100000000000000000000";
        p["maxSlice"] = "30000000000000000000";
        p["minTotalOut"] = "48500000000000000000";
        p["start"] = std::to_string(now);
        p["end"] = std::to_string(now + 3600);
        p["interval"] = "600";
        p["maxImpactBps"] = "50";
        p["nonce"] = BigInt(dexNonce().toStdString()).str();
        return twapTyped(market, p);
    }
    QJsonObject gasMessage(qint64 deadline) const {
        return QJsonObject{{QStringLiteral("maker"), maker},
                           {QStringLiteral("amount"), QStringLiteral("2500000000000000")},
                           {QStringLiteral("nonce"), dexNonce()},
                           {QStringLiteral("deadline"), deadline}};
    }

    static inline test::CorvaneChain* chain = nullptr;
    static inline QString kvn, usdt, usdtTwap, wbnbTwap;
    static inline const QString kWbnb = QStringLiteral("0x3333333333333333333333333333333333333333");
    static inline const QString kPair = QStringLiteral("0x4444444444444444444444444444444444444444");
    static inline const QString kRouter = QStringLiteral("0x5555555555555555555555555555555555555555");
    QTemporaryDir dir;
    evmchain::EvmEndpoints endpointsBefore;
    CorvaneConfig configBefore;
    QString snapshot;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    std::shared_ptr<evmchain::EVMChainWallet> wallet;
    std::shared_ptr<Node> node;
    QVEVM proxy;
    QObject page;
    bool onTop = true;
    qint64 now = 1767312000;
    QString maker;
    std::shared_ptr<QovaCorvaneSession> session;
};

TEST_F(CorvaneSigningChainTest, AnOrderIsSignedByTheWalletAndAlwaysAlike) {
    const DexJson typed = order(maker);
    const QString first = runTask(session->signDex(typed));
    EXPECT_EQ(first.size(), 132);
    EXPECT_TRUE(first.endsWith(QLatin1String("1b")) || first.endsWith(QLatin1String("1c")));
    EXPECT_EQ(runTask(session->signDex(typed)), first);
    EXPECT_EQ(signer(first, dexTypedDataDigest(typed)), maker.toLower());
    // The order's maker may differ from the wallet's address in letter case only.
    EXPECT_EQ(
        signer(runTask(session->signDex(order(maker.toLower()))), dexTypedDataDigest(order(maker.toLower()))),
        maker.toLower());

    // A cancellation carries no maker and is signed for any order hash.
    DexJson cancel = DexJson::object();
    cancel["orderHash"] = "0x" + std::string(64, 'e');
    const DexJson cancelTyped = dexTyped(DexMarket::wbnb, QStringLiteral("Cancel"), cancel);
    EXPECT_EQ(signer(runTask(session->signDex(cancelTyped)), dexTypedDataDigest(cancelTyped)),
              maker.toLower());
}

TEST_F(CorvaneSigningChainTest, AnOrderRequestThatDoesNotRebuildToTheSameTextIsRefused) {
    const QString invalid = QStringLiteral("Invalid DEX signing request.");
    const DexJson typed = order(maker);
    struct Case {
        const char* what;
        std::function<DexJson()> request;
        QString failure;
    };
    const Case cases[] = {
        {"members reordered",
         [&] {
             DexJson out = DexJson::object();
             out["primaryType"] = typed["primaryType"];
             out["types"] = typed["types"];
             out["domain"] = typed["domain"];
             out["message"] = typed["message"];
             return out;
         },
         invalid},
        {"message members reordered",
         [&] {
             DexJson out = typed;
             DexJson message = DexJson::object();
             for (const char* key : {"isSell", "maker", "makerAmount", "minTakerAmount", "expiry", "salt"})
                 message[key] = typed["message"][key];
             out["message"] = message;
             return out;
         },
         invalid},
        {"expiry as a text",
         [&] {
             DexJson out = typed;
             out["message"]["expiry"] = std::to_string(out["message"]["expiry"].get<qint64>());
             return out;
         },
         invalid},
        {"chain id as a text",
         [&] {
             DexJson out = typed;
             out["domain"]["chainId"] = "56";
             return out;
         },
         invalid},
        {"a field type changed",
         [&] {
             DexJson out = typed;
             out["types"]["Order"][5]["type"] = "uint256";
             return out;
         },
         invalid},
        {"another maker", [&] { return order(QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690")); },
         invalid},
        {"verifying contract of no market",
         [&] {
             DexJson out = typed;
             out["domain"]["verifyingContract"] = "0x3333333333333333333333333333333333333333";
             return out;
         },
         QStringLiteral("other: the verifying contract is no DEX market's")},
        {"a primary type of another kind",
         [&] {
             DexJson out = typed;
             out["primaryType"] = "Plan";
             return out;
         },
         QStringLiteral("other: Unknown DEX signature")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DexJson request = c.request();
        EXPECT_EQ(failureOf([&] { runTask(session->signDex(request)); }), c.failure);
    }
    // A market's contract in another letter case matches no market.
    CorvaneConfig config = CorvaneConfig::current();
    config.usdtOrderContract = QStringLiteral("0xABCDEF1111111111111111111111111111111111");
    CorvaneConfig::replace(config);
    DexJson mixed = order(maker);
    mixed["domain"]["verifyingContract"] = "0xABCDEF1111111111111111111111111111111111";
    EXPECT_EQ(failureOf([&] { runTask(session->signDex(mixed)); }),
              QStringLiteral("other: the verifying contract is no DEX market's"));
}

TEST_F(CorvaneSigningChainTest, APlanIsSignedForTheVisitsMakerAndItsHashIsTheContracts) {
    for (DexMarket market : dexMarkets) {
        SCOPED_TRACE(dexMarketCode(market).toStdString());
        const DexJson typed = plan(maker.toLower(), market);
        const QString signature = runTask(session->signTwap(typed));
        EXPECT_EQ(signature.size(), 132);
        EXPECT_EQ(signer(signature, dexTypedDataDigest(typed)), maker.toLower());

        // The TWAP contract hashes the same plan to the same digest.
        auto client = std::make_shared<CorvaneClient>(session);
        const DexContract contract(client, dexTwapContract(market), dexAbi(DexAbiRole::twapContract));
        QVariantMap tuple;
        for (const auto& [key, value] : typed["message"].items())
            tuple.insert(QString::fromStdString(key),
                         value.is_boolean() ? QVariant(value.get<bool>())
                                            : QVariant(QString::fromStdString(value.get<std::string>())));
        const QVariant onChain = runTask(contract.read(QStringLiteral("hashPlan"), {tuple}));
        EXPECT_EQ(QStringLiteral("0x") + QString::fromLatin1(onChain.toByteArray().toHex()),
                  twapHash(market, typed["message"]));
    }
    const QString invalid = QStringLiteral("Invalid TWAP signing request.");
    DexJson foreign = plan(QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690"));
    EXPECT_EQ(failureOf([&] { runTask(session->signTwap(foreign)); }), invalid);
    DexJson asNumber = plan(maker);
    asNumber["message"]["maxImpactBps"] = 50;
    EXPECT_EQ(failureOf([&] { runTask(session->signTwap(asNumber)); }), invalid);
    DexJson orderContract = plan(maker);
    orderContract["domain"]["verifyingContract"] = dexMarketContract(DexMarket::usdt).toStdString();
    EXPECT_EQ(failureOf([&] { runTask(session->signTwap(orderContract)); }),
              QStringLiteral("other: the verifying contract is no TWAP market's"));
}

TEST_F(CorvaneSigningChainTest, AGasMessageIsSignedWithinItsDeadlineForTheContractsKeeper) {
    struct Case {
        const char* what;
        QJsonValue deadline;
        bool signs;
    };
    const Case cases[] = {
        {"now", now, true},
        {"900 s ahead", now + 900, true},
        {"901 s ahead", now + 901, false},
        {"1 s past", now - 1, false},
        {"a text", QString::number(now + 600), false},
        {"a fraction", now + 600.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject message = gasMessage(0);
        message.insert(QStringLiteral("deadline"), c.deadline);
        if (!c.signs) {
            EXPECT_EQ(failureOf([&] { runTask(session->signTwapGas(message, kKeeper)); }),
                      QStringLiteral("Invalid TWAP gas signing request."));
            continue;
        }
        const QString signature =
            runTask(session->signTwapGas(message, kKeeper.toUpper().replace(u'X', u'x')));
        const QByteArray text = twapGasMessage(message, kKeeper).toUtf8();
        EXPECT_TRUE(evmchain::verifyPersonalMessage(
            qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(text.constData()),
                               std::size_t(text.size())),
            signature.toStdString(), maker.toStdString()));
        EXPECT_EQ(signature.size(), 132);
    }
    QJsonObject foreign = gasMessage(now + 600);
    foreign.insert(QStringLiteral("maker"), QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690"));
    EXPECT_EQ(failureOf([&] { runTask(session->signTwapGas(foreign, kKeeper)); }),
              QStringLiteral("Invalid TWAP gas signing request."));
    QJsonObject badNonce = gasMessage(now + 600);
    badNonce.insert(QStringLiteral("nonce"), QStringLiteral("0x00112233445566778899AABBCCDDEEFF"));
    EXPECT_EQ(failureOf([&] { runTask(session->signTwapGas(badNonce, kKeeper)); }),
              QStringLiteral("Invalid TWAP gas authorization."));

    // The contract's keeper is replaced: the page's keeper no longer signs.
    const QString other = QStringLiteral("0x8888888888888888888888888888888888888888");
    chain->node.receipt(
        chain->helperSend(usdtTwap, test::abiCall("setKeeper(address)", {addressValue(other)})));
    EXPECT_EQ(failureOf([&] { runTask(session->signTwapGas(gasMessage(now + 600), kKeeper)); }),
              QStringLiteral("TWAP keeper changed."));
    EXPECT_EQ(runTask(session->signTwapGas(gasMessage(now + 600), other)).size(), 132);

    // A TWAP contract whose configuration is not the market's is refused before its keeper is read.
    CorvaneConfig config = CorvaneConfig::current();
    config.router = QStringLiteral("0x5555555555555555555555555555555555555556");
    CorvaneConfig::replace(config);
    EXPECT_EQ(failureOf([&] { runTask(session->signTwapGas(gasMessage(now + 600), other)); }),
              QStringLiteral("Unexpected TWAP configuration."));
}

TEST_F(CorvaneSigningChainTest, AHardwareWalletOrAPageNotOnTopSignsNothing) {
    // Requests that could not even be rebuilt: the refusal comes first.
    const DexJson unreadable = DexJson::object();
    const auto refusals = [&] {
        return QStringList{failureOf([&] { runTask(session->signDex(unreadable)); }),
                           failureOf([&] { runTask(session->signTwap(unreadable)); }),
                           failureOf([&] { runTask(session->signTwapGas(gasMessage(now + 600), kKeeper)); })};
    };
    const QStringList expected{QStringLiteral("Reopen DEX with a software wallet to sign a limit order."),
                               QStringLiteral("Reopen TWAP with a software wallet."),
                               QStringLiteral("Invalid TWAP gas signing request.")};
    onTop = false;
    EXPECT_EQ(refusals(), expected);
    onTop = true;
    wallet->walletInfo()->hardwareWalletType = HardwareWalletType::ledger;
    EXPECT_EQ(refusals(), expected);
    wallet->walletInfo()->hardwareWalletType.reset();
    EXPECT_EQ(runTask(session->signDex(order(maker))).size(), 132);

    // Another wallet made current: the visit is over.
    reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    EXPECT_EQ(failureOf([&] { runTask(session->signDex(order(maker))); }),
              QStringLiteral("Wallet or network changed. Reopen Corvane."));
}

} // namespace
} // namespace qv
