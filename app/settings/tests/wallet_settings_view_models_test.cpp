#include "bitcoin_proxy_base.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include "core/qova_exception.h"
#include "core/wallet_addresses.h"
#include "core/wallet_info.h"
#include "migration_test_support.h"
#include "settings/mweb_logs.h"
#include "settings/mweb_settings_view_model.h"
#include "settings/other_settings_view_model.h"
#include "settings/privacy_settings_view_model.h"
#include "settings/silent_payments_settings_view_model.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "core/wallet_directories.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::SettingsHarness;

class FakeWallet : public test::StubWallet {
public:
    explicit FakeWallet(WalletType type, std::shared_ptr<WalletInfo> info = nullptr,
                        std::optional<int> chain = std::nullopt)
        : StubWallet(std::move(info), nullptr, type, std::nullopt), m_chainId(chain) {}
    bool autoGenerate = false;
    bool watchOnly = false;

    std::optional<int> chainId() const override { return m_chainId; }
    // As a Bitcoin wallet answers: Lightning with a mnemonic, payjoin with the private key.
    bool hasLightningSupport() const override { return type() == WalletType::bitcoin; }
    bool hasPayjoinSupport() const override { return type() == WalletType::bitcoin && !watchOnly; }
    bool isEnabledAutoGenerateSubaddress() const override { return autoGenerate; }
    void setEnabledAutoGenerateSubaddress(bool value) override { autoGenerate = value; }

private:
    std::optional<int> m_chainId;
};

// Keeps the wallet flags of the Electrum engine per wallet, as the proxy would.
class FakeBitcoinProxy : public test::UnusedBitcoinProxy {
public:
    int getFeeRate(WalletBase&, const TransactionPriority& priority) override { return 10 + priority.raw(); }
    int getMaxCustomFeeRate(WalletBase&) override { return 120; }
    QString bitcoinTransactionPriorityWithLabel(const TransactionPriority& priority, int rate,
                                                std::optional<int> customRate) override {
        const bool custom = priority.title() == "Custom";
        return QString("%1 (%2 sat/byte)").arg(priority.title()).arg(custom ? customRate.value_or(0) : rate);
    }
    bool useLightning(WalletBase& w) override { return w.type() == WalletType::bitcoin && lightning.get(); }
    void updateUseLightning(WalletBase& w, bool value) override {
        if (w.type() == WalletType::bitcoin)
            lightning.set(value);
    }
    void updatePayjoinState(WalletBase& w, bool value) override {
        payjoinCalls << qMakePair(w.type(), value);
    }
    bool getMwebEnabled(WalletBase&) override { return mweb; }
    std::optional<QString> getMwebUnavailableReason() override { return mwebUnavailable.get(); }
    QCoro::Task<> setMwebEnabled(WalletBase&, bool value) override {
        mwebCalls << value;
        mweb = value;
        co_return;
    }
    bool getIsAlwaysScanningSP(WalletBase&) override { return alwaysScan.get(); }
    QCoro::Task<> setIsAlwaysScanningSP(WalletBase&, bool value) override {
        alwaysScan.set(value);
        co_return;
    }
    QCoro::Task<> setScanningActive(WalletBase&, bool value) override {
        scanningCalls << value;
        co_return;
    }

    reactive::Observable<bool> lightning{false};
    reactive::Observable<bool> alwaysScan{false};
    bool mweb = false;
    reactive::Observable<std::optional<QString>> mwebUnavailable;
    QList<QPair<WalletType, bool>> payjoinCalls;
    QList<bool> mwebCalls;
    QList<bool> scanningCalls;
};

TEST(PrivacySettingsViewModel, VisibilityAndLightningFollowTheWallet) {
    SettingsHarness harness;
    auto store = harness.load();
    FakeBitcoinProxy proxy;
    const std::tuple<WalletType, bool, bool> cases[] = {
        // type, monero, auto-address switch visible
        {WalletType::monero, true, true},   {WalletType::ethereum, false, false},
        {WalletType::decred, false, true},  {WalletType::dogecoin, false, true},
        {WalletType::solana, false, false},
    };
    for (const auto& [type, monero, visible] : cases) {
        PrivacySettingsViewModel vm(*store, std::make_shared<FakeWallet>(type), &proxy);
        EXPECT_EQ(vm.isMoneroWallet(), monero) << enumToString(type).toStdString();
        EXPECT_EQ(vm.isAutoGenerateSubaddressesVisible(), visible) << enumToString(type).toStdString();
        EXPECT_FALSE(vm.useLightning());
        EXPECT_FALSE(vm.canUsePayjoin());
    }

    PrivacySettingsViewModel litecoin(*store, std::make_shared<FakeWallet>(WalletType::litecoin), &proxy);
    litecoin.setUseLightning(true);
    EXPECT_FALSE(litecoin.useLightning()) << "a Litecoin wallet has no Lightning";
    EXPECT_FALSE(proxy.lightning.get());

    PrivacySettingsViewModel bitcoin(*store, std::make_shared<FakeWallet>(WalletType::bitcoin), &proxy);
    EXPECT_TRUE(bitcoin.canUseLightning());
    EXPECT_FALSE(bitcoin.canUsePayjoin());
    bitcoin.setUseLightning(true);
    EXPECT_TRUE(bitcoin.useLightning());

    PrivacySettingsViewModel withoutEngine(*store, std::make_shared<FakeWallet>(WalletType::bitcoin),
                                           nullptr);
    EXPECT_FALSE(withoutEngine.useLightning());
    EXPECT_NO_THROW(withoutEngine.setUseLightning(true));
}

TEST(PrivacySettingsViewModel, SwitchesWriteTheStoreAndTheWallet) {
    SettingsHarness harness;
    auto store = harness.load();
    FakeBitcoinProxy proxy;
    auto wallet = std::make_shared<FakeWallet>(WalletType::monero);
    PrivacySettingsViewModel vm(*store, wallet, &proxy);

    store->autoGenerateSubaddressStatus.set(AutoGenerateSubaddressStatus::initialized);
    EXPECT_TRUE(vm.isAutoGenerateSubaddressesEnabled()) << "initialized counts as on";
    vm.setAutoGenerateSubaddresses(false);
    EXPECT_EQ(store->autoGenerateSubaddressStatus.get(), AutoGenerateSubaddressStatus::disabled);
    EXPECT_FALSE(wallet->autoGenerate);
    EXPECT_FALSE(vm.isAutoGenerateSubaddressesEnabled());
    vm.setAutoGenerateSubaddresses(true);
    EXPECT_EQ(store->autoGenerateSubaddressStatus.get(), AutoGenerateSubaddressStatus::enabled);
    EXPECT_TRUE(wallet->autoGenerate);

    const bool save = !vm.shouldSaveRecipientAddress();
    EXPECT_EQ(vm.setShouldSaveRecipientAddress(save), save);
    EXPECT_EQ(store->shouldSaveRecipientAddress.get(), save);

    vm.setUsePayjoin(true);
    EXPECT_TRUE(vm.usePayjoin());
    EXPECT_TRUE(proxy.payjoinCalls.isEmpty()) << "payjoin is for Bitcoin wallets only";
    PrivacySettingsViewModel bitcoin(*store, std::make_shared<FakeWallet>(WalletType::bitcoin), &proxy);
    bitcoin.setUsePayjoin(false);
    EXPECT_FALSE(store->usePayjoin.get());
    EXPECT_EQ(proxy.payjoinCalls, (QList<QPair<WalletType, bool>>{{WalletType::bitcoin, false}}));
}

TEST(MwebSettingsViewModel, TakesTheWalletsFlagAndSwitchesIt) {
    SettingsHarness harness;
    auto store = harness.load();
    FakeBitcoinProxy proxy;
    store->mwebAlwaysScan.set(true);
    proxy.mweb = false;
    MwebSettingsViewModel vm(*store, std::make_shared<FakeWallet>(WalletType::litecoin), QString(), &proxy);
    EXPECT_FALSE(vm.mwebEnabled.get());
    EXPECT_FALSE(store->mwebAlwaysScan.get()) << "opening the page follows the wallet's flag";

    vm.setMwebEnabled(true);
    EXPECT_TRUE(vm.mwebEnabled.get());
    EXPECT_TRUE(store->mwebAlwaysScan.get());
    EXPECT_EQ(proxy.mwebCalls, QList<bool>{true});

    vm.setMwebNodeUri("peer.example:9333");
    EXPECT_EQ(vm.mwebNodeUri(), "peer.example:9333");
    EXPECT_EQ(store->mwebNodeUri.get(), "peer.example:9333");

    // The status follows the proxy's; the switch still stores the choice.
    EXPECT_EQ(vm.mwebStatus(), QString());
    proxy.mwebUnavailable.set(QStringLiteral("not served here"));
    EXPECT_EQ(vm.mwebStatus(), "not served here");
    vm.setMwebEnabled(false);
    EXPECT_EQ(proxy.mwebCalls, (QList<bool>{true, false}));
}

TEST(MwebSettingsViewModel, NeedsTheProxyAndALitecoinWallet) {
    SettingsHarness harness;
    auto store = harness.load();
    FakeBitcoinProxy proxy;
    EXPECT_THROW(
        MwebSettingsViewModel(*store, std::make_shared<FakeWallet>(WalletType::bitcoin), QString(), &proxy),
        QovaException);
    EXPECT_THROW(
        MwebSettingsViewModel(*store, std::make_shared<FakeWallet>(WalletType::litecoin), QString(), nullptr),
        QovaException);
}

TEST(SilentPaymentsSettingsViewModel, SwitchesScanningThroughTheProxy) {
    SettingsHarness harness;
    auto store = harness.load();
    FakeBitcoinProxy proxy;
    SilentPaymentsSettingsViewModel vm(*store, std::make_shared<FakeWallet>(WalletType::bitcoin), QString(),
                                       &proxy);
    EXPECT_FALSE(vm.silentPaymentsAlwaysScan());
    vm.setSilentPaymentsAlwaysScan(true);
    EXPECT_TRUE(vm.silentPaymentsAlwaysScan());
    EXPECT_EQ(proxy.scanningCalls, QList<bool>{true});

    SilentPaymentsSettingsViewModel none(*store, std::make_shared<FakeWallet>(WalletType::bitcoin), QString(),
                                         nullptr);
    EXPECT_FALSE(none.silentPaymentsAlwaysScan());
    EXPECT_NO_THROW(none.setSilentPaymentsAlwaysScan(true));
}

TEST(AbbreviatedLogs, KeepsTheLastTenThousandCharacters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(runTask(getAbbreviatedLogs(dir.path())), QString()) << "no log file";
    ASSERT_TRUE(QDir(dir.path()).mkpath("logs"));
    // A log of 10,000 characters comes whole; one more and its first character goes.
    const std::pair<int, bool> cases[] = {{3, true}, {10000, true}, {10001, false}};
    for (const auto& [length, keepsFirst] : cases) {
        QFile file(dir.filePath("logs/debug.log"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("b");
        file.write(QByteArray(length - 1, 'a'));
        file.close();
        const QString tail = runTask(getAbbreviatedLogs(dir.path()));
        EXPECT_EQ(tail.size(), std::min(length, 10000)) << length;
        EXPECT_EQ(tail.startsWith('b'), keepsFirst) << length;
    }
}

// ---- other settings ----

QList<const TransactionPriority*> offeredPriorities(WalletType type, std::optional<int> chainId) {
    const auto& bitcoin = test::TestFeePriorities::bitcoin().members; // Slow, Medium, Fast, Custom
    switch (type) {
    case WalletType::bitcoin:
        return {bitcoin.at(2), bitcoin.at(1), bitcoin.at(0), bitcoin.at(3)};
    case WalletType::monero:
        return {&MoneroTransactionPriority::slow(), &MoneroTransactionPriority::medium(),
                &MoneroTransactionPriority::fast(), &MoneroTransactionPriority::fastest()};
    case WalletType::litecoin:
        return {&LitecoinTransactionPriority::fast(), &LitecoinTransactionPriority::medium(),
                &LitecoinTransactionPriority::slow()};
    case WalletType::ethereum:
        if (chainId == 56)
            return {};
        return test::TestFeePriorities::evm().members;
    default:
        return {};
    }
}

TEST(OtherSettingsViewModel, ConstructionRepairsAPriorityTheCoinNoLongerOffers) {
    SettingsHarness harness;
    auto store = harness.load();
    const test::TestPriority foreign(99, "Gone");
    const std::tuple<WalletType, std::optional<int>, const TransactionPriority*, const TransactionPriority*>
        cases[] = {
            {WalletType::bitcoin, std::nullopt, &foreign, test::TestFeePriorities::bitcoin().members.at(2)},
            {WalletType::monero, std::nullopt, &MoneroTransactionPriority::automatic(),
             &MoneroTransactionPriority::slow()},
            {WalletType::monero, std::nullopt, &MoneroTransactionPriority::fast(),
             &MoneroTransactionPriority::fast()},
            {WalletType::ethereum, 56, &foreign, &foreign},
        };
    for (const auto& [type, chain, stored, expected] : cases) {
        store->setPriority(type, stored);
        OtherSettingsViewModel vm(*store, std::make_shared<FakeWallet>(type, nullptr, chain),
                                  offeredPriorities, {});
        EXPECT_EQ(store->priority.get(type).value_or(nullptr), expected) << enumToString(type).toStdString();
        EXPECT_EQ(vm.displayTransactionPriority(), !offeredPriorities(type, chain).isEmpty());
    }

    OtherSettingsViewModel bsc(*store, std::make_shared<FakeWallet>(WalletType::ethereum, nullptr, 56),
                               offeredPriorities, {});
    try {
        bsc.transactionPriority();
        ADD_FAILURE() << "no priority for chain 56";
    } catch (const BadWalletTypeException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Unexpected type WalletType.ethereum");
    }
}

TEST(OtherSettingsViewModel, PriorityChoiceAndCustomRate) {
    SettingsHarness harness;
    auto store = harness.load();
    const auto& bitcoin = test::TestFeePriorities::bitcoin().members;
    OtherSettingsViewModel btc(*store, std::make_shared<FakeWallet>(WalletType::bitcoin), offeredPriorities,
                               {});
    EXPECT_EQ(btc.customPriorityItemIndex(), 3);
    btc.onDisplayBitcoinPrioritySelected(bitcoin.at(3), 7.5);
    EXPECT_EQ(store->customBitcoinFeeRate.get(), 8);
    EXPECT_EQ(btc.customBitcoinFeeRate(), 8.0);
    EXPECT_EQ(btc.transactionPriority(), bitcoin.at(3));

    OtherSettingsViewModel ltc(*store, std::make_shared<FakeWallet>(WalletType::litecoin), offeredPriorities,
                               {});
    EXPECT_FALSE(ltc.customPriorityItemIndex().has_value());
    ltc.onDisplayBitcoinPrioritySelected(&LitecoinTransactionPriority::slow(), 20.4);
    EXPECT_EQ(store->customBitcoinFeeRate.get(), 8) << "only Bitcoin keeps a custom rate";
    EXPECT_EQ(ltc.transactionPriority(), &LitecoinTransactionPriority::slow());
    EXPECT_FALSE(ltc.changeRepresentativeEnabled());
    EXPECT_TRUE(OtherSettingsViewModel(*store, std::make_shared<FakeWallet>(WalletType::banano),
                                       offeredPriorities, {})
                    .changeRepresentativeEnabled());
}

QCoro::Task<QString> versionLater() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    co_return QStringLiteral("5.1.0");
}

TEST(OtherSettingsViewModel, FeeLabelsAndWalletAbilitiesComeFromTheBitcoinProxy) {
    SettingsHarness harness;
    auto store = harness.load();
    FakeBitcoinProxy proxy;
    const auto& bitcoin = test::TestFeePriorities::bitcoin().members;
    auto btcWallet = std::make_shared<FakeWallet>(WalletType::bitcoin);
    OtherSettingsViewModel btc(*store, btcWallet, offeredPriorities, {}, &proxy);
    EXPECT_EQ(btc.getDisplayBitcoinPriority(*bitcoin.at(3), 25), "Custom (25 sat/byte)");
    EXPECT_EQ(btc.getDisplayPriority(*bitcoin.at(2)), "Fast (12 sat/byte)");
    EXPECT_EQ(btc.maxCustomFeeRate(), 120);
    EXPECT_TRUE(btc.hasPayjoin());
    EXPECT_TRUE(btc.hasLightning());
    btcWallet->watchOnly = true;
    EXPECT_FALSE(btc.hasPayjoin());

    OtherSettingsViewModel xmr(*store, std::make_shared<FakeWallet>(WalletType::monero), offeredPriorities,
                               {}, &proxy);
    EXPECT_EQ(xmr.getDisplayPriority(MoneroTransactionPriority::fast()),
              MoneroTransactionPriority::fast().toString());
    EXPECT_FALSE(xmr.maxCustomFeeRate().has_value());
    EXPECT_FALSE(xmr.hasPayjoin());

    OtherSettingsViewModel noEngine(*store, std::make_shared<FakeWallet>(WalletType::bitcoin),
                                    offeredPriorities, {});
    EXPECT_EQ(noEngine.getDisplayPriority(*bitcoin.at(2)), bitcoin.at(2)->toString());
    EXPECT_FALSE(noEngine.maxCustomFeeRate().has_value());
}

TEST(OtherSettingsViewModel, VersionArrivesLaterAndTheSignerKindIsSaved) {
    test::Installation install; // a database for the wallet record
    SettingsHarness harness;
    auto store = harness.load();
    install.addWallet("air", WalletType::bitcoin);
    const auto info = WalletInfo::get("air", WalletType::bitcoin);
    info->hardwareWalletType = HardwareWalletType::keystone;
    info->save();

    OtherSettingsViewModel vm(*store, std::make_shared<FakeWallet>(WalletType::bitcoin, info),
                              offeredPriorities, versionLater);
    EXPECT_EQ(vm.currentVersion.get(), "");
    EXPECT_FALSE(vm.changeHardwareWalletTypeEnabled());
    runTask(vm.onHardwareWalletTypeChanged(HardwareWalletType::coldcard));
    EXPECT_TRUE(vm.changeHardwareWalletTypeEnabled());
    EXPECT_EQ(WalletInfo::get("air", WalletType::bitcoin)->hardwareWalletType, HardwareWalletType::coldcard);

    QElapsedTimer clock;
    clock.start();
    while (vm.currentVersion.get().isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(vm.currentVersion.get(), "5.1.0");

    EXPECT_FALSE(vm.getPayjoinLog().has_value()) << "never written";
    const QString dir = pathForWalletDir("air", WalletType::bitcoin);
    QFile log(dir + "/payjoin.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    EXPECT_EQ(vm.getPayjoinLog(), dir + "/payjoin.log");
    EXPECT_FALSE(vm.getLightningLog().has_value());
}

} // namespace
} // namespace qv
