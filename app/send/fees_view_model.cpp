#include "send/fees_view_model.h"

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/transaction_priority.h"
#include "proxies/proxy_globals.h"
#include "settings/fiat_disabled.h"

#include <QStringList>

namespace qv {

namespace {

template <class T> QList<const TransactionPriority*> inOrder(std::initializer_list<const T*> items) {
    QList<const TransactionPriority*> out;
    for (const T* item : items)
        out.append(item);
    return out;
}

template <class T> QList<const TransactionPriority*> fastMediumSlow() {
    return inOrder<T>({&T::fast(), &T::medium(), &T::slow()});
}

bool isChainWithoutPriorities(int chainId) {
    return chainId == 56 || chainId == 4663 || chainId == 42161;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QList<const TransactionPriority*> priorityForWalletType(WalletType type, std::optional<int> chainId) {
    if (!chainId && type == WalletType::bsc)
        chainId = 56;
    if (isEvmWalletType(type) && chainId && isChainWithoutPriorities(*chainId))
        return {};
    switch (type) {
    case WalletType::bitcoin:
        return inOrder<BitcoinTransactionPriority>(
            {&BitcoinTransactionPriority::fast(), &BitcoinTransactionPriority::medium(),
             &BitcoinTransactionPriority::slow(), &BitcoinTransactionPriority::custom()});
    case WalletType::litecoin:
        return fastMediumSlow<LitecoinTransactionPriority>();
    case WalletType::bitcoinCash:
        return fastMediumSlow<BitcoinCashTransactionPriority>();
    case WalletType::dogecoin:
        return fastMediumSlow<DogecoinTransactionPriority>();
    case WalletType::monero:
    case WalletType::zcash:
        return inOrder<MoneroTransactionPriority>(
            {&MoneroTransactionPriority::slow(), &MoneroTransactionPriority::automatic(),
             &MoneroTransactionPriority::medium(), &MoneroTransactionPriority::fast(),
             &MoneroTransactionPriority::fastest()});
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::bsc:
        return fastMediumSlow<EVMChainTransactionPriority>();
    case WalletType::arbitrum:
    case WalletType::robinhood:
    case WalletType::solana:
    case WalletType::tron:
    case WalletType::nano:
    case WalletType::banano:
    case WalletType::haven:
    case WalletType::none:
        return {};
    case WalletType::wownero:
    case WalletType::zano:
    case WalletType::decred:
        break;
    }
    throw BadWalletTypeException(QStringLiteral("Unexpected wallet type: ") + enumToString(type));
}

FeesViewModel::FeesViewModel(std::shared_ptr<AppStore> appStore)
    : WalletChangeListenerViewModel(appStore), feesWallet(_wallet.get()),
      walletType([this] { return feesWallet.get()->type(); }), hasFees([this] {
          return walletType.get() != WalletType::nano && walletType.get() != WalletType::banano;
      }),
      hasFeesPriority([this] { return !priorityForWalletType(walletType.get(), chainId()).isEmpty(); }),
      isElectrumWallet([this] { return isElectrumWalletType(walletType.get()); }),
      customBitcoinFeeRate([this] { return m_appStore->settingsStore->customBitcoinFeeRate.get(); }),
      fiatCurrency([this] { return m_appStore->settingsStore->fiatCurrency.get(); }),
      m_appStore(std::move(appStore)) {
    SettingsStore& settings = *m_appStore->settingsStore;
    const WalletType type = reactive::untracked([this] { return walletType.get(); });
    const std::optional<int> chain = chainId();
    const TransactionPriority* stored = settings.getPriority(type, chain);
    if (type == WalletType::bitcoin && stored == &BitcoinTransactionPriority::custom())
        setTransactionPriority(&BitcoinTransactionPriority::medium());
    const QList<const TransactionPriority*> offered = priorityForWalletType(type, chain);
    if (!offered.contains(stored) && !offered.isEmpty())
        setTransactionPriority(offered.first());
}

void FeesViewModel::onWalletChange(const std::shared_ptr<WalletBase>& newWallet) {
    if (newWallet)
        reactive::runInAction([&] { feesWallet.set(newWallet); });
}

std::optional<int> FeesViewModel::chainId() const {
    const std::shared_ptr<WalletBase>& current = feesWallet.get();
    return isEvmWalletType(current->type()) ? current->chainId() : std::nullopt;
}

void FeesViewModel::setCustomBitcoinFeeRate(qint64 rate) {
    reactive::runInAction([&] { m_appStore->settingsStore->customBitcoinFeeRate.set(rate); });
}

const TransactionPriority* FeesViewModel::transactionPriority() const {
    if (const TransactionPriority* stored =
            m_appStore->settingsStore->getPriority(walletType.get(), chainId()))
        return stored;
    if (!hasFeesPriority.get())
        return nullptr;
    throw BadWalletTypeException(QStringLiteral("Unexpected type ") + enumToString(walletType.get()));
}

std::optional<int> FeesViewModel::maxCustomFeeRate() const {
    Bitcoin* proxy = bitcoin();
    if (walletType.get() != WalletType::bitcoin || !proxy)
        return std::nullopt;
    // Ten times a Fast rate the server never gave is no bound at all: there is none.
    const int largest = proxy->getMaxCustomFeeRate(*feesWallet.get());
    return largest >= 1 ? std::optional<int>(largest) : std::nullopt;
}

bool FeesViewModel::isLowFee() const {
    if (!hasFeesPriority.get() || chainId() == 42161)
        return false;
    const TransactionPriority* chosen = transactionPriority();
    switch (walletType.get()) {
    case WalletType::monero:
    case WalletType::haven:
    case WalletType::wownero:
    case WalletType::zano:
        return chosen == &MoneroTransactionPriority::slow();
    case WalletType::bitcoin:
        return chosen == &BitcoinTransactionPriority::slow();
    case WalletType::litecoin:
        return chosen == &LitecoinTransactionPriority::slow();
    case WalletType::bitcoinCash:
        return chosen == &BitcoinCashTransactionPriority::slow();
    case WalletType::dogecoin:
        return chosen == &DogecoinTransactionPriority::slow();
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::bsc:
        return chosen == &EVMChainTransactionPriority::slow();
    default:
        return false;
    }
}

bool FeesViewModel::isFiatDisabled() const {
    return qv::isFiatDisabled(*m_appStore->settingsStore);
}

const TransactionPriority* FeesViewModel::setTransactionPriority(const TransactionPriority* priority) {
    const WalletType type = reactive::untracked([this] { return walletType.get(); });
    return reactive::runInAction([&] { return m_appStore->settingsStore->setPriority(type, priority); });
}

void FeesViewModel::setDefaultTransactionPriority() {
    if (!hasFeesPriority.get())
        return;
    const TransactionPriority* fallback = nullptr;
    switch (walletType.get()) {
    case WalletType::bitcoin:
        fallback = &BitcoinTransactionPriority::medium();
        break;
    case WalletType::litecoin:
        fallback = &LitecoinTransactionPriority::medium();
        break;
    case WalletType::bitcoinCash:
        fallback = &BitcoinCashTransactionPriority::medium();
        break;
    case WalletType::dogecoin:
        fallback = &DogecoinTransactionPriority::medium();
        break;
    case WalletType::monero:
    case WalletType::haven:
    case WalletType::wownero:
    case WalletType::zano:
    case WalletType::zcash:
        fallback = &MoneroTransactionPriority::automatic();
        break;
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::bsc:
        fallback = &EVMChainTransactionPriority::medium();
        break;
    default:
        return;
    }
    setTransactionPriority(fallback);
}

std::optional<int> FeesViewModel::feeRate(const TransactionPriority& priority,
                                          std::optional<int> customValue) const {
    Bitcoin* proxy = bitcoin();
    const auto* family = dynamic_cast<const BitcoinTransactionPriority*>(&priority);
    if (!proxy || !family || !isElectrumWalletType(walletType.get()))
        return std::nullopt;
    if (family->isCustom())
        return customValue.value_or(0);
    const int rate = proxy->getFeeRate(*feesWallet.get(), priority);
    return rate > 0 ? std::optional<int>(rate) : std::nullopt;
}

bool FeesViewModel::lacksFeeEstimate(const TransactionPriority& priority) const {
    const auto* family = dynamic_cast<const BitcoinTransactionPriority*>(&priority);
    return family && !family->isCustom() && bitcoin() && isElectrumWalletType(walletType.get()) &&
           !feeRate(priority);
}

QString FeesViewModel::displayFeeRate(const TransactionPriority& priority,
                                      std::optional<int> customValue) const {
    Bitcoin* proxy = bitcoin();
    const WalletType type = walletType.get();
    if (!proxy || !isElectrumWalletType(type))
        return priority.toString();
    if (lacksFeeEstimate(priority))
        return priority.toString() + QStringLiteral(" (no estimate)");
    const int rate = feeRate(priority, customValue).value_or(0);
    if (type == WalletType::bitcoin) {
        if (const auto* bitcoinPriority = dynamic_cast<const BitcoinTransactionPriority*>(&priority))
            return bitcoinPriority->labelWithRate(rate, customValue);
        return priority.toString();
    }
    return proxy->bitcoinTransactionPriorityWithLabel(priority, rate);
}

std::optional<QString> FeesViewModel::feeRateText(const TransactionPriority& priority,
                                                  std::optional<int> customValue) const {
    const std::optional<int> rate = feeRate(priority, customValue);
    const auto* family = dynamic_cast<const BitcoinTransactionPriority*>(&priority);
    if (!rate || !family)
        return std::nullopt;
    return QString::number(*rate) + QLatin1Char(' ') + family->rateUnit() + QStringLiteral("/byte");
}

std::optional<int>
FeesViewModel::getCustomPriorityIndex(const QList<const TransactionPriority*>& priorities) const {
    if (walletType.get() != WalletType::bitcoin)
        return std::nullopt;
    const qsizetype index = priorities.indexOf(&BitcoinTransactionPriority::custom());
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

QString FeesViewModel::toString() const {
    const FiatCurrency* fiat = fiatCurrency.get();
    const QStringList lines = {
        QStringLiteral("walletType: ") + enumToString(walletType.get()),
        QStringLiteral("customBitcoinFeeRate: ") + QString::number(customBitcoinFeeRate.get()),
        QStringLiteral("hasFees: ") + boolText(hasFees.get()),
        QStringLiteral("hasFeesPriority: ") + boolText(hasFeesPriority.get()),
        QStringLiteral("isElectrumWallet: ") + boolText(isElectrumWallet.get()),
        QStringLiteral("fiatCurrency: ") + (fiat ? fiat->title() : QStringLiteral("null")),
    };
    return lines.join(QStringLiteral(",\n"));
}

} // namespace qv
