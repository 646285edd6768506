// The signatures a DEX page asks through its actions, over a real BNB Smart Chain wallet and the real EVM
// proxy: they reach the visit's session with the typed data's member order intact and recover to the
// wallet's address, the range sell-order page's as DEX orders and the others' as TWAP plans; a hardware
// wallet signs nothing, and actions that outlive their visit sign nothing either.

#include "corvane_test_chain.h"
#include "run_task.h"
#include "settings_test_support.h"

#include "corvane/corvane_config.h"
#include "corvane/corvane_page_choice.h"
#include "corvane/dex_typed.h"
#include "corvane/qova_corvane_session.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/app_database.h"
#include "core/transaction_priority.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/proxy/qv_evm.h"
#include "wallets/evm/utils/evm_address.h"

#include "app_directory_scope.h"

#include "qvcommon/secp256k1.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::failureOf;
using test::runTask;

// The address whose key made a 132-character signature of the digest.
QString signer(const QString& signature, const qvcommon::Hash256& digest) {
    qvcommon::Bytes raw = qvcommon::fromHex(signature.mid(2).toStdString());
    raw[64] = static_cast<std::uint8_t>(raw[64] - 27);
    const qvcommon::Bytes key = qvcommon::secp256k1::recoverPublicKey(raw, digest, false);
    return QString::fromStdString(evmchain::toLowerAddress(evmchain::addressFromPublicKey(key)));
}

class CorvaneDexActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.path()));
        initDb();
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.usdtOrderContract = QStringLiteral("0x1111111111111111111111111111111111111111");
        config.wbnbOrderContract = QStringLiteral("0x2222222222222222222222222222222222222222");
        config.usdtTwapContract = QStringLiteral("0x6666666666666666666666666666666666666666");
        config.wbnbTwapContract = QStringLiteral("0x7777777777777777777777777777777777777777");
        CorvaneConfig::replace(config);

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
        reactive::runInAction([&] { appStore->wallet.set(wallet); });

        QovaCorvaneSessionServices services;
        services.appStore = appStore;
        services.settingsStore = settings;
        services.preferences = prefs;
        services.evm = &proxy;
        services.unixNow = [this] { return now; };
        session = QovaCorvaneSession::create(services, wallet);
        session->setContext(CorvanePage{&page, [] { return true; }, QLocale(QLocale::English)});
        maker = session->maker().toLower();
        ASSERT_FALSE(maker.isEmpty());
    }
    void TearDown() override {
        session.reset();
        runTask(wallet->close(false));
        wallet.reset();
        appStore.reset();
        CorvaneConfig::replace(configBefore);
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    DexActions actionsOf(CorvanePageKind kind) const {
        return corvaneDexActions(
            session, kind, []() -> QCoro::Task<bool> { co_return true; }, LinkOpener{});
    }
    DexJson order() const {
        return buildDexOrder(QStringLiteral("100"), 7, 10, maker, DexMarket::usdt, now, QStringLiteral("0.5"),
                             12, true)
            .typed();
    }
    DexJson plan() const {
        DexJson p = DexJson::object();
        p["maker"] = maker.toStdString();
        p["isSell"] = true;
        p["totalIn"] = "100000000000000000000";
        p["maxSlice"] = "30000000000000000000";
        p["minTotalOut"] = "48500000000000000000";
        p["start"] = std::to_string(now);
        p["end"] = std::to_string(now + 3600);
        p["interval"] = "600";
        p["maxImpactBps"] = "50";
        p["nonce"] = BigInt(dexNonce().toStdString()).str();
        return twapTyped(DexMarket::wbnb, p);
    }
    QJsonObject gasMessage(qint64 deadline) const {
        QJsonObject message;
        message.insert(QStringLiteral("maker"), maker);
        message.insert(QStringLiteral("amount"), QStringLiteral("2500000000000000"));
        message.insert(QStringLiteral("nonce"), dexNonce());
        message.insert(QStringLiteral("deadline"), deadline);
        return message;
    }

    QTemporaryDir dir;
    CorvaneConfig configBefore;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    std::shared_ptr<evmchain::EVMChainWallet> wallet;
    QVEVM proxy;
    QObject page;
    qint64 now = 1767312000;
    QString maker;
    std::shared_ptr<QovaCorvaneSession> session;
};

TEST_F(CorvaneDexActionsTest, EachPageSignsItsKindOfRequestAsTheWallet) {
    const QString noOrderMarket = QStringLiteral("other: the verifying contract is no DEX market's");
    const QString noTwapMarket = QStringLiteral("other: the verifying contract is no TWAP market's");
    struct Case {
        const char* page;
        CorvanePageKind kind;
        QString orderFailure; // empty: the order is signed
        QString planFailure;  // empty: the plan is signed
    };
    const Case cases[] = {
        {"range sell orders", CorvanePageKind::rangeOrders, QString(), noOrderMarket},
        {"TWAP", CorvanePageKind::twap, noTwapMarket, QString()},
        {"wrap", CorvanePageKind::wrap, noTwapMarket, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const DexActions actions = actionsOf(c.kind);
        EXPECT_TRUE(actions.canSign);
        for (const auto& [typed, failure] :
             {std::pair{order(), c.orderFailure}, std::pair{plan(), c.planFailure}}) {
            if (!failure.isEmpty()) {
                EXPECT_EQ(failureOf([&] { runTask(actions.sign(typed)); }), failure);
                continue;
            }
            const QString signature = runTask(actions.sign(typed));
            EXPECT_EQ(signature.size(), 132);
            EXPECT_EQ(signer(signature, dexTypedDataDigest(typed)), maker);
        }
    }

    // The member order reaches the session as the page gave it: the same order with its message's
    // members in another order is not what the builders make.
    DexJson reordered = order();
    DexJson message = DexJson::object();
    for (const char* key : {"salt", "expiry", "minTakerAmount", "makerAmount", "maker", "isSell"})
        message[key] = reordered["message"][key];
    reordered["message"] = message;
    EXPECT_EQ(failureOf([&] { runTask(actionsOf(CorvanePageKind::rangeOrders).sign(reordered)); }),
              QStringLiteral("Invalid DEX signing request."));
}

TEST_F(CorvaneDexActionsTest, TheGasMessageGoesToTheSessionWithItsKeeper) {
    const DexActions actions = actionsOf(CorvanePageKind::twap);
    const QString keeper = QStringLiteral("0x9999999999999999999999999999999999999999");
    // Past its deadline window: refused by the session's own checks, before any chain read.
    EXPECT_EQ(failureOf([&] { runTask(actions.signGas(gasMessage(now + 901), keeper)); }),
              QStringLiteral("Invalid TWAP gas signing request."));
    // Within it the session goes on to read the keeper from the chain, through the wallet's node.
    EXPECT_EQ(failureOf([&] { runTask(actions.signGas(gasMessage(now + 600), keeper)); }),
              QStringLiteral("Connect the wallet to a BSC node."));
}

TEST_F(CorvaneDexActionsTest, AHardwareWalletOrAnEndedVisitSignsNothing) {
    wallet->walletInfo()->hardwareWalletType = HardwareWalletType::ledger;
    const DexActions range = actionsOf(CorvanePageKind::rangeOrders);
    const DexActions twap = actionsOf(CorvanePageKind::twap);
    EXPECT_FALSE(range.canSign);
    EXPECT_FALSE(twap.canSign);
    const QString keeper = QStringLiteral("0x9999999999999999999999999999999999999999");
    EXPECT_EQ(failureOf([&] { runTask(range.sign(order())); }),
              QStringLiteral("Reopen DEX with a software wallet to sign a limit order."));
    EXPECT_EQ(failureOf([&] { runTask(twap.sign(plan())); }),
              QStringLiteral("Reopen TWAP with a software wallet."));
    EXPECT_EQ(failureOf([&] { runTask(twap.signGas(gasMessage(now + 600), keeper)); }),
              QStringLiteral("Invalid TWAP gas signing request."));

    wallet->walletInfo()->hardwareWalletType.reset();
    const DexActions afterwards = actionsOf(CorvanePageKind::twap);
    EXPECT_EQ(runTask(afterwards.sign(plan())).size(), 132);
    session.reset();
    const QString gone = QStringLiteral("Wallet or network changed. Reopen Corvane.");
    EXPECT_EQ(failureOf([&] { runTask(afterwards.sign(plan())); }), gone);
    EXPECT_EQ(failureOf([&] { runTask(afterwards.signGas(gasMessage(now + 600), keeper)); }), gone);
}

} // namespace
} // namespace qv
