#include "web3/deuro_view_model.h"

#include "app_core/amount_parsing_proxy.h"
#include "app_core/exception_handler.h"
#include "core/state_error.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "proxies/proxy_globals.h"

namespace qv {

namespace {

const QString kNotAvailable = QStringLiteral("DEuro saving not available");
const QString kDeuroTitle = QStringLiteral("DEURO");
// A fiat value whose price is not known.
const QString kUnknownFiat = QString(QChar(0x2014));

// A wrong argument in the form the page shows it: the standard prefix, then the message.
class InvalidArgumentError : public std::invalid_argument {
public:
    explicit InvalidArgumentError(const QString& message)
        : std::invalid_argument((QStringLiteral("Invalid argument(s): ") + message).toStdString()) {}
};

QString failureText(const std::exception_ptr& error) {
    return describeError(error);
}

} // namespace

const BigInt& DEuroViewModel::minAccruedInterest() {
    static const BigInt value("1000000000000");
    return value;
}

CryptoCurrency::Ptr DEuroViewModel::deuroCurrency() {
    return CryptoCurrency::deserialize(currency_raw::deuro);
}

QString DEuroViewModel::sixDigitText(const BigInt& baseUnits) {
    return formatFixed(baseUnits, deuroCurrency()->decimals(), 6, true);
}

QString DEuroViewModel::rateText(const BigInt& partsPerMillion) {
    return shortestDecimalText(partsPerMillion.convert_to<double>() / 10000.0);
}

DEuroViewModel::DEuroViewModel(DEuroViewModelCollaborators collaborators)
    : savingsBalance(Money::zero(deuroCurrency())), accruedInterest(Money::zero(deuroCurrency())),
      isFiatDisabled([this] { return m_c.balanceViewModel->isFiatDisabled.get(); }),
      isFistTime([this] { return m_c.settingsStore->shouldShowDEuroDisclaimer.get(); }),
      isEnabled([this] { return approvedTokens.get() > 0; }), isSavingsActionsEnabled([this] {
          return isEnabled.get() && accruedInterest.get().amount() >= minAccruedInterest();
      }),
      accountBalance([this] {
          CryptoCurrency::Ptr deuro;
          for (const BalanceRecord& record : m_c.balanceViewModel->balances.get()) {
              if (record.asset && record.asset->title() == kDeuroTitle) {
                  deuro = record.asset;
                  break;
              }
          }
          const std::shared_ptr<WalletBase> w = m_c.appStore->wallet.get();
          if (!deuro || !w)
              return Money::zero(deuroCurrency());
          const std::optional<std::shared_ptr<Balance>> entry = w->balance.get(deuro);
          return entry && *entry ? (*entry)->available() : Money::zero(deuroCurrency());
      }),
      accruedInterestFormated([this] { return sixDigitText(accruedInterest.get().amount()); }),
      fiatSavingsBalanceFormated([this] { return deuroFiatAmount(savingsBalance.get()); }),
      fiatSavingsBalanceV1Formated([this] { return deuroFiatAmount(savingsBalanceV1.get()); }),
      fiatAccruedInterestFormated([this] { return deuroFiatAmount(accruedInterest.get()); }),
      pendingTransactionFiatAmountFormatted([this] {
          const std::shared_ptr<PendingTransaction> pending = transaction.get();
          QString value = QStringLiteral("0.00");
          if (pending) {
              try {
                  value = deuroFiatAmount(pending->amount());
              } catch (const std::exception&) {
                  value = kUnknownFiat;
              }
          }
          return withFiatCode(value);
      }),
      pendingTransactionFeeFiatAmountFormatted([this] {
          const std::shared_ptr<PendingTransaction> pending = transaction.get();
          QString value = QStringLiteral("0.00");
          if (pending) {
              try {
                  const Money fee = pending->fee();
                  const std::optional<double> price =
                      m_c.fiatConversionStore->prices.get(CryptoCurrency::deserialize(currency_raw::eth));
                  value = price ? calculateFiatAmount(*price, formatFixed(fee.amount(), fee.decimals(), 10, true))
                                : kUnknownFiat;
              } catch (const std::exception&) {
                  value = kUnknownFiat;
              }
          }
          return withFiatCode(value);
      }),
      m_c(std::move(collaborators)) {
    if (!m_c.appStore || !m_c.appStore->wallet.get())
        throw StateError(QStringLiteral("The dEuro savings need a current wallet"));
    startGuarded(reloadInterestRate());
    startGuarded(reloadSavingsUserData());
}

DEuroViewModel::~DEuroViewModel() {
    *m_alive = false;
}

std::shared_ptr<WalletBase> DEuroViewModel::wallet() const {
    std::shared_ptr<WalletBase> w = m_c.appStore->wallet.get();
    if (!w)
        throw StateError(QStringLiteral("No wallet is current"));
    return w;
}

const FiatCurrency* DEuroViewModel::fiat() const {
    return m_c.settingsStore->fiatCurrency.get();
}

EVM& DEuroViewModel::evmProxy() const {
    EVM* proxy = m_c.evm ? m_c.evm : qv::evm();
    if (!proxy)
        throw DeuroException(kNotAvailable);
    return *proxy;
}

const TransactionPriority* DEuroViewModel::priorityFor(WalletBase& wallet) const {
    const TransactionPriority* priority = m_c.settingsStore->getPriority(wallet.type(), wallet.chainId());
    if (!priority)
        throw QovaException(QStringLiteral("No fee priority is set for this wallet"));
    return priority;
}

QString DEuroViewModel::deuroFiatAmount(const std::optional<Money>& amount) const {
    if (!amount)
        return QStringLiteral("0.00");
    try {
        // The store may hold the wallet's own dEURO token beside the table's entry: the last one counts.
        CryptoCurrency::Ptr key;
        for (const CryptoCurrency::Ptr& candidate : m_c.fiatConversionStore->prices.keys()) {
            if (candidate && candidate->title() == kDeuroTitle)
                key = candidate;
        }
        const std::optional<double> price = m_c.fiatConversionStore->prices.get(key ? key : deuroCurrency());
        // Without a price the value is unknown, and a zero would read as savings worth nothing.
        if (!price)
            return kUnknownFiat;
        return calculateFiatAmount(*price, sixDigitText(amount->amount()));
    } catch (const std::exception&) {
        return kUnknownFiat;
    }
}

QString DEuroViewModel::withFiatCode(const QString& value) const {
    if (isFiatDisabled.get())
        return QString();
    const FiatCurrency* currency = fiat();
    return value + QLatin1Char(' ') + (currency ? currency->title() : QString());
}

void DEuroViewModel::startGuarded(QCoro::Task<> task) {
    ExceptionHandler::runGuarded(std::move(task));
}

// ---- reads ----

QCoro::Task<> DEuroViewModel::reloadSavingsUserData() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<WalletBase> w = wallet();
    try {
        EVM& proxy = evmProxy();
        const std::optional<BigInt> approved = co_await proxy.getDEuroSavingsApproved(*w);
        if (!*alive)
            co_return;
        approvedTokens.set(approved.value_or(BigInt(0)));

        const std::optional<BigInt> saved = co_await proxy.getDEuroSavingsBalance(*w);
        if (!*alive)
            co_return;
        savingsBalance.set(Money(saved.value_or(BigInt(0)), deuroCurrency()));

        const std::optional<BigInt> interest = co_await proxy.getDEuroAccruedInterest(*w);
        if (!*alive)
            co_return;
        accruedInterest.set(Money(interest.value_or(BigInt(0)), deuroCurrency()));

        const std::optional<BigInt> savedV1 = co_await proxy.getDEuroSavingsV1Balance(*w);
        if (!*alive)
            co_return;
        savingsBalanceV1.set(savedV1 && !savedV1->is_zero()
                                 ? std::optional<Money>(Money(*savedV1, deuroCurrency()))
                                 : std::nullopt);
    } catch (const std::exception& e) {
        // A node that does not answer must not leave the page loading for good.
        printV(QStringLiteral("Reading the dEuro savings failed: ") + QString::fromUtf8(e.what()), {},
               LogLevel::error);
    }
    if (*alive)
        isLoading.set(false);
}

QCoro::Task<> DEuroViewModel::reloadInterestRate() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<WalletBase> w = wallet();
    // A build without the EVM family answers nothing, as the proxy does for a wallet it does not serve.
    EVM* proxy = m_c.evm ? m_c.evm : qv::evm();
    std::optional<BigInt> rate;
    if (proxy)
        rate = co_await proxy->getDEuroInterestRate(*w);
    if (!*alive)
        co_return;
    interestRateFormated.set(rateText(rate.value_or(BigInt(0))));
}

// ---- preparations ----

QCoro::Task<> DEuroViewModel::prepareApproval() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<WalletBase> w = wallet();
    const std::optional<std::shared_ptr<Balance>> eth =
        w->balance.get(CryptoCurrency::deserialize(currency_raw::eth));
    if (!eth || !*eth || (*eth)->available().isZero()) {
        reactive::runInAction([&] { state.set(DEuroState::noEtherState()); });
        co_return;
    }
    std::exception_ptr failure;
    try {
        reactive::runInAction([&] { state.set(DEuroState::committing()); });
        std::shared_ptr<PendingTransaction> approval =
            co_await evmProxy().enableDEuroSaving(*w, priorityFor(*w));
        if (!approval)
            throw DeuroException(kNotAvailable);
        if (!*alive)
            co_return;
        reactive::runInAction([&] {
            approvalTransaction.set(std::move(approval));
            state.set(DEuroState::initial());
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive)
        reactive::runInAction([&] { state.set(DEuroState::failure(failureText(failure))); });
}

QCoro::Task<> DEuroViewModel::prepareSavingsEdit(QString amount, bool isAdding) {
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        reactive::runInAction([&] { state.set(DEuroState::committing()); });
        if (amount.trimmed().isEmpty())
            throw InvalidArgumentError(QStringLiteral("Invalid amount: amount cannot be empty"));
        const std::optional<BigInt> value = tryParseFixed(amount, deuroCurrency()->decimals());
        if (!value || value->is_zero())
            throw InvalidArgumentError(QStringLiteral("Invalid amount: amount cannot be zero"));
        reactive::runInAction(
            [&] { actionType.set(isAdding ? DEuroActionType::deposit : DEuroActionType::withdraw); });
        const std::shared_ptr<WalletBase> w = wallet();
        EVM& proxy = evmProxy();
        const TransactionPriority* priority = priorityFor(*w);
        std::shared_ptr<PendingTransaction> pending;
        if (isAdding)
            pending = co_await proxy.addDEuroSaving(*w, *value, priority);
        else
            pending = co_await proxy.removeDEuroSaving(*w, *value, priority);
        if (!pending)
            throw DeuroException(kNotAvailable);
        if (!*alive)
            co_return;
        reactive::runInAction([&] {
            transaction.set(std::move(pending));
            state.set(DEuroState::initial());
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive)
        reactive::runInAction([&] { state.set(DEuroState::failure(failureText(failure))); });
}

QCoro::Task<> DEuroViewModel::prepareSavingsV1Withdraw() {
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        reactive::runInAction([&] {
            state.set(DEuroState::committing());
            actionType.set(DEuroActionType::withdraw);
        });
        const std::shared_ptr<WalletBase> w = wallet();
        std::shared_ptr<PendingTransaction> pending =
            co_await evmProxy().withdrawDEuroSavingV1(*w, priorityFor(*w));
        if (!pending)
            throw DeuroException(kNotAvailable);
        if (!*alive)
            co_return;
        reactive::runInAction([&] {
            transaction.set(std::move(pending));
            state.set(DEuroState::initial());
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive)
        reactive::runInAction([&] { state.set(DEuroState::failure(failureText(failure))); });
}

QCoro::Task<> DEuroViewModel::prepareCollectInterest() {
    if (accruedInterest.get().amount() < minAccruedInterest()) {
        state.set(DEuroState::failure(QStringLiteral("Accrued interest is below minimum threshold")));
        co_return;
    }
    // Collecting is a withdrawal of the accrued interest cut to 6 fractional digits.
    co_await prepareSavingsEdit(accruedInterestFormated.get(), false);
}

QCoro::Task<> DEuroViewModel::prepareReinvestInterest() {
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        state.set(DEuroState::committing());
        actionType.set(DEuroActionType::reinvest);
        const std::shared_ptr<WalletBase> w = wallet();
        std::shared_ptr<PendingTransaction> pending =
            co_await evmProxy().reinvestDEuroInterest(*w, priorityFor(*w));
        if (!pending)
            throw DeuroException(kNotAvailable);
        if (!*alive)
            co_return;
        transaction.set(std::move(pending));
        state.set(DEuroState::initial());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive)
        state.set(DEuroState::failure(failureText(failure)));
}

// ---- broadcasts ----

QCoro::Task<> DEuroViewModel::commitTransaction() {
    const std::shared_ptr<PendingTransaction> pending = transaction.get();
    if (!pending)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        reactive::runInAction([&] { state.set(DEuroState::committing()); });
        co_await pending->commit();
        if (!*alive)
            co_return;
        reactive::runInAction([&] {
            transaction.set(nullptr);
            actionType.set(DEuroActionType::none);
        });
        startGuarded(reloadSavingsUserData());
        reactive::runInAction([&] { state.set(DEuroState::committed()); });
    } catch (...) {
        failure = std::current_exception();
    }
    // The transaction stays, for another try or a dismissal.
    if (failure && *alive)
        reactive::runInAction([&] { state.set(DEuroState::failure(failureText(failure))); });
}

QCoro::Task<> DEuroViewModel::commitApprovalTransaction() {
    const std::shared_ptr<PendingTransaction> pending = approvalTransaction.get();
    if (!pending)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        reactive::runInAction([&] { state.set(DEuroState::committing()); });
        co_await pending->commit();
        if (!*alive)
            co_return;
        reactive::runInAction([&] { approvalTransaction.set(nullptr); });
        // Reads what the node reports now; nothing polls afterwards.
        startGuarded(reloadSavingsUserData());
        reactive::runInAction([&] { state.set(DEuroState::committed()); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive)
        reactive::runInAction([&] { state.set(DEuroState::failure(failureText(failure))); });
}

void DEuroViewModel::dismissTransaction() {
    reactive::runInAction([&] {
        transaction.set(nullptr);
        approvalTransaction.set(nullptr);
        actionType.set(DEuroActionType::none);
        state.set(DEuroState::initial());
    });
}

void DEuroViewModel::acceptDisclaimer() {
    reactive::runInAction([&] { m_c.settingsStore->shouldShowDEuroDisclaimer.set(false); });
}

// ---- registration ----

void registerDEuroViewModel(ServiceRegistry& registry, EVM* evm) {
    registry.registerFactory<DEuroViewModel>([&registry, evm] {
        DEuroViewModelCollaborators c;
        c.evm = evm;
        c.appStore = registry.get<AppStore>();
        c.balanceViewModel = registry.get<BalanceViewModel>();
        c.settingsStore = registry.get<SettingsStore>();
        c.fiatConversionStore = registry.get<FiatConversionStore>();
        const std::shared_ptr<WalletBase> w = c.appStore->wallet.get();
        if (w && w->isHardwareWallet() && w->hardwareWalletType() && registry.isRegistered<HardwareWalletViewModel>())
            c.hardwareWalletViewModel = registry.get<HardwareWalletViewModel>(*w->hardwareWalletType());
        return std::make_shared<DEuroViewModel>(std::move(c));
    });
}

} // namespace qv
