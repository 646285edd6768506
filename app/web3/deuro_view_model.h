#pragma once
// The state behind the dEuro savings page: the current wallet's position in the savings contract (saved,
// left in the first-version contract, accrued interest, allowance) and the savings rate, and the
// transactions of the feature (the one-time approval, deposit, withdrawal, collecting or reinvesting the
// interest, emptying the first-version savings), prepared and held until the page commits or drops them.
// Only an EVM wallet on Ethereum is served; for any other wallet the reads give zero and every
// preparation fails with "DEuro saving not available".

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core/money.h"
#include "core/pending_transaction.h"
#include "core/qova_exception.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "dashboard/balance_view_model.h"
#include "forms/execution_state.h"
#include "proxies/evm/evm.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class ServiceRegistry;

// A savings operation that the current wallet cannot do.
class DeuroException : public QovaException {
public:
    using QovaException::QovaException;
};

// What `transaction` does; the page picks its confirmation title by it.
enum class DEuroActionType { deposit, withdraw, reinvest, none };

// The page's progress: the shared execution states, and one of the page's own that ExecutionState has
// no kind for, a wallet without ETH to pay for the approval (then `execution` stays initial).
struct DEuroState {
    ExecutionState execution;
    bool noEther = false;

    static DEuroState initial() { return {}; }
    static DEuroState committing() { return {ExecutionState::committing(), false}; }
    static DEuroState committed() { return {ExecutionState::committed(), false}; }
    static DEuroState failure(QString text) { return {ExecutionState::failure(std::move(text)), false}; }
    static DEuroState noEtherState() { return {ExecutionState::initialState(), true}; }

    bool operator==(const DEuroState&) const = default;
    // "NoEtherState", else the execution state's own text.
    QString toString() const { return noEther ? QStringLiteral("NoEtherState") : execution.toString(); }
};

struct DEuroViewModelCollaborators {
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<BalanceViewModel> balanceViewModel;
    // Only for a hardware wallet; the page makes sure the device is connected before it asks for a
    // transaction.
    std::shared_ptr<HardwareWalletViewModel> hardwareWalletViewModel;
    std::shared_ptr<SettingsStore> settingsStore;
    std::shared_ptr<FiatConversionStore> fiatConversionStore;
    // The EVM proxy; null: the process's.
    EVM* evm = nullptr;
};

class DEuroViewModel {
public:
    // 0.000001 dEURO: less accrued interest cannot be collected.
    static const BigInt& minAccruedInterest();
    // The currency table's dEURO entry.
    static CryptoCurrency::Ptr deuroCurrency();

    // Throws StateError when no wallet is current. Starts reading the rate and the position, without
    // waiting for either.
    explicit DEuroViewModel(DEuroViewModelCollaborators collaborators);
    ~DEuroViewModel();
    DEuroViewModel(const DEuroViewModel&) = delete;
    DEuroViewModel& operator=(const DEuroViewModel&) = delete;

    // ---- observable fields ----
    reactive::Observable<Money> savingsBalance;
    // None when the first-version contract holds nothing for the wallet.
    reactive::Observable<std::optional<Money>> savingsBalanceV1;
    reactive::Observable<DEuroState> state;
    // The rate in percent without the sign ("5.0"); "0" until read.
    reactive::Observable<QString> interestRateFormated{QStringLiteral("0")};
    reactive::Observable<Money> accruedInterest;
    reactive::Observable<BigInt> approvedTokens;
    reactive::Observable<bool> isLoading{true};
    reactive::Observable<DEuroActionType> actionType{DEuroActionType::none};
    reactive::Observable<std::shared_ptr<PendingTransaction>> transaction;
    reactive::Observable<std::shared_ptr<PendingTransaction>> approvalTransaction;

    // ---- computed ----
    reactive::Computed<bool> isFiatDisabled;
    reactive::Computed<bool> isFistTime;
    reactive::Computed<bool> isEnabled;
    reactive::Computed<bool> isSavingsActionsEnabled;
    reactive::Computed<Money> accountBalance;
    reactive::Computed<QString> accruedInterestFormated;
    reactive::Computed<QString> fiatSavingsBalanceFormated;
    reactive::Computed<QString> fiatSavingsBalanceV1Formated;
    reactive::Computed<QString> fiatAccruedInterestFormated;
    reactive::Computed<QString> pendingTransactionFiatAmountFormatted;
    reactive::Computed<QString> pendingTransactionFeeFiatAmountFormatted;

    // ---- getters for the page ----
    // The current wallet of the app store; StateError when there is none.
    std::shared_ptr<WalletBase> wallet() const;
    const FiatCurrency* fiat() const;
    const std::shared_ptr<HardwareWalletViewModel>& hardwareWalletViewModel() const {
        return m_c.hardwareWalletViewModel;
    }

    // ---- actions ----
    // Allowance, savings balance, accrued interest and first-version balance, one after the other; a
    // failed read is logged and ends the reading there, and loading ends either way.
    QCoro::Task<> reloadSavingsUserData();
    QCoro::Task<> reloadInterestRate();
    QCoro::Task<> prepareApproval();
    QCoro::Task<> prepareSavingsEdit(QString amount, bool isAdding);
    QCoro::Task<> prepareSavingsV1Withdraw();
    QCoro::Task<> commitTransaction();
    QCoro::Task<> commitApprovalTransaction();
    void dismissTransaction();
    void acceptDisclaimer();
    // Not batched: each of their field changes is announced on its own.
    QCoro::Task<> prepareCollectInterest();
    QCoro::Task<> prepareReinvestInterest();

    // Decimal text of a dEURO amount with at most 6 fractional digits, cut, not rounded ("1.234567", "0").
    static QString sixDigitText(const BigInt& baseUnits);
    // The rate in parts per million as a percent text with at least one fractional digit ("3.75", "5.0").
    static QString rateText(const BigInt& partsPerMillion);

private:
    EVM& evmProxy() const;
    const TransactionPriority* priorityFor(WalletBase& wallet) const;
    QString deuroFiatAmount(const std::optional<Money>& amount) const;
    QString withFiatCode(const QString& value) const;
    void startGuarded(QCoro::Task<> task);

    DEuroViewModelCollaborators m_c;
    // Lets a preparation or read that outlives the view model notice it and write nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A new view model for every page that asks, with the stores of the registry and, for a hardware wallet,
// the registry's device view model when one is registered. A null proxy is the process's.
void registerDEuroViewModel(ServiceRegistry& registry, EVM* evm = nullptr);

} // namespace qv
