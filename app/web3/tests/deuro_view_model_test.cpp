// The dEuro savings view model over a scripted EVM proxy: the rate and amount texts, the interest
// threshold, the fiat texts, the approval's ETH check, failed reads and commits, the disclaimer and the
// registry's factory; over the real proxy, a wallet the savings contract does not serve.

#include "wallet_connect_proxies.h"

#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core_services/service_registry.h"
#include "web3/deuro_view_model.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace qv {

void PrintTo(const DEuroState& state, std::ostream* os) {
    *os << state.toString().toStdString();
}

namespace {

using test::runTask;
using test::waitUntil;

const BigInt kE18("1000000000000000000");

CryptoCurrency::Ptr eth() {
    return CryptoCurrency::deserialize(currency_raw::eth);
}
CryptoCurrency::Ptr deuro() {
    return DEuroViewModel::deuroCurrency();
}

// A prepared transaction of the double: its amount and fee, and a commit that fails while told to.
class ScriptedPending : public PendingTransaction {
public:
    ScriptedPending(Money amount, Money fee) : m_amount(std::move(amount)), m_fee(std::move(fee)) {}
    QString id() const override { return QStringLiteral("0xscripted"); }
    Money amount() const override { return m_amount; }
    Money fee() const override { return m_fee; }
    QString amountFormatted() const override { return m_amount.toString(); }
    QString hex() const override { return {}; }
    QCoro::Task<void> commit() override {
        ++commits;
        if (failuresLeft > 0) {
            --failuresLeft;
            throw std::runtime_error("nonce too low");
        }
        co_return;
    }
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override { co_return {}; }

    int failuresLeft = 0;
    int commits = 0;

private:
    Money m_amount;
    Money m_fee;
};

// The EVM proxy's dEuro calls answered from the test's script; each read waits one turn of the event
// loop, as a node's answer does.
class ScriptedDEuroProxy : public test::RegistryEvmProxy {
public:
    struct Call {
        QString operation;
        std::optional<BigInt> amount;
        const TransactionPriority* priority = nullptr;
    };

    std::optional<BigInt> approved, saved, savedV1, interest, rate;
    bool failSavedRead = false;
    int positionReads = 0;
    // What every preparation answers; null: nothing, as for a wallet the contract does not serve.
    std::shared_ptr<PendingTransaction> prepared;
    std::vector<Call> calls;

    // A copy: `co_return member;` must not hand the script's own value over.
    template <class T> static T answer(const T& value) { return value; }

    QCoro::Task<std::optional<BigInt>> getDEuroSavingsApproved(WalletBase&) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        ++positionReads;
        co_return answer(approved);
    }
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsBalance(WalletBase&) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (failSavedRead)
            throw std::runtime_error("connection refused");
        co_return answer(saved);
    }
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsV1Balance(WalletBase&) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return answer(savedV1);
    }
    QCoro::Task<std::optional<BigInt>> getDEuroAccruedInterest(WalletBase&) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return answer(interest);
    }
    QCoro::Task<std::optional<BigInt>> getDEuroInterestRate(WalletBase&) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return answer(rate);
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    enableDEuroSaving(WalletBase&, const TransactionPriority* p) override {
        calls.push_back({QStringLiteral("enable"), std::nullopt, p});
        co_return answer(prepared);
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> addDEuroSaving(WalletBase&, BigInt amount,
                                                                    const TransactionPriority* p) override {
        calls.push_back({QStringLiteral("add"), amount, p});
        co_return answer(prepared);
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    removeDEuroSaving(WalletBase&, BigInt amount, const TransactionPriority* p) override {
        calls.push_back({QStringLiteral("remove"), amount, p});
        co_return answer(prepared);
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    reinvestDEuroInterest(WalletBase&, const TransactionPriority* p) override {
        calls.push_back({QStringLiteral("reinvest"), std::nullopt, p});
        co_return answer(prepared);
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    withdrawDEuroSavingV1(WalletBase&, const TransactionPriority* p) override {
        calls.push_back({QStringLiteral("withdrawV1"), std::nullopt, p});
        co_return answer(prepared);
    }
};

// An Ethereum wallet on a chain the test picks, holding the coin amount it is given.
class ChainWallet : public test::StubWallet {
public:
    ChainWallet(WalletType type, std::optional<int> chain,
                std::optional<HardwareWalletType> device = std::nullopt)
        : StubWallet(walletInfoWithDevice(type, device), nullptr, type, device), m_chain(chain) {}
    std::optional<int> chainId() const override { return m_chain; }
    void hold(CryptoCurrency::Ptr currency, BigInt available) {
        balance.set(currency,
                    std::make_shared<Balance>(Money(std::move(available), currency), Money::zero(currency)));
    }

private:
    static std::shared_ptr<WalletInfo> walletInfoWithDevice(WalletType type,
                                                            std::optional<HardwareWalletType> device) {
        auto info = test::walletInfoFor(QStringLiteral("saver"), type);
        info->hardwareWalletType = device;
        return info;
    }
    std::optional<int> m_chain;
};

class DEuroViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        wallet = std::make_shared<ChainWallet>(WalletType::ethereum, 1);
        wallet->hold(eth(), kE18);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
    }

    std::unique_ptr<DEuroViewModel> make(EVM* evm) {
        DEuroViewModelCollaborators c;
        c.appStore = appStore;
        c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiatStore, settings);
        c.settingsStore = settings;
        c.fiatConversionStore = fiatStore;
        c.evm = evm;
        return std::make_unique<DEuroViewModel>(std::move(c));
    }
    // Made, and its first reading of the position done.
    std::unique_ptr<DEuroViewModel> loaded() {
        auto vm = make(&proxy);
        EXPECT_TRUE(waitUntil([&] { return !vm->isLoading.get(); }));
        EXPECT_TRUE(waitUntil([&] { return vm->interestRateFormated.get() != QStringLiteral("0"); }));
        return vm;
    }
    std::shared_ptr<ScriptedPending> pending(BigInt amount, BigInt fee) {
        auto p = std::make_shared<ScriptedPending>(Money(std::move(amount), deuro()),
                                                   Money(std::move(fee), eth()));
        proxy.prepared = p;
        return p;
    }
    QString fiatCode() const { return settings->fiatCurrency.get()->title(); }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiatStore = std::make_shared<FiatConversionStore>();
    std::shared_ptr<ChainWallet> wallet;
    ScriptedDEuroProxy proxy;
};

TEST_F(DEuroViewModelTest, TheRateIsAPercentTextWithAtLeastOneFractionalDigit) {
    struct Case {
        std::optional<BigInt> ppm;
        QString text;
    };
    const std::vector<Case> cases{{BigInt(50000), QStringLiteral("5.0")},
                                  {BigInt(37500), QStringLiteral("3.75")},
                                  {BigInt(0), QStringLiteral("0.0")},
                                  {std::nullopt, QStringLiteral("0.0")},
                                  {BigInt(123), QStringLiteral("0.0123")}};
    for (const Case& c : cases) {
        proxy.rate = c.ppm;
        auto vm = make(&proxy);
        // Before the first answer.
        EXPECT_EQ(vm->interestRateFormated.get(), QStringLiteral("0"));
        EXPECT_TRUE(vm->isLoading.get());
        ASSERT_TRUE(waitUntil([&] { return vm->interestRateFormated.get() != QStringLiteral("0"); }));
        EXPECT_EQ(vm->interestRateFormated.get(), c.text) << c.text.toStdString();
    }
}

TEST_F(DEuroViewModelTest, ThePositionIsReadAndAFailedReadEndsLoadingWithTheFieldsAsTheyWere) {
    proxy.approved = BigInt(5);
    proxy.saved = kE18 * 2;
    proxy.interest = BigInt(7);
    proxy.savedV1 = BigInt(0);
    auto vm = loaded();
    EXPECT_EQ(vm->approvedTokens.get(), 5);
    EXPECT_EQ(vm->savingsBalance.get(), Money(kE18 * 2, deuro()));
    EXPECT_EQ(vm->accruedInterest.get().amount(), 7);
    // A first-version balance of zero is none, and its fiat text is zero.
    EXPECT_EQ(vm->savingsBalanceV1.get(), std::nullopt);
    EXPECT_EQ(vm->fiatSavingsBalanceV1Formated.get(), QStringLiteral("0.00"));
    EXPECT_TRUE(vm->isEnabled.get());

    // The node stops answering after the allowance: loading still ends, the allowance read is kept and
    // the balances stay as they were.
    proxy.approved = BigInt(0);
    proxy.saved = kE18 * 9;
    proxy.failSavedRead = true;
    auto broken = make(&proxy);
    ASSERT_TRUE(waitUntil([&] { return !broken->isLoading.get(); }));
    EXPECT_EQ(broken->approvedTokens.get(), 0);
    EXPECT_EQ(broken->savingsBalance.get().amount(), 0);
    EXPECT_EQ(broken->savingsBalanceV1.get(), std::nullopt);
    // The allowance alone decides, whatever the balances are.
    EXPECT_FALSE(broken->isEnabled.get());
}

TEST_F(DEuroViewModelTest, InterestIsCollectedFromTheMinimumAndCutToSixDigits) {
    struct Case {
        BigInt interest;
        bool enabled;
        std::optional<BigInt> withdrawn; // none: refused
        QString text;
    };
    const std::vector<Case> cases{
        {BigInt("999999999999"), false, std::nullopt, QStringLiteral("0")},
        {BigInt("1000000000000"), true, BigInt("1000000000000"), QStringLiteral("0.000001")},
        {BigInt("1234567890123456789"), true, BigInt("1234567000000000000"), QStringLiteral("1.234567")},
        {kE18 * 3, true, kE18 * 3, QStringLiteral("3")},
    };
    proxy.approved = BigInt(1);
    for (const Case& c : cases) {
        proxy.interest = c.interest;
        proxy.calls.clear();
        pending(c.withdrawn.value_or(0), BigInt(1));
        auto vm = loaded();
        const std::string label = c.interest.str();
        EXPECT_EQ(vm->isSavingsActionsEnabled.get(), c.enabled) << label;
        EXPECT_EQ(vm->accruedInterestFormated.get(), c.text) << label;
        runTask(vm->prepareCollectInterest());
        if (!c.withdrawn) {
            EXPECT_EQ(vm->state.get(),
                      DEuroState::failure(QStringLiteral("Accrued interest is below minimum threshold")));
            EXPECT_TRUE(proxy.calls.empty());
            EXPECT_EQ(vm->transaction.get(), nullptr);
            continue;
        }
        ASSERT_EQ(proxy.calls.size(), 1u) << label;
        EXPECT_EQ(proxy.calls[0].operation, QStringLiteral("remove"));
        EXPECT_EQ(proxy.calls[0].amount, c.withdrawn) << label;
        EXPECT_EQ(vm->actionType.get(), DEuroActionType::withdraw);
        EXPECT_EQ(vm->state.get(), DEuroState::initial());
        EXPECT_NE(vm->transaction.get(), nullptr);
    }
}

TEST_F(DEuroViewModelTest, AmountTextsAreCheckedBeforeAnythingIsPrepared) {
    const QString empty = QStringLiteral("Invalid argument(s): Invalid amount: amount cannot be empty");
    const QString zero = QStringLiteral("Invalid argument(s): Invalid amount: amount cannot be zero");
    struct Case {
        QString amount;
        std::optional<QString> failure;
        BigInt baseUnits;
    };
    const std::vector<Case> cases{
        {QString(), empty, 0},
        {QStringLiteral("   "), empty, 0},
        {QStringLiteral("0"), zero, 0},
        {QStringLiteral("0.000"), zero, 0},
        {QStringLiteral("abc"), zero, 0},
        {QStringLiteral("1,5"), zero, 0},
        {QStringLiteral("0.1234567890123456789"), zero, 0}, // 19 fractional digits
        {QStringLiteral("1.5"), std::nullopt, BigInt("1500000000000000000")},
        {QStringLiteral("0.000000000000000001"), std::nullopt, BigInt(1)},
    };
    auto vm = loaded();
    pending(1, 1);
    for (bool isAdding : {true, false}) {
        for (const Case& c : cases) {
            proxy.calls.clear();
            vm->dismissTransaction();
            // A failed check leaves the action as it was.
            vm->actionType.set(DEuroActionType::reinvest);
            runTask(vm->prepareSavingsEdit(c.amount, isAdding));
            const std::string label = c.amount.toStdString();
            if (c.failure) {
                EXPECT_EQ(vm->state.get(), DEuroState::failure(*c.failure)) << label;
                EXPECT_EQ(vm->actionType.get(), DEuroActionType::reinvest) << label;
                EXPECT_TRUE(proxy.calls.empty()) << label;
                continue;
            }
            ASSERT_EQ(proxy.calls.size(), 1u) << label;
            EXPECT_EQ(proxy.calls[0].operation, isAdding ? QStringLiteral("add") : QStringLiteral("remove"));
            EXPECT_EQ(proxy.calls[0].amount, c.baseUnits) << label;
            EXPECT_EQ(proxy.calls[0].priority, settings->getPriority(WalletType::ethereum, 1));
            EXPECT_EQ(vm->actionType.get(), isAdding ? DEuroActionType::deposit : DEuroActionType::withdraw);
            EXPECT_EQ(vm->state.get(), DEuroState::initial());
        }
    }
}

TEST_F(DEuroViewModelTest, FiatTextsFollowThePricesAndTheFiatSwitch) {
    proxy.saved = kE18 * 2;
    proxy.interest = BigInt("500000000000000000");
    auto vm = loaded();
    const QString code = fiatCode();
    // No price yet: the values are unknown, not zero; without a pending transaction there is none to price.
    const QString unknown = QString(QChar(0x2014));
    EXPECT_EQ(vm->fiatSavingsBalanceFormated.get(), unknown);
    EXPECT_EQ(vm->fiatAccruedInterestFormated.get(), unknown);
    EXPECT_EQ(vm->pendingTransactionFiatAmountFormatted.get(), QStringLiteral("0.00 ") + code);
    EXPECT_EQ(vm->pendingTransactionFeeFiatAmountFormatted.get(), QStringLiteral("0.00 ") + code);
    pending(kE18 * 3, BigInt("420000000000000"));
    runTask(vm->prepareSavingsEdit(QStringLiteral("3"), true));
    EXPECT_EQ(vm->pendingTransactionFiatAmountFormatted.get(), unknown + QLatin1Char(' ') + code);
    EXPECT_EQ(vm->pendingTransactionFeeFiatAmountFormatted.get(), unknown + QLatin1Char(' ') + code);

    reactive::runInAction([&] {
        fiatStore->prices.set(deuro(), 1.5);
        fiatStore->prices.set(eth(), 3000.0);
    });
    EXPECT_EQ(vm->fiatSavingsBalanceFormated.get(), QStringLiteral("3.00"));
    EXPECT_EQ(vm->fiatAccruedInterestFormated.get(), QStringLiteral("0.75"));
    // Another currency titled DEURO priced after the table's entry is the one that counts.
    reactive::runInAction([&] { fiatStore->prices.set(deuro()->copyWith(), 2.0); });
    EXPECT_EQ(vm->fiatSavingsBalanceFormated.get(), QStringLiteral("4.00"));

    pending(kE18 * 3, BigInt("420000000000000"));
    runTask(vm->prepareSavingsEdit(QStringLiteral("3"), true));
    EXPECT_EQ(vm->pendingTransactionFiatAmountFormatted.get(), QStringLiteral("6.00 ") + code);
    EXPECT_EQ(vm->pendingTransactionFeeFiatAmountFormatted.get(), QStringLiteral("1.26 ") + code);

    settings->fiatApiMode.set(&FiatApiMode::disabled());
    EXPECT_TRUE(vm->isFiatDisabled.get());
    EXPECT_EQ(vm->pendingTransactionFiatAmountFormatted.get(), QString());
    EXPECT_EQ(vm->pendingTransactionFeeFiatAmountFormatted.get(), QString());
}

TEST_F(DEuroViewModelTest, TheApprovalNeedsEtherAndAFailedCommitKeepsTheTransaction) {
    auto vm = loaded();
    // No ETH: nothing is prepared.
    wallet->hold(eth(), 0);
    runTask(vm->prepareApproval());
    EXPECT_EQ(vm->state.get(), DEuroState::noEtherState());
    EXPECT_EQ(vm->state.get().toString(), QStringLiteral("NoEtherState"));
    EXPECT_TRUE(proxy.calls.empty());

    wallet->hold(eth(), 1);
    const auto approval = pending(0, 1);
    approval->failuresLeft = 1;
    runTask(vm->prepareApproval());
    EXPECT_EQ(vm->approvalTransaction.get(), approval);
    EXPECT_EQ(vm->state.get(), DEuroState::initial());
    runTask(vm->commitApprovalTransaction());
    EXPECT_EQ(vm->state.get(), DEuroState::failure(QStringLiteral("nonce too low")));
    EXPECT_EQ(vm->approvalTransaction.get(), approval);
    const int readsBefore = proxy.positionReads;
    runTask(vm->commitApprovalTransaction());
    EXPECT_EQ(vm->state.get(), DEuroState::committed());
    EXPECT_EQ(vm->approvalTransaction.get(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return proxy.positionReads == readsBefore + 1; }));

    // The same for a deposit: the failed broadcast keeps the transaction and its action for a retry.
    const auto deposit = pending(kE18, 1);
    deposit->failuresLeft = 1;
    runTask(vm->prepareSavingsEdit(QStringLiteral("1"), true));
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get(), DEuroState::failure(QStringLiteral("nonce too low")));
    EXPECT_EQ(vm->transaction.get(), deposit);
    EXPECT_EQ(vm->actionType.get(), DEuroActionType::deposit);
    runTask(vm->commitTransaction());
    EXPECT_EQ(deposit->commits, 2);
    EXPECT_EQ(vm->state.get(), DEuroState::committed());
    EXPECT_EQ(vm->transaction.get(), nullptr);
    EXPECT_EQ(vm->actionType.get(), DEuroActionType::none);
    // Nothing left to commit: nothing happens.
    runTask(vm->commitTransaction());
    EXPECT_EQ(deposit->commits, 2);

    // Dropping clears both and starts over.
    runTask(vm->prepareReinvestInterest());
    EXPECT_EQ(vm->actionType.get(), DEuroActionType::reinvest);
    vm->dismissTransaction();
    EXPECT_EQ(vm->transaction.get(), nullptr);
    EXPECT_EQ(vm->approvalTransaction.get(), nullptr);
    EXPECT_EQ(vm->actionType.get(), DEuroActionType::none);
    EXPECT_EQ(vm->state.get(), DEuroState::initial());
}

TEST_F(DEuroViewModelTest, TheDisclaimerShowsUntilAccepted) {
    auto vm = loaded();
    EXPECT_TRUE(vm->isFistTime.get());
    vm->acceptDisclaimer();
    EXPECT_FALSE(vm->isFistTime.get());
    EXPECT_FALSE(settings->shouldShowDEuroDisclaimer.get());
}

// The real proxy serves only the EVM engine's wallets on Ethereum: a Bitcoin wallet, or a wallet of
// another engine on chain 1, reads zeros and cannot prepare.
TEST_F(DEuroViewModelTest, AWalletTheSavingsDoNotServeReadsZerosAndPreparesNothing) {
    QVEVM real;
    const QString unavailable = QStringLiteral("DEuro saving not available");
    struct Case {
        WalletType type;
        std::optional<int> chain;
        CryptoCurrency::Ptr coin;
    };
    const std::vector<Case> cases{
        {WalletType::bitcoin, std::nullopt, CryptoCurrency::deserialize(currency_raw::btc)},
        {WalletType::ethereum, 1, eth()}};
    for (const Case& c : cases) {
        auto other = std::make_shared<ChainWallet>(c.type, c.chain);
        other->hold(c.coin, kE18);
        reactive::runInAction([&] { appStore->wallet.set(other); });
        auto vm = make(&real);
        ASSERT_TRUE(waitUntil([&] { return !vm->isLoading.get(); }));
        ASSERT_TRUE(waitUntil([&] { return vm->interestRateFormated.get() == QStringLiteral("0.0"); }));
        EXPECT_EQ(vm->approvedTokens.get(), 0);
        EXPECT_FALSE(vm->isEnabled.get());
        EXPECT_EQ(vm->savingsBalance.get().amount(), 0);
        EXPECT_EQ(vm->accruedInterest.get().amount(), 0);
        EXPECT_EQ(vm->savingsBalanceV1.get(), std::nullopt);

        runTask(vm->prepareSavingsEdit(QStringLiteral("1"), true));
        EXPECT_EQ(vm->state.get(), DEuroState::failure(unavailable));
        runTask(vm->prepareSavingsV1Withdraw());
        EXPECT_EQ(vm->state.get(), DEuroState::failure(unavailable));
        runTask(vm->prepareReinvestInterest());
        EXPECT_EQ(vm->state.get(), DEuroState::failure(unavailable));
        runTask(vm->prepareApproval());
        // A wallet without an ETH entry stops at the ETH check.
        EXPECT_EQ(vm->state.get(),
                  c.coin == eth() ? DEuroState::failure(unavailable) : DEuroState::noEtherState());
        EXPECT_EQ(vm->transaction.get(), nullptr);
        EXPECT_EQ(vm->approvalTransaction.get(), nullptr);
    }
}

// Arbitrum has no fee priorities: a preparation fails before the proxy is asked.
TEST_F(DEuroViewModelTest, AChainWithoutFeePrioritiesPreparesNothing) {
    auto arbitrum = std::make_shared<ChainWallet>(WalletType::arbitrum, 42161);
    arbitrum->hold(eth(), kE18);
    reactive::runInAction([&] { appStore->wallet.set(arbitrum); });
    auto vm = loaded();
    pending(kE18, 1);
    runTask(vm->prepareSavingsEdit(QStringLiteral("1"), true));
    EXPECT_EQ(vm->state.get(), DEuroState::failure(QStringLiteral("No fee priority is set for this wallet")));
    runTask(vm->prepareApproval());
    EXPECT_EQ(vm->state.get(), DEuroState::failure(QStringLiteral("No fee priority is set for this wallet")));
    EXPECT_TRUE(proxy.calls.empty());
    EXPECT_EQ(vm->transaction.get(), nullptr);
}

class Device : public HardwareWalletViewModel {
public:
    bool isConnected(WalletType) const override { return true; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase>) override { co_return; }
};

TEST_F(DEuroViewModelTest, TheRegistryMakesANewOnePerPageWithTheDeviceOnlyForAHardwareWallet) {
    ServiceRegistry registry;
    registry.registerSingleton(appStore);
    registry.registerSingleton(settings);
    registry.registerSingleton(fiatStore);
    int balanceModels = 0;
    registry.registerFactory<BalanceViewModel>([&] {
        ++balanceModels;
        return std::make_shared<BalanceViewModel>(appStore, fiatStore, settings);
    });
    registerDEuroViewModel(registry, &proxy);

    const auto first = registry.get<DEuroViewModel>();
    const auto second = registry.get<DEuroViewModel>();
    EXPECT_NE(first, second);
    EXPECT_EQ(balanceModels, 2);
    EXPECT_EQ(first->hardwareWalletViewModel(), nullptr);

    auto cold = std::make_shared<ChainWallet>(WalletType::ethereum, 1, HardwareWalletType::ledger);
    reactive::runInAction([&] { appStore->wallet.set(cold); });
    EXPECT_EQ(registry.get<DEuroViewModel>()->hardwareWalletViewModel(), nullptr);
    // As the registry hands them out: the view model of the wallet's device kind.
    const auto device = std::make_shared<Device>();
    registry.registerFactoryParam<HardwareWalletViewModel, HardwareWalletType>(
        [device](std::optional<HardwareWalletType> kind) -> std::shared_ptr<HardwareWalletViewModel> {
            return kind == HardwareWalletType::ledger ? device : std::make_shared<Device>();
        });
    const auto withDevice = registry.get<DEuroViewModel>();
    EXPECT_EQ(withDevice->hardwareWalletViewModel(), device);
    EXPECT_EQ(withDevice->wallet(), cold);

    reactive::runInAction([&] { appStore->wallet.set(wallet); });
    EXPECT_EQ(registry.get<DEuroViewModel>()->hardwareWalletViewModel(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return proxy.positionReads == 5; }));
}

} // namespace
} // namespace qv
