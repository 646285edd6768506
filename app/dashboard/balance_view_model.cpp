#include "dashboard/balance_view_model.h"

#include "core/amount_text.h"
#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_info.h"
#include "proxies/proxy_globals.h"
#include "settings/fiat_disabled.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const QString kFiatMask = QStringLiteral("●●●●●");
const QString kCryptoMask = QStringLiteral("●●●●●●");
// Every amount is brought to this many decimals for the gross order; no currency has more.
constexpr int kSortScale = 40;

bool isHidden(const BalanceDisplayMode* mode) {
    return mode == &BalanceDisplayMode::hiddenBalance();
}

bool isTableEntry(const CryptoCurrency& currency, int raw) {
    return &currency == CryptoCurrency::deserialize(raw).get();
}

bool isToken(const CryptoCurrency& currency) {
    return dynamic_cast<const Erc20Token*>(&currency) || dynamic_cast<const SPLToken*>(&currency);
}

BigInt grossKey(const Money& amount) {
    const int decimals = amount.decimals();
    if (decimals <= kSortScale)
        return amount.amount() * pow10(kSortScale - decimals);
    return amount.amount() / pow10(decimals - kSortScale);
}

double amountValue(const Money& amount) {
    bool ok = false;
    const double value = amount.toString().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

BalanceViewModel::BalanceViewModel(std::shared_ptr<AppStore> app, std::shared_ptr<FiatConversionStore> fiat,
                                   std::shared_ptr<SettingsStore> settings)
    : appStore(std::move(app)), fiatConvertationStore(std::move(fiat)), settingsStore(std::move(settings)),
      price([this] { return priceOf(wallet.get()->currency()).value_or(0.0); }),
      savedDisplayMode([this] { return settingsStore->balanceDisplayMode.get(); }),
      displayMode([this] { return savedDisplayMode.get(); }),
      isFiatDisabled([this] { return qv::isFiatDisabled(*settingsStore); }),
      sortBalanceBy([this] { return settingsStore->sortBalanceBy.get(); }),
      pinNativeToken([this] { return settingsStore->pinNativeTokenAtTop.get(); }),
      isEVMCompatible([this] { return isEvmWalletType(wallet.get()->type()); }),
      isHomeScreenSettingsEnabled([this] {
          const WalletType type = wallet.get()->type();
          return isEvmWalletType(type) || type == WalletType::solana || type == WalletType::tron ||
                 type == WalletType::zano;
      }),
      hasAccounts([this] { return wallet.get()->hasAccountsSupport(); }), asset([this] {
          WalletBase& w = *wallet.get();
          if (isEvmWalletType(w.type())) {
              if (EVM* proxy = evm()) {
                  if (const std::optional<ChainInfo> chain = proxy->getCurrentChain(w))
                      return chain->name;
              }
          }
          return walletTypeToDisplayName(w.type());
      }),
      availableBalanceLabel([this] {
          return isHidden(displayMode.get()) ? QStringLiteral("Long Press to Show Balance")
                                             : QStringLiteral("Available Balance");
      }),
      additionalBalanceLabel([this] {
          const WalletType type = wallet.get()->type();
          if (isEvmWalletType(type) || type == WalletType::solana || type == WalletType::tron)
              return QStringLiteral("Full Balance");
          if (type == WalletType::nano || type == WalletType::banano)
              return QStringLiteral("Receivable Balance");
          return QStringLiteral("Unconfirmed Balance");
      }),
      secondAvailableBalanceLabel([this] {
          return wallet.get()->type() == WalletType::litecoin ? QStringLiteral("Confirmed MWEB")
                                                              : QStringLiteral("Confirmed Balance");
      }),
      secondAdditionalBalanceLabel([this] {
          return wallet.get()->type() == WalletType::litecoin ? QStringLiteral("Unconfirmed MWEB")
                                                              : QStringLiteral("Unconfirmed Balance");
      }),
      hasSecondAvailableBalance([this] {
          const WalletType type = wallet.get()->type();
          return type == WalletType::bitcoin || (type == WalletType::litecoin && mwebEnabled.get());
      }),
      hasSecondAdditionalBalance([this] {
          WalletBase& w = *wallet.get();
          const bool litecoin = w.type() == WalletType::litecoin && mwebEnabled.get();
          if (!litecoin && w.type() != WalletType::bitcoin)
              return false;
          const auto entry =
              w.balance.get(CryptoCurrency::deserialize(litecoin ? currency_raw::ltc : currency_raw::btc));
          return entry && *entry && (*entry)->secondAdditional() && !(*entry)->secondAdditional()->isZero();
      }),
      balances([this] { return buildBalances(); }), formattedBalances([this] {
          std::vector<BalanceRecord> sorted = balances.get();
          // Read once: the comparison itself reads no observable.
          const BalanceOrder order = currentOrder();
          std::sort(sorted.begin(), sorted.end(),
                    [&order](const BalanceRecord& a, const BalanceRecord& b) { return order.before(a, b); });
          return sorted;
      }),
      combinedFiatBalance([this] {
          if (isHidden(displayMode.get()))
              return kFiatMask;
          double sum = 0;
          bool known = true;
          wallet.get()->balance.forEach(
              [&](const CryptoCurrency::Ptr& currency, const std::shared_ptr<Balance>& b) {
                  if (!b)
                      return;
                  const Money own =
                      b->secondAvailable() ? b->available() - *b->secondAvailable() : b->available();
                  // Nothing held adds nothing at any price; what is held without a price leaves the
                  // total unknown (a suspected scam is shown with no value and counts for nothing).
                  if (own.isZero() || currency->isPotentialScam())
                      return;
                  QString text = calculateFiatAmount(priceOf(currency), own.toString());
                  if (isUnknownValueText(text)) {
                      known = false;
                      return;
                  }
                  text.remove(QLatin1Char(','));
                  bool ok = false;
                  const double value = text.toDouble(&ok);
                  if (ok)
                      sum += value;
              });
          if (!known)
              return unknownValueText();
          return withLocalSeperator(twoDecimalText(sum), settingsStore->languageCode.get());
      }),
      showCombinedBalance([this] {
          if (wallet.get()->type() == WalletType::bitcoin || balances.get().size() == 1)
              return false;
          const std::shared_ptr<WalletInfo>& info = wallet.get()->walletInfo();
          if (info && !info->showCombinedBalance)
              return false;
          // A total nobody knows is no balance to show: the card shows the coin's amount until a price
          // is known for everything the wallet holds.
          return !isUnknownValueText(combinedFiatBalance.get());
      }) {
    const std::shared_ptr<WalletBase>& current = appStore->wallet.get();
    if (!current)
        throw QovaException(QStringLiteral("The balances need a current wallet"));
    reactive::runInAction([&] { onWalletChange(current); });
    m_reactions.push_back(reactive::reaction([this] { return appStore->wallet.get(); },
                                             [this](const std::shared_ptr<WalletBase>& next) {
                                                 onWalletChange(next);
                                                 checkMweb();
                                             }));
    checkMweb();
    m_reactions.push_back(reactive::reaction([this] { return settingsStore->mwebAlwaysScan.get(); },
                                             [this](bool) { checkMweb(); }));
}

void BalanceViewModel::onWalletChange(const std::shared_ptr<WalletBase>& next) {
    if (!next)
        return;
    wallet.set(next);
    const std::shared_ptr<WalletInfo>& info = next->walletInfo();
    isShowCard.set(!info || info->showIntroQovaPayCard.value_or(true));
}

void BalanceViewModel::checkMweb() {
    const std::shared_ptr<WalletBase>& current = appStore->wallet.get();
    if (!current || current->type() != WalletType::litecoin)
        return;
    Bitcoin* proxy = bitcoin();
    if (!proxy)
        return;
    const bool enabled = proxy->getMwebEnabled(*current);
    reactive::runInAction([&] { mwebEnabled.set(enabled); });
}

std::optional<double> BalanceViewModel::priceOf(const CryptoCurrency::Ptr& currency) const {
    return fiatConvertationStore->prices.get(currency);
}

BalanceRecord BalanceViewModel::record(const CryptoCurrency::Ptr& currency,
                                       const std::shared_ptr<Balance>& balance) const {
    BalanceRecord r;
    r.balance = balance;
    r.asset = currency;
    const std::shared_ptr<const AmountParsingProxy> proxy = appStore->amountParsingProxy.get();
    r.formattedAssetTitle = proxy->getCryptoSymbol(*currency);
    const bool fiatOff = isFiatDisabled.get();
    r.fiatCurrency = fiatOff ? nullptr : settingsStore->fiatCurrency.get();
    const Money& available = balance->available();
    r.grossSortKey = grossKey(available);
    r.fiatSortKey = std::fabs(amountValue(available) * priceOf(currency).value_or(0.0));
    if (!std::isfinite(r.fiatSortKey))
        r.fiatSortKey = 0;
    if (isHidden(displayMode.get())) {
        r.fiatAvailableAmount = kFiatMask;
        r.fiatSecondAvailableAmount = kFiatMask;
        r.availableBalance = kCryptoMask;
        r.secondAvailableBalance = kCryptoMask;
        return r;
    }

    // A suspected scam shows no value; BTC on Lightning and BTC tokens elsewhere are priced as BTC.
    std::optional<double> unitPrice;
    if (!currency->isPotentialScam()) {
        CryptoCurrency::Ptr priced = currency;
        const bool btcToken = (dynamic_cast<const TronToken*>(currency.get()) ||
                               dynamic_cast<const SPLToken*>(currency.get())) &&
                              currency->title() == QLatin1String("BTC");
        if (isTableEntry(*currency, currency_raw::btcln) || btcToken)
            priced = CryptoCurrency::deserialize(currency_raw::btc);
        unitPrice = priceOf(priced);
    }
    const QString language = settingsStore->languageCode.get();
    r.languageCode = language;
    if (!fiatOff) {
        r.fiatAvailableAmount = calculateFiatAmount(unitPrice, available.toString(), true);
        r.fiatSecondAvailableAmount =
            balance->secondAvailable()
                ? calculateFiatAmount(unitPrice, balance->secondAvailable()->toString(), true)
                : QStringLiteral("0.00");
    }
    r.availableBalance = amountText(available);
    if (balance->secondAvailable())
        r.secondAvailableBalance = amountText(*balance->secondAvailable());
    return r;
}

QString BalanceViewModel::amountText(const Money& amount) const {
    return withLocalSeperator(appStore->amountParsingProxy.get()->asDisplayString(amount),
                              settingsStore->languageCode.get());
}

std::vector<BalanceRecord> BalanceViewModel::buildBalances() const {
    std::vector<BalanceRecord> records;
    wallet.get()->balance.forEach(
        [&](const CryptoCurrency::Ptr& currency, const std::shared_ptr<Balance>& balance) {
            if (currency && balance)
                records.push_back(record(currency, balance));
        });
    return records;
}

BalanceOrder BalanceViewModel::currentOrder() const {
    WalletBase& w = *wallet.get();
    BalanceOrder order;
    order.pinned = pinNativeToken.get() ? w.currency() : nullptr;
    order.tokensWithFundsFirst = isEvmWalletType(w.type()) || w.type() == WalletType::solana;
    order.by = sortBalanceBy.get();
    return order;
}

bool BalanceOrder::before(const BalanceRecord& a, const BalanceRecord& b) const {
    // Ranks first, so that the order is one consistent ordering (the sort needs it to be one): the
    // pinned coin, then (on token wallets) what holds something before tokens that hold nothing, then
    // the chosen order.
    if (pinned) {
        const bool aPinned = pinned->isSameCurrency(*a.asset);
        const bool bPinned = pinned->isSameCurrency(*b.asset);
        if (aPinned != bPinned)
            return aPinned;
    }
    if (tokensWithFundsFirst) {
        const bool aFirst = a.balance->available().sign() > 0 || !isToken(*a.asset);
        const bool bFirst = b.balance->available().sign() > 0 || !isToken(*b.asset);
        if (aFirst != bFirst)
            return aFirst;
    }
    switch (by) {
    case SortBalanceBy::FiatBalance:
        return a.fiatSortKey > b.fiatSortKey;
    case SortBalanceBy::GrossBalance:
        return a.grossSortKey > b.grossSortKey;
    case SortBalanceBy::Alphabetical:
        return QString::compare(a.asset->title(), b.asset->title(), Qt::CaseSensitive) < 0;
    }
    return false;
}

void BalanceViewModel::switchBalanceValue() {
    reactive::runInAction([this] {
        if (savedDisplayMode.get() == &BalanceDisplayMode::displayableBalance()) {
            settingsStore->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance());
            settingsStore->balanceHideCounter.set(settingsStore->balanceHideCounter.get() + 1);
        } else {
            settingsStore->balanceDisplayMode.set(&BalanceDisplayMode::displayableBalance());
        }
    });
}

std::optional<QString> BalanceViewModel::accountFiatBalance(const Money& accountBalance) const {
    if (isFiatDisabled.get())
        return std::nullopt;
    const QString amount = isHidden(savedDisplayMode.get())
                               ? kFiatMask
                               : withLocalSeperator(calculateFiatAmount(priceOf(wallet.get()->currency()),
                                                                        accountBalance.toString()),
                                                    settingsStore->languageCode.get());
    return amount + QLatin1Char(' ') + settingsStore->fiatCurrency.get()->title();
}

Money BalanceViewModel::additionalBalance(const CryptoCurrency::Ptr& currency) const {
    WalletBase& w = *wallet.get();
    const std::optional<std::shared_ptr<Balance>> entry = w.balance.get(currency);
    if (!entry || !*entry)
        throw QovaException(QStringLiteral("No balance for ") + w.currency()->toString());
    const Money& additional = (*entry)->additional();
    if (isHidden(displayMode.get()) || additional.isZero())
        return Money::zero(currency);
    return additional;
}

bool BalanceViewModel::hasAdditionalBalance(const CryptoCurrency::Ptr& currency) const {
    const bool nonZero = !additionalBalance(currency).isZero();
    const WalletType type = wallet.get()->type();
    const bool ofType = type == WalletType::monero || type == WalletType::wownero ||
                        type == WalletType::zano || type == WalletType::decred || type == WalletType::zcash;
    return ofType && nonZero;
}

std::optional<BalanceRecord> BalanceViewModel::getMainBalanceRecord(bool isLightningMode) const {
    const std::vector<BalanceRecord>& records = formattedBalances.get();
    if (isLightningMode)
        return records.size() >= 2 ? std::optional<BalanceRecord>(records[1]) : std::nullopt;
    const std::shared_ptr<WalletInfo>& info = wallet.get()->walletInfo();
    if (info && info->favoriteTokenAddress) {
        for (const BalanceRecord& r : records) {
            if (getTokenAddressBasedOnWallet(r.asset) == info->favoriteTokenAddress)
                return r;
        }
    }
    return records.empty() ? std::nullopt : std::optional<BalanceRecord>(records.front());
}

std::optional<QString>
BalanceViewModel::getTokenAddressBasedOnWallet(const CryptoCurrency::Ptr& currency) const {
    const WalletType type = wallet.get()->type();
    if (type == WalletType::tron) {
        if (const auto* token = dynamic_cast<const TronToken*>(currency.get()))
            return token->contractAddress();
        return std::nullopt;
    }
    if (type == WalletType::solana) {
        Solana* proxy = solana();
        if (!proxy)
            return std::nullopt;
        return proxy->getTokenAddress(*currency);
    }
    if (isEvmWalletType(type)) {
        if (const auto* token = dynamic_cast<const Erc20Token*>(currency.get()))
            return token->contractAddress();
    }
    return std::nullopt;
}

CurrencyPickerBalanceMap currencyPickerBalances(const BalanceViewModel& balances) {
    CurrencyPickerBalanceMap map;
    const bool fiatOff = balances.isFiatDisabled.get();
    for (const BalanceRecord& record : balances.formattedBalances.get()) {
        if (!record.asset)
            continue;
        CurrencyPickerBalance entry;
        entry.amountText = record.availableBalance + QLatin1Char(' ') + record.asset->title();
        if (!fiatOff) {
            const QString symbol = record.fiatCurrency ? record.fiatCurrency->symbol() : QString();
            entry.fiatText = record.fiatAvailableAmount + QLatin1Char(' ') + symbol;
            bool ok = false;
            const double value = record.fiatAvailableAmount.toDouble(&ok);
            if (ok)
                entry.fiatValue = value;
        }
        map.emplace_back(record.asset, std::move(entry));
    }
    return map;
}

} // namespace qv
