#include "send/view_model/send_view_model.h"

#include "core/amount_text.h"
#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/qt_timer_scheduler.h"
#include "core/sync_status.h"
#include "core/transaction_description.h"
#include "core/transaction_exceptions.h"
#include "core/transaction_priority.h"
#include "core/wallet_info.h"
#include "core/wallet_type.h"
#include "core_services/lnurl.h"
#include "core_services/print_v.h"
#include "dashboard/balance_view_model.h"
#include "l10n/texts.h"
#include "exchange/trade_state.h"
#include "proxies/proxy_globals.h"
#include "proxies/solana/jupiter_swap_execution.h"
#include "proxies/solana/solana.h"
#include "send/address_resolver/address_resolver_service.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "settings/fiat_currency.h"
#include "settings/preferences_key.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace qv {

namespace {

bool sameCurrency(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
    return CryptoCurrencyPtrEqual{}(a, b);
}

bool isHardwareMonero(const WalletBase& wallet) {
    return wallet.type() == WalletType::monero && wallet.isHardwareWallet();
}

std::vector<CryptoCurrency::Ptr> balanceKeys(const WalletBase& wallet) {
    return wallet.balance.keys();
}

bool hasMultipleTokensFor(WalletType type) {
    return isEvmWalletType(type) || type == WalletType::solana || type == WalletType::tron ||
           type == WalletType::zano;
}

void logLine(const QString& line) {
    printV(line);
}

bool isProvider(const ExchangeProvider& provider, const ExchangeProviderDescription& description) {
    return &provider.description() == &description;
}

// A number as the trade checks print it: as short as reads back, a whole number with ".0", very small and
// very large ones in exponent form.
QString numberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::fabs(value);
    if (value != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        static const QRegularExpression zeros(QStringLiteral("e([+-])0*(\\d)"));
        return text.replace(zeros, QStringLiteral("e\\1\\2"));
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

double numberOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

// The address an output pays: the one a typed name resolved to, else the typed one.
QString paidAddress(const Output& output) {
    const QString extracted = output.extractedAddress.get().trimmed();
    return extracted.isEmpty() ? output.address.get().trimmed() : extracted;
}

bool sameAddress(const QString& a, const QString& b, bool caseInsensitive) {
    return a.compare(b, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

} // namespace

struct SendViewModel::CommitSnapshot {
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<PendingTransaction> transaction;
    QString transactionId;
    // Recipient and note of each output, as they were at the commit.
    QStringList recipients;
    QStringList notes;
    CryptoCurrency::Ptr selectedCurrency;
    std::optional<Money> firstOutputAmount;
    bool saveRecipients = false;
};

CryptoCurrency::Ptr SendViewModel::lightningCurrency() {
    static const CryptoCurrency::Ptr lightning = CryptoCurrency::deserialize(currency_raw::btcln);
    return lightning;
}

SendViewModel::SendViewModel(SendViewModelCollaborators collaborators,
                             std::optional<UnspentCoinType> coinType)
    : WalletChangeListenerViewModel(collaborators.appStore), sendWallet(_wallet.get()),
      state(ExecutionState::initialState()), coinTypeToSpendFrom(coinType.value_or(UnspentCoinType::nonMweb)),
      isBatchSending([this] { return outputs.size() >= 2; }), balance([this] {
          const auto w = sendWallet.get();
          const UnspentCoinType coinType = coinTypeToSpendFrom.get();
          if (w->type() == WalletType::litecoin &&
              (coinType == UnspentCoinType::mweb || coinType == UnspentCoinType::nonMweb) &&
              m_c.balanceViewModel) {
              const auto records = m_c.balanceViewModel->balances.get();
              if (!records.empty())
                  return coinType == UnspentCoinType::mweb ? records.front().secondAvailableBalance
                                                           : records.front().availableBalance;
          }
          const CryptoCurrency::Ptr selected = selectedCryptoCurrency.get();
          const auto proxy = amountParsingProxy.get();
          const std::optional<std::shared_ptr<Balance>> entry = w->balance.get(selected);
          const Money amount = entry && *entry ? (*entry)->available() : Money::zero(selected);
          return proxy ? proxy->asDisplayString(amount) : amount.toString();
      }),
      isFiatDisabled([this] { return m_c.balanceViewModel && m_c.balanceViewModel->isFiatDisabled.get(); }),
      pendingTransactionFiatAmount([this] {
          const auto pending = pendingTransaction.get();
          if (!pending)
              return QStringLiteral("0.00");
          try {
              const CryptoCurrency::Ptr selected = selectedCryptoCurrency.get();
              const CryptoCurrency::Ptr priced = sameCurrency(selected, lightningCurrency())
                                                     ? CryptoCurrency::deserialize(currency_raw::btc)
                                                     : selected;
              for (const auto& [key, price] : m_c.fiatConversionStore->prices.entries())
                  if (key && key->titleAndTagEqual(*priced))
                      return calculateFiatAmount(price, pending->amountFormatted());
          } catch (const std::exception&) {
          }
          // A payment is planned but its currency has no price: its fiat value is unknown, not zero.
          return unknownValueText();
      }),
      pendingTransactionFeeFiatAmount([this] {
          const auto pending = pendingTransaction.get();
          if (!pending)
              return QStringLiteral("0.00");
          try {
              const auto w = sendWallet.get();
              const WalletType type = w->type();
              const bool nativeFee = type == WalletType::bitcoin || isEvmWalletType(type) ||
                                     type == WalletType::solana || type == WalletType::tron;
              const CryptoCurrency::Ptr feeCurrency =
                  nativeFee ? w->currency() : selectedCryptoCurrency.get();
              const std::optional<double> price = m_c.fiatConversionStore->prices.get(feeCurrency);
              return calculateFiatAmount(price, pending->feeFormattedValue());
          } catch (const std::exception&) {
              return unknownValueText();
          }
      }),
      pendingTransactionFiatAmountFormatted([this] {
          if (isFiatDisabled.get())
              return QString();
          const FiatCurrency* fiat = fiatCurrency.get();
          return pendingTransactionFiatAmount.get() + QLatin1Char(' ') + (fiat ? fiat->title() : QString());
      }),
      pendingTransactionFeeFiatAmountFormatted([this] {
          if (isFiatDisabled.get())
              return QString();
          const FiatCurrency* fiat = fiatCurrency.get();
          return pendingTransactionFeeFiatAmount.get() + QLatin1Char(' ') +
                 (fiat ? fiat->title() : QString());
      }),
      isReadyForSend([this] {
          const auto w = sendWallet.get();
          const SyncStatusPtr status = w->syncStatus.get();
          if (isSyncStatus<SyncedSyncStatus>(status))
              return true;
          return w->type() == WalletType::bitcoin && status && typeid(*status) == typeid(SyncingSyncStatus);
      }),
      hasCoinControl([this] {
          return sendWallet.get()->hasCoinControl() &&
                 coinTypeToSpendFrom.get() != UnspentCoinType::lightning;
      }),
      hasFees([this] {
          return (!m_c.feesViewModel || m_c.feesViewModel->hasFees.get()) &&
                 coinTypeToSpendFrom.get() != UnspentCoinType::lightning;
      }),
      isElectrumWallet([this] { return isElectrumWalletType(sendWallet.get()->type()); }),
      selectedCryptoCurrencySymbol([this] {
          const auto proxy = amountParsingProxy.get();
          const CryptoCurrency::Ptr selected = selectedCryptoCurrency.get();
          return proxy ? proxy->getCryptoSymbol(*selected) : selected->title();
      }),
      useBaseUnits([this] {
          const auto proxy = amountParsingProxy.get();
          return proxy && proxy->useSatoshi(*selectedCryptoCurrency.get());
      }),
      fiatCurrency([this] { return m_c.appStore->settingsStore->fiatCurrency.get(); }),
      amountParsingProxy([this] { return m_c.appStore->amountParsingProxy.get(); }),
      languageCode([this] { return m_c.appStore->settingsStore->languageCode.get(); }),
      contactsToShow([this] {
          std::vector<std::shared_ptr<ContactRecord>> shown;
          if (!m_c.contactListViewModel)
              return shown;
          const CryptoCurrency::Ptr selected = selectedCryptoCurrency.get();
          for (const auto& record : m_c.contactListViewModel->contacts.values())
              if (record && sameCurrency(record->type(), selected))
                  shown.push_back(record);
          return shown;
      }),
      walletContactsToShow([this] {
          std::vector<WalletContact> shown;
          if (!m_c.contactListViewModel)
              return shown;
          const CryptoCurrency::Ptr selected = selectedCryptoCurrency.get();
          for (const auto& entry : m_c.contactListViewModel->walletContacts.values())
              if (sameCurrency(entry.type(), selected))
                  shown.push_back(entry);
          return shown;
      }),
      shouldDisplayTOTP2FAForContact(
          [this] { return m_c.appStore->settingsStore->shouldRequireTOTP2FAForSendsToContact.get(); }),
      shouldDisplayTOTP2FAForNonContact(
          [this] { return m_c.appStore->settingsStore->shouldRequireTOTP2FAForSendsToNonContact.get(); }),
      shouldDisplayTOTP2FAForSendsToInternalWallet([this] {
          return m_c.appStore->settingsStore->shouldRequireTOTP2FAForSendsToInternalWallets.get();
      }),
      transactionInfo([this]() -> std::shared_ptr<TransactionInfo> {
          const auto pending = pendingTransaction.get();
          if (!pending)
              return nullptr;
          const auto w = sendWallet.get();
          try {
              auto& transactions = w->transactionHistory().transactions;
              const QString id = pending->id();
              switch (w->type()) {
              case WalletType::monero:
                  for (const auto& [key, info] : transactions.entries())
                      if (key.section(QLatin1Char('_'), 0, 0) == id)
                          return info;
                  return nullptr;
              case WalletType::zcash: {
                  QString bare = id;
                  bare.remove(QLatin1Char('"'));
                  for (const auto& info : transactions.values())
                      if (info && info->txHash() == bare)
                          return info;
                  return nullptr;
              }
              default:
                  // An EVM transaction is filed under its hash, which its engine reports as the id.
                  return transactions.get(id).value_or(nullptr);
              }
          } catch (const std::exception&) {
              return nullptr;
          }
      }),
      hasMemos([this] { return sendWallet.get()->type() == WalletType::zcash; }),
      maxMemoLength([this] { return sendWallet.get()->type() == WalletType::zcash ? 512 : 9999999; }),
      usePayjoin([this] { return m_c.appStore->settingsStore->usePayjoin.get(); }),
      m_c(std::move(collaborators)) {
    if (!m_c.ocpService)
        m_c.ocpService = std::make_shared<OpenCryptoPayService>();
    m_scheduler = m_c.scheduler ? m_c.scheduler : reactive::defaultScheduler();
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<QtTimerScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    const auto w = sendWallet.get();
    reactive::runInAction([&] {
        currencies = balanceKeys(*w);
        selectedCryptoCurrency.set(
            coinTypeToSpendFrom.get() == UnspentCoinType::lightning ? lightningCurrency() : w->currency());
        hasMultipleTokens.set(hasMultipleTokensFor(w->type()));
        selectedChainId.set(w->chainId());
        fiatCurrencyAtCreation = m_c.appStore->settingsStore->fiatCurrency.get();
        addOutput();
    });
    if (m_c.unspentCoinsListViewModel)
        [](std::shared_ptr<UnspentCoinsListViewModel> list) -> QCoro::Task<void> {
            try {
                co_await list->initialSetup();
            } catch (const std::exception& error) {
                printV(QStringLiteral("Coin list set-up failed: ") + QString::fromUtf8(error.what()));
            }
        }(m_c.unspentCoinsListViewModel);

    // An EVM wallet that switches its chain changes its native coin; the user's own pick within the
    // wait wins over it.
    m_chainReaction = reactive::reaction(
        [this]() -> CryptoCurrency::Ptr {
            const auto current = sendWallet.get();
            return current && isEvmWalletType(current->type()) ? current->currency() : nullptr;
        },
        [this](const CryptoCurrency::Ptr&) {
            const CryptoCurrency::Ptr remembered = selectedCryptoCurrency.get();
            const std::shared_ptr<bool> alive = m_alive;
            schedule(std::chrono::milliseconds(100), [this, alive, remembered] {
                if (!*alive)
                    return;
                reactive::runInAction([&] {
                    const auto current = sendWallet.get();
                    currencies = balanceKeys(*current);
                    if (sameCurrency(selectedCryptoCurrency.get(), remembered))
                        selectedCryptoCurrency.set(current->currency());
                });
                [[maybe_unused]] auto refresh = updateSendingBalance();
            });
        },
        {"SendViewModel.chainChange"});
}

SendViewModel::~SendViewModel() {
    *m_alive = false;
    cancelDeviceTimer();
}

void SendViewModel::schedule(std::chrono::milliseconds delay, std::function<void()> task) {
    m_scheduler->schedule(delay, std::move(task));
}

std::shared_ptr<WalletBase> SendViewModel::currentWallet() const {
    return reactive::untracked([&] { return sendWallet.get(); });
}

std::shared_ptr<Output> SendViewModel::makeOutput() {
    const std::shared_ptr<bool> alive = m_alive;
    auto last = std::make_shared<CryptoCurrency::Ptr>(selectedCryptoCurrency.get());
    return std::make_shared<Output>(currentWallet(), m_c.appStore, m_c.fiatConversionStore,
                                    [this, alive, last]() -> CryptoCurrency::Ptr {
                                        if (*alive)
                                            *last = selectedCryptoCurrency.get();
                                        return *last;
                                    });
}

SendOutputs SendViewModel::sendOutputs() const {
    SendOutputs views;
    for (const auto& output : outputs.values())
        views.push_back(output->sendOutput());
    return views;
}

// ---- plain getters ----

bool SendViewModel::isEVMWallet() const {
    return isEvmWalletType(currentWallet()->type());
}

CryptoCurrency::Ptr SendViewModel::currency() const {
    const CryptoCurrency::Ptr selected = selectedCryptoCurrency.get();
    return sameCurrency(selected, lightningCurrency()) ? lightningCurrency() : sendWallet.get()->currency();
}

QString SendViewModel::currencySymbol() const {
    const auto proxy = amountParsingProxy.get();
    const CryptoCurrency::Ptr c = currency();
    return proxy ? proxy->getCryptoSymbol(*c) : c->title();
}

bool SendViewModel::isMwebEnabled() const {
    return m_c.balanceViewModel && m_c.balanceViewModel->mwebEnabled.get();
}

bool SendViewModel::isMwebAvailable() const {
    return sameCurrency(sendWallet.get()->currency(), CryptoCurrency::deserialize(currency_raw::ltc)) &&
           isMwebEnabled();
}

bool SendViewModel::hasMultiRecipient() const {
    const WalletType type = sendWallet.get()->type();
    if (type == WalletType::haven || type == WalletType::solana || type == WalletType::tron ||
        isEvmWalletType(type))
        return false;
    return coinTypeToSpendFrom.get() != UnspentCoinType::lightning;
}

AddressValidator SendViewModel::addressValidator() const {
    const auto w = sendWallet.get();
    return AddressValidator(selectedCryptoCurrency.get(), w->isTestnet(), w->walletInfo()->network);
}

AllAmountValidator SendViewModel::allAmountValidator() const {
    return AllAmountValidator();
}

TextValidator SendViewModel::textValidator() const {
    return TextValidator(QString(), TextValidatorOptions{});
}

AmountValidator SendViewModel::amountValidator(const Output& output) const {
    const std::optional<QString> minimum =
        isSendToSilentPayments(output) ? std::optional<QString>(QStringLiteral("0.00001")) : std::nullopt;
    return AmountValidator(amountParsingProxy.get(), sendWallet.get()->currency(), minimum);
}

bool SendViewModel::isSendToSilentPayments(const Output& output) const {
    if (sendWallet.get()->type() != WalletType::bitcoin)
        return false;
    static const QRegularExpression silentPayment(QStringLiteral("sp1[0-9a-zA-Z]{113}"));
    const QString extracted = output.extractedAddress.get();
    return silentPayment.match(extracted.isEmpty() ? output.address.get() : extracted).hasMatch();
}

std::optional<QString> SendViewModel::pendingTransactionAdditionalCostNotice() const {
    const std::shared_ptr<PendingTransaction> pending = pendingTransaction.get();
    if (!pending)
        return std::nullopt;
    // Today only a Solana token send reports one: the rent of the recipient's new token account.
    const std::optional<Money> cost = pending->additionalCost();
    if (!cost)
        return std::nullopt;
    const auto proxy = amountParsingProxy.get();
    const QString amount = proxy ? proxy->asDisplayStringWithSymbol(*cost) : cost->toStringWithSymbol(8, false);
    return S::current().recipient_account_creation_fee(amount);
}

// ---- actions ----

void SendViewModel::addOutput() {
    reactive::runInAction([&] { outputs.push_back(makeOutput()); });
}

void SendViewModel::clearOutputs() {
    reactive::runInAction([&] {
        outputs.clear();
        addOutput();
    });
}

void SendViewModel::removeOutput(const std::shared_ptr<Output>& output) {
    reactive::runInAction([&] {
        if (isBatchSending.get())
            outputs.remove(output);
    });
}

void SendViewModel::setAllowMwebCoins(bool allow) {
    if (currentWallet()->type() != WalletType::litecoin)
        return;
    reactive::runInAction(
        [&] { coinTypeToSpendFrom.set(allow ? UnspentCoinType::any : UnspentCoinType::nonMweb); });
}

const FiatCurrency* SendViewModel::setFiatCurrency(const FiatCurrency* currency) {
    reactive::runInAction([&] { m_c.appStore->settingsStore->fiatCurrency.set(currency); });
    return currency;
}

void SendViewModel::applyAnyPayCurrency(CryptoCurrency::Ptr currency) {
    reactive::runInAction([&] { selectedCryptoCurrency.set(std::move(currency)); });
}

bool SendViewModel::checkIfAddressIsAContact(const QString& address) const {
    for (const auto& record : contactsToShow.get())
        if (record->address() == address)
            return true;
    return false;
}

bool SendViewModel::checkIfWalletIsAnInternalWallet(const QString& address) const {
    for (const auto& entry : walletContactsToShow.get())
        if (entry.address() == address)
            return true;
    return false;
}

bool SendViewModel::checkThroughChecksToDisplayTOTP(const QString& address) const {
    const bool contact = checkIfAddressIsAContact(address);
    const bool internal = checkIfWalletIsAnInternalWallet(address);
    if (contact)
        return shouldDisplayTOTP2FAForContact.get();
    if (internal)
        return shouldDisplayTOTP2FAForSendsToInternalWallet.get();
    return shouldDisplayTOTP2FAForNonContact.get();
}

bool SendViewModel::shouldDisplayTotp() const {
    bool any = false;
    for (const auto& output : outputs.values())
        any = checkThroughChecksToDisplayTOTP(output->extractedAddress.get()) || any;
    return any;
}

QCoro::Task<QString> SendViewModel::sendingBalance() {
    const std::shared_ptr<bool> alive = m_alive;
    (void)sendingBalanceRevision.get();
    const auto w = currentWallet();
    const WalletType type = w->type();
    const UnspentCoinType coinType = coinTypeToSpendFrom.get();
    const bool fromCoins =
        (type == WalletType::bitcoin && !sameCurrency(selectedCryptoCurrency.get(), lightningCurrency())) ||
        type == WalletType::monero || type == WalletType::litecoin || type == WalletType::bitcoinCash ||
        type == WalletType::wownero || type == WalletType::decred || type == WalletType::dogecoin;
    if (!fromCoins || !m_c.unspentCoinsListViewModel)
        co_return balance.get();
    const auto list = m_c.unspentCoinsListViewModel;
    const qint64 sum = co_await list->getSendingBalance(coinType);
    const CryptoCurrency::Ptr coin = walletTypeToCryptoCurrency(type);
    if (type == WalletType::bitcoin) {
        const auto proxy = m_c.appStore->amountParsingProxy.get();
        co_return proxy ? proxy->getDisplayCryptoString(BigInt(sum), coin) : coin->formatAmount(BigInt(sum));
    }
    co_return coin->formatAmount(BigInt(sum));
}

QCoro::Task<void> SendViewModel::updateSendingBalance() {
    // A revision rather than writing the coin type and back: a batch around the call would swallow
    // a write that is undone within it.
    reactive::runInAction([&] { sendingBalanceRevision.set(sendingBalanceRevision.get() + 1); });
    co_return;
}

QCoro::Task<void> SendViewModel::updateWalletBalance() {
    const auto w = currentWallet();
    co_await w->updateBalance();
}

void SendViewModel::onWalletChange(const std::shared_ptr<WalletBase>& newWallet) {
    if (!newWallet)
        return; // the wallet closed: the send stays as it was until another one is current
    reactive::runInAction([&] {
        sendWallet.set(newWallet);
        currencies = balanceKeys(*newWallet);
        selectedCryptoCurrency.set(coinTypeToSpendFrom.get() == UnspentCoinType::lightning
                                       ? lightningCurrency()
                                       : newWallet->currency());
        hasMultipleTokens.set(hasMultipleTokensFor(newWallet->type()));
        for (const auto& output : outputs.values())
            output->updateWallet(newWallet);
    });
    if (m_c.unspentCoinsListViewModel)
        m_c.unspentCoinsListViewModel->updateWallet(newWallet);
    [[maybe_unused]] auto refresh = updateSendingBalance();
}

QCoro::Task<std::optional<ParsedAddress>>
SendViewModel::resolveAddressForOutput(std::shared_ptr<Output> output) {
    const QString text = output->address.get().trimmed();
    if (text.isEmpty())
        co_return std::nullopt;
    const CryptoCurrency::Ptr selected = selectedCryptoCurrency.get();
    const auto w = currentWallet();
    const bool zano = sameCurrency(selected, CryptoCurrency::deserialize(currency_raw::zano));
    if (!zano && AddressValidator(selected, w->isTestnet(), w->walletInfo()->network).isValid(text))
        co_return std::nullopt;
    if (!m_c.addressResolverService)
        co_return std::nullopt;
    const std::vector<ParsedAddress> found =
        co_await m_c.addressResolverService->resolve(selected, text, w.get());
    if (found.empty())
        co_return std::nullopt;
    co_return found.front();
}

bool SendViewModel::isLnurlInvoice(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(lightning:)?(lnurl)[a-z0-9]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

bool SendViewModel::isNonZeroAmountLightningInvoice(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(lightning:)?(lnbc|lntb|lnbs|lnbcrt)[a-z0-9]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch() && !isBolt11ZeroInvoice(text);
}

// ---- building ----

std::shared_ptr<const TransactionCredentials>
SendViewModel::_credentials(const std::shared_ptr<ExchangeProvider>& swapProvider) {
    const auto w = currentWallet();
    const WalletType type = w->type();
    const SettingsStore& settings = *m_c.appStore->settingsStore;
    const std::optional<int> chainId = w->chainId();
    const TransactionPriority* priority = settings.getPriority(type, chainId);
    const std::optional<int> selectedChain = selectedChainId.get();
    const bool protection =
        settings.useBlinkProtection.get() && selectedChain && (*selectedChain == 1 || *selectedChain == 8453);
    const QString typeText = enumToString(type);
    if (!priority) {
        const bool chainWithoutPriority =
            isEvmWalletType(type) && chainId && (*chainId == 56 || *chainId == 42161 || *chainId == 4663);
        const bool typeWithoutPriority = type == WalletType::nano || type == WalletType::banano ||
                                         type == WalletType::solana || type == WalletType::tron ||
                                         type == WalletType::zcash;
        if (!chainWithoutPriority && !typeWithoutPriority)
            throw BadWalletTypeException(QStringLiteral("Priority is null for wallet type: ") + typeText);
    }
    const auto missing = [&]() -> BadWalletTypeException {
        return BadWalletTypeException(QStringLiteral("Unexpected wallet type: ") + typeText +
                                      QStringLiteral(" for send"));
    };
    const SendOutputs views = sendOutputs();
    const CryptoCurrency::Ptr selected = selectedCryptoCurrency.get();
    switch (type) {
    case WalletType::monero:
        if (!monero())
            throw missing();
        return monero()->createMoneroTransactionCreationCredentials(views, *priority);
    case WalletType::bitcoin:
    case WalletType::bitcoinCash:
    case WalletType::dogecoin: {
        if (!bitcoin())
            throw missing();
        const qint64 rate = m_c.feesViewModel ? m_c.feesViewModel->customBitcoinFeeRate.get()
                                              : settings.customBitcoinFeeRate.get();
        const std::optional<QString> payjoin = settings.usePayjoin.get() ? payjoinUri.get() : std::nullopt;
        return bitcoin()->createBitcoinTransactionCredentials(views, coinTypeToSpendFrom.get(),
                                                              static_cast<int>(rate), *priority, payjoin);
    }
    case WalletType::litecoin: {
        if (!bitcoin())
            throw missing();
        const qint64 rate = m_c.feesViewModel ? m_c.feesViewModel->customBitcoinFeeRate.get()
                                              : settings.customBitcoinFeeRate.get();
        // A swap deposit never spends MWEB coins: the services cannot see them.
        const UnspentCoinType coinType = swapProvider ? UnspentCoinType::nonMweb : coinTypeToSpendFrom.get();
        return bitcoin()->createBitcoinTransactionCredentials(views, coinType, static_cast<int>(rate),
                                                              *priority);
    }
    case WalletType::solana:
        if (!solana())
            throw missing();
        return solana()->createSolanaTransactionCredentials(views, selected);
    case WalletType::tron:
        if (!tron())
            throw missing();
        return tron()->createTronTransactionCredentials(views, selected);
    case WalletType::zcash:
        if (!zcash())
            throw missing();
        return zcash()->createZcashTransactionCredentials(views);
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::arbitrum:
    case WalletType::bsc:
    case WalletType::robinhood:
        if (!evm())
            throw missing();
        return evm()->createEVMTransactionCredentials(views, selected, priority, protection);
    default:
        throw missing();
    }
}

void SendViewModel::cancelDeviceTimer() {
    if (m_deviceTimer)
        *m_deviceTimer = false;
    m_deviceTimer.reset();
}

void SendViewModel::startDeviceTimer(int ticket) {
    auto running = std::make_shared<bool>(true);
    m_deviceTimer = running;
    const std::shared_ptr<bool> alive = m_alive;
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, alive, running, ticket, weakTick = std::weak_ptr<std::function<void()>>(tick)] {
        if (!*alive || !*running)
            return;
        if (ticket != requestCounter) {
            *running = false;
            return;
        }
        const std::optional<QString> instruction =
            m_c.lastMoneroLedgerInstruction ? m_c.lastMoneroLedgerInstruction() : std::nullopt;
        if (instruction == QStringLiteral("INS_CLSAG")) {
            *running = false;
            reactive::runInAction([&] { state.set(ExecutionState::deviceSigningResponse()); });
            return;
        }
        if (const auto next = weakTick.lock())
            schedule(std::chrono::seconds(1), [next] { (*next)(); });
    };
    // The timer keeps its own function alive between ticks.
    schedule(std::chrono::seconds(1), [tick] { (*tick)(); });
}

QCoro::Task<std::shared_ptr<PendingTransaction>> SendViewModel::createTransaction() {
    return createTransaction(nullptr, std::nullopt);
}

bool SendViewModel::_hasTaprootInput(const PendingTransaction& transaction) const {
    return currentWallet()->type() == WalletType::bitcoin && transaction.hasTaprootInputs();
}

void SendViewModel::checkTradeTransaction(const PendingTransaction& built, const Trade& swapTrade,
                                          const ExchangeProvider& swapProvider) const {
    const QString amountText = smartAmountSanitizer(swapTrade.amount);
    if (isProvider(swapProvider, ExchangeProviderDescription::nearIntents()) &&
        swapTrade.isSendAll.value_or(false)) {
        // The intent is quoted for exactly this amount: another one is not swapped.
        const double builtAmount = numberOf(built.amountFormatted());
        const double expected = numberOf(amountText);
        if (builtAmount != expected)
            throw TransactionGenerationException(
                QStringLiteral("Transaction amount ") + numberText(builtAmount) +
                QStringLiteral(" does not match expected trade amount ") + numberText(expected));
        // The intent's own rule decides: read as numbers, the two are the same amount.
        return;
    }
    if (isProvider(swapProvider, ExchangeProviderDescription::thorChain())) {
        if (built.outputCount() > 10)
            throw TransactionGenerationException(
                QStringLiteral("THORChain does not support more than 10 outputs"));
        if (_hasTaprootInput(built))
            throw TransactionGenerationException(
                QStringLiteral("THORChain does not support Taproot addresses"));
    }
    // What the wallet built must be what the trade was agreed for: exactly its amount, or for a send-all
    // deposit at most that (the fee comes off the whole balance).
    const Money paid = built.amount();
    const std::optional<Money> agreed = Money::trySafeParse(amountText, paid.currency());
    if (!agreed)
        throw TransactionGenerationException(QStringLiteral("Trade amount must be greater than 0"));
    bool sendAll = swapTrade.isSendAll.value_or(false);
    for (const auto& output : outputs.values())
        sendAll = sendAll || output->sendAll.get();
    const int order = paid.compareTo(*agreed);
    if (order > 0 || (order < 0 && !sendAll))
        throw TransactionGenerationException(
            QStringLiteral("The transaction pays ") + paid.toStringWithPrecision() +
            QStringLiteral(", the trade expects ") + agreed->toStringWithPrecision());
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
SendViewModel::_createJupiterSwapTransaction(std::shared_ptr<WalletBase> wallet, Trade swapTrade,
                                             std::shared_ptr<ExchangeProvider> swapProvider) {
    try {
        const CryptoCurrency::Ptr sol = CryptoCurrency::deserialize(currency_raw::sol);
        const double feeNumber = swapTrade.fee && *swapTrade.fee > 0 ? *swapTrade.fee : 0.0005;
        const Money fee = Money::trySafeParse(numberText(feeNumber), sol).value_or(Money::zero(sol));
        const CryptoCurrency::Ptr paidCurrency = swapTrade.from ? swapTrade.from : sol;
        const Money amount =
            Money::tryParse(smartAmountSanitizer(swapTrade.amount), paidCurrency, false, false)
                .value_or(Money::zero(paidCurrency));
        const auto execution = std::dynamic_pointer_cast<JupiterSwapExecution>(swapProvider);
        if (!execution)
            throw QovaException(QStringLiteral("the provider cannot execute a swap"));
        co_return co_await solana()->signAndPrepareJupiterSwapTransaction(
            *wallet, *swapTrade.routerData, *swapTrade.routerValue, amount, fee, execution);
    } catch (const QovaException& error) {
        logLine(QStringLiteral("Jupiter swap error: ") + error.message());
        throw TransactionGenerationException(QStringLiteral("Failed to process Jupiter swap: ") +
                                             error.message());
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Jupiter swap error: ") + QString::fromUtf8(error.what()));
        throw TransactionGenerationException(QStringLiteral("Failed to process Jupiter swap: ") +
                                             QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> SendViewModel::_updateSolanaTrade(bool success, QString transactionId) {
    if (!trade || !provider || provider->title() != QStringLiteral("Jupiter") ||
        currentWallet()->type() != WalletType::solana)
        co_return;
    trade->txId = transactionId;
    trade->stateRaw = success ? TradeState::completed().raw() : TradeState::failed().raw();
    trade->save();
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
SendViewModel::createTransaction(std::shared_ptr<ExchangeProvider> swapProvider, std::optional<Trade> swapTrade) {
    const std::shared_ptr<bool> alive = m_alive;
    int ticket = 0;
    reactive::runInAction([&] {
        trade = swapTrade;
        provider = swapProvider;
        ticket = ++requestCounter;
        cancelDeviceTimer();
        m_swapsXyzApproval.reset();
        pendingTransaction.set(nullptr);
        m_publishedTicket.reset();
        if (!state.get().isExecuting())
            state.set(ExecutionState::executing());
    });
    const auto w = currentWallet();
    std::shared_ptr<bool> ownTimer;
    std::exception_ptr failure;
    try {
        if (w->isHardwareWallet()) {
            if (w->type() == WalletType::monero) {
                startDeviceTimer(ticket);
                ownTimer = m_deviceTimer;
            } else {
                reactive::runInAction([&] { state.set(ExecutionState::awaitingDeviceResponse()); });
            }
        }
        // The routing service prepared the call itself: its own steps, failures and approvals.
        if (isSwapsXyzCall(*w, swapTrade, swapProvider.get()))
            co_return co_await _createSwapsXyzTransaction(ticket, *swapTrade);
        const bool jupiter =
            swapTrade && swapProvider && isProvider(*swapProvider, ExchangeProviderDescription::jupiter());
        if (jupiter && w->type() == WalletType::solana && swapTrade->routerData &&
            !swapTrade->routerData->isEmpty() && swapTrade->routerValue &&
            !swapTrade->routerValue->isEmpty() && solana()) {
            const std::shared_ptr<PendingTransaction> signedSwap =
                co_await _createJupiterSwapTransaction(w, *swapTrade, swapProvider);
            if (!*alive)
                co_return std::shared_ptr<PendingTransaction>();
            if (ticket != requestCounter) {
                if (ownTimer)
                    *ownTimer = false;
                co_return std::shared_ptr<PendingTransaction>();
            }
            reactive::runInAction([&] {
                pendingTransaction.set(signedSwap);
                m_publishedTicket = ticket;
                state.set(ExecutionState::success());
            });
            co_return signedSwap;
        }
        // A Jupiter trade's input address is the user's own: paid as a plain send it would swap nothing and
        // still be recorded as done.
        if (jupiter)
            throw TransactionGenerationException(
                QStringLiteral("Failed to process Jupiter swap: the trade carries no swap transaction"));

        bool anySendAll = false;
        BigInt total = 0;
        for (const auto& output : outputs.values()) {
            anySendAll = anySendAll || output->sendAll.get();
            total += output->cryptoAmountMoney.get().amount();
        }
        if (!anySendAll && total <= 0)
            throw TransactionGenerationException(QStringLiteral("Amount must be greater than 0"));
        if (swapTrade && swapProvider) {
            const CryptoCurrency::Ptr paidCurrency =
                swapTrade->from ? swapTrade->from : selectedCryptoCurrency.get();
            const std::optional<Money> tradeAmount =
                Money::tryParse(smartAmountSanitizer(swapTrade->amount), paidCurrency, false, false);
            if (!tradeAmount || tradeAmount->sign() <= 0)
                throw TransactionGenerationException(QStringLiteral("Trade amount must be greater than 0"));
            // The deposit goes to the trade's address only, in the trade's currency: checked before the
            // wallet (or its device) is asked to sign anything.
            const QString deposit = swapTrade->inputAddress.value_or(QString()).trimmed();
            if (deposit.isEmpty())
                throw TransactionGenerationException(QStringLiteral("The trade has no deposit address"));
            const bool hexAddresses = isEvmWalletType(w->type());
            for (const auto& output : outputs.values())
                if (!sameAddress(paidAddress(*output), deposit, hexAddresses))
                    throw TransactionGenerationException(
                        QStringLiteral("The transaction does not pay the trade's deposit address ") +
                        deposit);
            if (swapTrade->from && !swapTrade->from->titleAndTagEqual(*selectedCryptoCurrency.get()))
                throw TransactionGenerationException(
                    QStringLiteral("The transaction sends ") + selectedCryptoCurrency.get()->title() +
                    QStringLiteral(", the trade expects ") + swapTrade->from->title());
        }
        const auto credentials = _credentials(swapProvider);
        const std::shared_ptr<PendingTransaction> built = co_await w->createTransaction(credentials);
        if (!*alive)
            co_return std::shared_ptr<PendingTransaction>();
        if (ticket != requestCounter) {
            if (ownTimer)
                *ownTimer = false;
            co_return std::shared_ptr<PendingTransaction>();
        }
        if (!built)
            throw TransactionGenerationException(QStringLiteral("The wallet built no transaction"));
        if (swapTrade && swapProvider)
            checkTradeTransaction(*built, *swapTrade, *swapProvider);
        reactive::runInAction([&] {
            pendingTransaction.set(built);
            m_publishedTicket = ticket;
            if (w->type() == WalletType::bitcoin && bitcoin()) {
                const SendOutputs views = sendOutputs();
                const SendOutputs& updated = bitcoin()->updateOutputs(*built, views);
                if (updated.size() == outputs.size())
                    for (std::size_t i = 0; i < updated.size(); ++i)
                        if (const auto output = Output::fromSendOutput(updated[i]);
                            output && output != outputs[i])
                            outputs.set(i, output);
            }
            state.set(ExecutionState::success());
        });
        co_return built;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return std::shared_ptr<PendingTransaction>();
    if (ticket == requestCounter) {
        const QString text = translateErrorMessage(failure, w->type(), currency());
        reactive::runInAction([&] {
            cancelDeviceTimer();
            // A failed build leaves nothing that a commit could broadcast.
            pendingTransaction.set(nullptr);
            m_publishedTicket.reset();
            state.set(ExecutionState::failure(text));
        });
    } else if (ownTimer) {
        *ownTimer = false;
    }
    co_return std::shared_ptr<PendingTransaction>();
}

// ---- committing ----

QCoro::Task<void> SendViewModel::commitTransaction() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<PendingTransaction> transaction = pendingTransaction.get();
    if (!transaction || !m_publishedTicket || *m_publishedTicket != requestCounter)
        throw TransactionGenerationException(
            QStringLiteral("Pending transaction doesn't exist. It should not be happened."));
    if (isShownApproval(transaction)) {
        co_await _commitSwapsXyzApproval(m_swapsXyzApproval);
        co_return;
    }
    const auto w = currentWallet();
    // What the follow-ups need, taken now: a new send may replace every field before they run.
    auto snapshot = std::make_shared<CommitSnapshot>();
    snapshot->wallet = w;
    snapshot->transaction = transaction;
    snapshot->selectedCurrency = selectedCryptoCurrency.get();
    snapshot->saveRecipients = m_c.appStore->settingsStore->shouldSaveRecipientAddress.get();
    snapshot->firstOutputAmount =
        outputs.empty() ? Money::zero(snapshot->selectedCurrency) : outputs[0]->cryptoAmountMoney.get();
    for (const auto& output : outputs.values()) {
        const QString extracted = output->extractedAddress.get().trimmed();
        snapshot->recipients << (extracted.isEmpty() ? output->address.get().trimmed() : extracted);
        snapshot->notes << output->note.get();
    }
    const std::optional<OpenCryptoPayRequest> ocp = ocpRequest.get();
    const std::optional<Trade> paidTrade = trade;
    const std::shared_ptr<ExchangeProvider> paidProvider = provider;
    reactive::runInAction([&] {
        state.set(isHardwareMonero(*w) ? ExecutionState::awaitingDeviceResponse()
                                       : ExecutionState::committing());
    });

    std::exception_ptr failure;
    try {
        if (ocp)
            co_await _handleOcpRequest(transaction, snapshot->selectedCurrency, *ocp);
        else if (transaction->shouldCommitUR())
            co_await _commitUR(transaction);
        else
            co_await transaction->commit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        const QString text = translateErrorMessage(failure, w->type(), currency());
        reactive::runInAction([&] { state.set(ExecutionState::failure(text)); });
        // A swap that went out and failed on its way keeps the signature of what was sent.
        QString signature;
        try {
            std::rethrow_exception(failure);
        } catch (const JupiterSwapFailedException& swapFailure) {
            signature = swapFailure.signature();
        } catch (...) {
        }
        try {
            co_await _updateSolanaTrade(false, signature);
        } catch (const std::exception& error) {
            printV(QStringLiteral("The failed swap was not recorded on its trade: ") +
                   QString::fromUtf8(error.what()));
        }
        co_return;
    }

    // Sent: from here on nothing may suggest that the payment failed, or the user might pay twice.
    reactive::runInAction([&] {
        state.set(ExecutionState::committed());
        // The broadcast transaction can never be committed again.
        if (pendingTransaction.get() == transaction)
            m_publishedTicket.reset();
    });
    try {
        co_await _updateSolanaTrade(true, transaction->id());
    } catch (const std::exception& error) {
        // The swap went out; only its record is behind, and the next look at the chain tells.
        printV(QStringLiteral("The swap was not recorded on its trade: ") + QString::fromUtf8(error.what()));
    }
    if (!*alive)
        co_return;
    try {
        snapshot->transactionId = transaction->id();
        scheduleFollowUps(snapshot);
        if (paidTrade)
            startSwapsXyzRegistration(*paidTrade, paidProvider, transaction);
        if (!snapshot->transactionId.isEmpty()) [[maybe_unused]]
            auto note = _addTransactionDescription(snapshot);
        const QString name = w->walletInfo() ? w->walletInfo()->name : QString();
        m_c.appStore->settingsStore->sharedPreferences().setString(
            PreferencesKey::backgroundSyncLastTrigger(name),
            m_c.now().addSecs(60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    } catch (const std::exception& error) {
        printV(QStringLiteral("After the send: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> SendViewModel::_handleOcpRequest(std::shared_ptr<PendingTransaction> transaction,
                                                   CryptoCurrency::Ptr asset, OpenCryptoPayRequest request) {
    if (!OpenCryptoPayService::requiresClientCommit(*asset)) {
        // The merchant's service broadcasts; the wallet only hands the transaction over.
        co_await m_c.ocpService->commitOpenCryptoPayRequest(transaction->hex(), asset, std::move(request),
                                                            transaction->id());
        co_return;
    }
    co_await transaction->commit();
    // Broadcast by now: a merchant that is not told any more must not make the payment look failed.
    try {
        co_await m_c.ocpService->commitOpenCryptoPayRequest(transaction->hex(), asset, std::move(request),
                                                            transaction->id());
    } catch (const std::exception& error) {
        printV(QStringLiteral("The merchant was not told of the sent transaction: ") +
               QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> SendViewModel::_commitUR(std::shared_ptr<PendingTransaction> transaction) {
    const QMap<QString, QString> payloads = co_await transaction->commitUR();
    if (!m_c.openAnimatedQrPage)
        throw QovaException(QStringLiteral("No route defined for /urqr/animated_page"));
    const bool signedResult = co_await m_c.openAnimatedQrPage(payloads);
    if (!signedResult)
        throw QovaException(QStringLiteral("Canceled by user"));
}

void SendViewModel::scheduleFollowUps(const std::shared_ptr<CommitSnapshot>& snapshot) {
    const std::shared_ptr<WalletBase>& w = snapshot->wallet;
    const WalletType type = w->type();
    const std::shared_ptr<bool> alive = m_alive;
    const auto track = [this, alive](std::chrono::milliseconds delay,
                                     std::function<QCoro::Task<void>()> work) {
        ++m_pendingFollowUps;
        schedule(delay, [this, alive, work = std::move(work)] {
            [](std::function<QCoro::Task<void>()> job, SendViewModel* self,
               std::shared_ptr<bool> living) -> QCoro::Task<void> {
                try {
                    co_await job();
                } catch (const std::exception& error) {
                    printV(QString::fromUtf8(error.what()));
                }
                if (*living)
                    --self->m_pendingFollowUps;
            }(work, this, alive);
        });
    };
    if (type == WalletType::solana && solana())
        track(std::chrono::seconds(1), [snapshot]() -> QCoro::Task<void> {
            try {
                co_await solana()->pollForTransaction(*snapshot->wallet, snapshot->transactionId);
            } catch (const std::exception& error) {
                logLine(QStringLiteral("Failed to poll for transaction: ") + QString::fromUtf8(error.what()));
            }
        });
    if (isEvmWalletType(type) || type == WalletType::bitcoin || type == WalletType::solana ||
        type == WalletType::tron || type == WalletType::nano)
        track(std::chrono::seconds(4), [snapshot]() -> QCoro::Task<void> {
            try {
                auto history = snapshot->wallet->updateTransactionsHistory();
                auto balances = snapshot->wallet->updateBalance();
                co_await history;
                co_await balances;
            } catch (const std::exception& error) {
                logLine(QStringLiteral("Failed to update transactions after send: ") +
                        QString::fromUtf8(error.what()));
            }
        });

    // The local history entry of the families whose nodes list a sent transaction only later.
    const auto& transaction = snapshot->transaction;
    const QDateTime now = QDateTime::currentDateTime();
    std::shared_ptr<TransactionInfo> entry;
    if (isEvmWalletType(type) && evm()) {
        std::optional<QString> contract;
        entry = evm()->getTransactionInfo(*snapshot->firstOutputAmount, w->chainId().value_or(0), contract,
                                          now, transaction->fee(), snapshot->transactionId,
                                          snapshot->selectedCurrency->title());
    } else if (type == WalletType::solana && solana()) {
        entry = solana()->getTransactionInfo(transaction->amount(), now, TransactionDirection::outgoing,
                                             transaction->fee(), QString(), snapshot->transactionId, true,
                                             QString());
    } else if (type == WalletType::tron && tron()) {
        const Money fee = outputs.empty() ? transaction->fee() : outputs[0]->estimatedFee.get();
        entry = tron()->getTransactionInfo(*snapshot->firstOutputAmount, now, TransactionDirection::outgoing,
                                           fee, snapshot->transactionId, true);
    }
    if (entry)
        w->transactionHistory().addOne(entry);
}

QCoro::Task<void> SendViewModel::_addTransactionDescription(std::shared_ptr<CommitSnapshot> snapshot) {
    const std::shared_ptr<bool> alive = m_alive;
    const auto box = m_c.transactionDescriptionBox;
    if (!box)
        co_return;
    try {
        QString recipients;
        for (const QString& recipient : snapshot->recipients)
            if (!recipient.isEmpty())
                recipients += recipient + QStringLiteral("\n\n");
        recipients = recipients.trimmed();
        QString notes;
        for (const QString& note : snapshot->notes)
            notes += note + QLatin1Char('\n');
        notes = notes.trimmed();

        std::optional<QString> key;
        const auto& w = snapshot->wallet;
        if (w->type() == WalletType::monero) {
            // The engine files the sent transaction a moment after the broadcast.
            co_await [this]() -> QCoro::Task<void> {
                struct Wait {
                    SendViewModel* self;
                    bool await_ready() const noexcept { return false; }
                    void await_suspend(std::coroutine_handle<> handle) {
                        self->schedule(std::chrono::milliseconds(450), [handle] { handle.resume(); });
                    }
                    void await_resume() const noexcept {}
                };
                co_await Wait{this};
            }();
            const auto records = co_await w->fetchTransactions();
            // The record of this transaction, not whichever was filed last.
            for (const auto& record : records)
                if (record && record->id().section(QLatin1Char('_'), 0, 0) == snapshot->transactionId &&
                    record->additionalInfo().contains(QStringLiteral("key")))
                    key = record->additionalInfo().value(QStringLiteral("key")).toString();
        }
        const QString primary = w->walletAddresses().primaryAddress();
        saveTransactionNote(*box, snapshot->transactionId, primary, notes);
        if (auto found = findTransactionDescription(*box, snapshot->transactionId, primary)) {
            found->record.recipientAddress =
                snapshot->saveRecipients ? std::optional<QString>(recipients) : std::nullopt;
            found->record.transactionKey = key;
            box->put(found->key, qvbox::Value::object(found->record));
        }
    } catch (const std::exception& error) {
        printV(QStringLiteral("The note of the transaction was not stored: ") +
               QString::fromUtf8(error.what()));
    }
    (void)alive;
}

QCoro::Task<void> SendViewModel::dismissTransaction() {
    std::optional<OpenCryptoPayRequest> request;
    reactive::runInAction([&] {
        ++requestCounter;
        cancelDeviceTimer();
        m_swapsXyzApproval.reset();
        state.set(ExecutionState::initialState());
        // A dismissed transaction must not be broadcast later by a stray commit.
        pendingTransaction.set(nullptr);
        m_publishedTicket.reset();
        request = ocpRequest.get();
        if (request) {
            clearOutputs();
            ocpRequest.set(std::nullopt);
        }
    });
    if (request)
        [](std::shared_ptr<OpenCryptoPayService> service, OpenCryptoPayRequest open) -> QCoro::Task<void> {
            try {
                co_await service->cancelOpenCryptoPayRequest(std::move(open));
            } catch (const std::exception& error) {
                printV(QStringLiteral("Cancelling the merchant request failed: ") +
                       QString::fromUtf8(error.what()));
            }
        }(m_c.ocpService, *request);
    co_return;
}

void SendViewModel::runReplacement(std::shared_ptr<TransactionInfo> transaction, QString newFee) {
    const std::shared_ptr<bool> alive = m_alive;
    [](SendViewModel* self, std::shared_ptr<bool> living, std::shared_ptr<TransactionInfo> tx,
       QString fee) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            int ticket = 0;
            reactive::runInAction([&] {
                self->clearOutputs();
                const auto& addresses = tx->outputAddresses();
                self->outputs[0]->address.set(addresses && !addresses->isEmpty() ? addresses->front()
                                                                                 : QString());
                ticket = ++self->requestCounter;
                self->pendingTransaction.set(nullptr);
                self->m_publishedTicket.reset();
            });
            const auto w = self->currentWallet();
            if (!bitcoin())
                throw QovaException(QStringLiteral("Replace-by-fee needs the Bitcoin engine"));
            const auto replacement = co_await bitcoin()->replaceByFee(*w, tx->id(), fee);
            if (!*living)
                co_return;
            reactive::runInAction([&] {
                self->pendingTransaction.set(replacement);
                self->m_publishedTicket = ticket;
                self->state.set(ExecutionState::success());
            });
            co_return;
        } catch (const QovaException& error) {
            if (*living)
                reactive::runInAction([&] { self->state.set(ExecutionState::failure(error.message())); });
        } catch (const std::exception& error) {
            if (*living)
                reactive::runInAction(
                    [&] { self->state.set(ExecutionState::failure(QString::fromUtf8(error.what()))); });
        }
    }(this, alive, std::move(transaction), std::move(newFee));
}

QCoro::Task<void> SendViewModel::replaceByFee(std::shared_ptr<TransactionInfo> transaction, QString newFee) {
    const std::shared_ptr<bool> alive = m_alive;
    reactive::runInAction([&] { state.set(ExecutionState::executing()); });
    try {
        if (!bitcoin())
            throw QovaException(QStringLiteral("Replace-by-fee needs the Bitcoin engine"));
        const auto w = currentWallet();
        const bool sufficient = co_await bitcoin()->isChangeSufficientForFee(*w, transaction->id(), newFee);
        if (!*alive)
            co_return;
        if (sufficient) {
            runReplacement(transaction, newFee);
            co_return;
        }
        const auto weakAlive = std::weak_ptr<bool>(alive);
        reactive::runInAction([&] {
            state.set(ExecutionState::awaitingConfirmation(
                QStringLiteral("Confirm Fee Deduction"),
                QStringLiteral("Do you agree to deduct the fee from the output?"),
                [this, weakAlive, transaction, newFee] {
                    if (const auto living = weakAlive.lock(); living && *living)
                        runReplacement(transaction, newFee);
                },
                [this, weakAlive] {
                    if (const auto living = weakAlive.lock(); living && *living)
                        reactive::runInAction([&] {
                            state.set(ExecutionState::failure(QStringLiteral("Insufficient change for fee")));
                        });
                }));
        });
    } catch (const QovaException& error) {
        if (*alive)
            reactive::runInAction([&] { state.set(ExecutionState::failure(error.message())); });
    } catch (const std::exception& error) {
        if (*alive)
            reactive::runInAction(
                [&] { state.set(ExecutionState::failure(QString::fromUtf8(error.what()))); });
    }
}

// ---- OpenCryptoPay ----

QCoro::Task<std::optional<PaymentRequest>> SendViewModel::getOpenCryptoPayRequest(QString text) {
    const std::shared_ptr<bool> alive = m_alive;
    const auto w = currentWallet();
    const CryptoCurrency::Ptr asset = selectedCryptoCurrency.get();
    std::exception_ptr failure;
    bool unsupported = false;
    try {
        const OpenCryptoPayRequest request = co_await m_c.ocpService->getOpenCryptoPayInvoice(text);
        const QString address = co_await m_c.ocpService->getOpenCryptoPayAddress(request, asset);
        if (!*alive)
            co_return std::nullopt;
        reactive::runInAction([&] {
            ocpRequest.set(request);
            clearOutputs();
        });
        co_return PaymentRequest::fromUri(PaymentRequest::parseUri(address));
    } catch (const OpenCryptoPayNotSupportedException& error) {
        printV(error.toString());
        unsupported = true;
        failure = std::current_exception();
    } catch (const std::exception& error) {
        printV(QString::fromUtf8(error.what()));
        failure = std::current_exception();
    }
    if (!*alive)
        co_return std::nullopt;
    if (unsupported && w->type() == WalletType::bitcoin) {
        reactive::runInAction([&] { state.set(ExecutionState::initialState()); });
    } else {
        const QString message = translateErrorMessage(failure, w->type(), currency());
        reactive::runInAction([&] { state.set(ExecutionState::failure(message)); });
    }
    co_return std::nullopt;
}

} // namespace qv
