#include "exchange/swap/exchange_view_model.h"

#include "exchange/swap/exchange_view_model_internal.h"

#include "assets/token_utilities.h"
#include "core/erc20_token.h"
#include "core/qt_timer_scheduler.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "exchange/provider/trocador_exchange_provider.h"
#include "proxies/proxy_globals.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "settings/preferences_key.h"
#include "settings/settings_enums.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace qv {

using namespace exchange_swap;

namespace exchange_swap {

bool sameCurrency(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
    if (a == b)
        return true;
    return a && b && a->isSameCurrency(*b);
}

bool isLightning(const CryptoCurrency::Ptr& currency) {
    return sameCurrency(currency, CryptoCurrency::deserialize(currency_raw::btcln));
}

bool isEvmWallet(WalletType type) {
    return isEvmWalletType(type);
}

} // namespace exchange_swap

namespace {

std::pair<CryptoCurrency::Ptr, CryptoCurrency::Ptr> initialPair(WalletType type,
                                                                const CryptoCurrency::Ptr& own) {
    using namespace currency_raw;
    auto c = [](int raw) { return CryptoCurrency::deserialize(raw); };
    switch (type) {
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::arbitrum:
    case WalletType::bsc:
    case WalletType::robinhood:
        return {own, c(xmr)};
    case WalletType::monero:
        return {c(xmr), c(btc)};
    case WalletType::bitcoin:
        return {c(btc), c(xmr)};
    case WalletType::litecoin:
        return {c(ltc), c(xmr)};
    case WalletType::haven:
        return {c(xhv), c(btc)};
    case WalletType::nano:
        return {c(xno), c(xmr)};
    case WalletType::banano:
        return {c(banano), c(xmr)};
    case WalletType::bitcoinCash:
        return {c(bch), c(xmr)};
    case WalletType::solana:
        return {c(sol), c(xmr)};
    case WalletType::tron:
        return {c(trx), c(xmr)};
    case WalletType::wownero:
        return {c(wow), c(xmr)};
    case WalletType::zano:
        return {c(zano), c(xmr)};
    case WalletType::decred:
        return {c(dcr), c(xmr)};
    case WalletType::dogecoin:
        return {c(doge), c(xmr)};
    case WalletType::zcash:
        return {c(zec), c(xmr)};
    case WalletType::none:
        break;
    }
    return {own, own};
}

// The wallet's own currency; a wallet of no type has none.
CryptoCurrency::Ptr ownCurrencyOf(const WalletBase& wallet) {
    try {
        return wallet.currency();
    } catch (const std::exception&) {
        return nullptr;
    }
}

QString upper(const std::optional<QString>& text) {
    return text ? text->toUpper() : QString();
}

// Whether an entry of a currency list already stands for the token.
bool listEntryMatchesToken(const CryptoCurrency& entry, const CryptoCurrency& token) {
    auto contractOf = [](const CryptoCurrency& c) -> std::optional<std::pair<int, QString>> {
        if (auto e = dynamic_cast<const Erc20Token*>(&c))
            return std::pair{0, e->contractAddress()};
        if (auto s = dynamic_cast<const SPLToken*>(&c))
            return std::pair{1, s->mintAddress()};
        if (auto t = dynamic_cast<const TronToken*>(&c))
            return std::pair{2, t->contractAddress()};
        return std::nullopt;
    };
    const auto entryContract = contractOf(entry);
    const auto tokenContract = contractOf(token);
    if (entryContract && tokenContract && entryContract->first == tokenContract->first)
        return entryContract->second.compare(tokenContract->second, Qt::CaseInsensitive) == 0;
    if (entry.title().toUpper() != token.symbol().toUpper())
        return false;
    return !entry.tag() || upper(entry.tag()) == upper(token.tag());
}

QJsonObject readSelection(const qvprefs::Preferences& preferences) {
    const auto text = preferences.getString(PreferencesKey::exchangeProvidersSelection);
    if (!text)
        return {};
    // Anything but an object reads as an empty selection.
    return QJsonDocument::fromJson(text->toUtf8()).object();
}

} // namespace

ExchangeViewModel::ExchangeViewModel(ExchangeViewModelCollaborators collaborators)
    : WalletChangeListenerViewModel(collaborators.appStore), m_c(std::move(collaborators)),
      m_lastWallet(_wallet.get()) {
    if (m_c.scheduler) {
        m_scheduler = m_c.scheduler;
    } else if (reactive::Scheduler* fallback = reactive::defaultScheduler()) {
        m_scheduler = fallback;
    } else {
        m_ownScheduler = std::make_unique<QtTimerScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    const auto currentWallet = wallet();
    const auto own = ownCurrencyOf(*currentWallet);
    SettingsStore& settings = *m_c.appStore->settingsStore;

    reactive::runInAction([&] {
        depositCurrency = own;
        receiveCurrency = own;
        _useTorOnly = settings.exchangeStatus.get() == &ExchangeApiMode::torOnly();
        _setProviders();
        _initialPairBasedOnWallet();
    });

    if (m_c.unspentCoinsListViewModel) {
        auto coins = m_c.unspentCoinsListViewModel;
        start(
            [](std::shared_ptr<UnspentCoinsListViewModel> coins) -> QCoro::Task<> {
                co_await coins->initialSetup();
                coins->resetUnspentCoinsInfoSelections();
            }(coins),
            "Unspent coins setup");
    }

    forceDecentralizedExchanges = settings.forceDecentralizedExchanges.get();
    // The page reads the switch here; the setting is where it is kept.
    _reactionDisposers.push_back(
        reactive::reaction([this] { return m_c.appStore->settingsStore->forceDecentralizedExchanges.get(); },
                           [this](bool on) { forceDecentralizedExchanges = on; },
                           {.name = "ExchangeViewModel.forceDecentralizedSetting"}));

    reactive::runInAction([&] {
        const QJsonObject saved = readSelection(*m_c.preferences);
        std::vector<ExchangeProviderPtr> selected;
        for (const auto& p : providerList.get()) {
            if (settings.forceDecentralizedExchanges.get() && p->description().isCentralized())
                continue;
            const auto value = saved.value(p->title());
            if (value.isBool() ? value.toBool() : p->isEnabled())
                selected.push_back(p);
        }
        selectedProviders = std::move(selected);
        _setAvailableProviders();
    });

    // The partner list follows the selection for as long as the view model lives.
    m_trocadorReaction = reactive::autorun(
        [this] {
            for (const auto& p : selectedProviders.get()) {
                if (auto trocador = std::dynamic_pointer_cast<TrocadorExchangeProvider>(p)) {
                    reactive::untracked([&] {
                        start(updateAllTrocadorProviderStates(trocador), "Trocador partner refresh");
                    });
                    return;
                }
            }
        },
        {"ExchangeViewModel.trocadorPartners"});

    m_bestRateSync = std::make_shared<bool>(true);
    scheduleBestRateTick();

    reactive::runInAction([&] {
        isDepositAddressEnabled = !useSameWalletAddress(depositCurrency.get());
        _depositAmount = std::nullopt;
        _receiveAmount = std::nullopt;
        receiveAddress = QString();
        depositAddress = useSameWalletAddress(depositCurrency.get())
                             ? currentWallet->walletAddresses().addressForExchange()
                             : QString();
    });

    _reactionDisposers.push_back(reactive::reaction(
        [this] { return receiveAddress.get(); },
        [this](const QString&) {
            if (tradeState.get().kind != ExchangeTradeStateKind::tradeIsCreatedSuccessfully)
                receiveAddressDisplayName = QString();
        },
        {.name = "ExchangeViewModel.receiveAddress"}));

    if (!providerList.get().empty()) {
        auto first = providerList.get().front();
        provider = first;
        start(
            [](ExchangeViewModel* self, std::shared_ptr<bool> alive,
               ExchangeProviderPtr first) -> QCoro::Task<> {
                const bool available = co_await first->checkIsAvailable();
                if (!*alive || available || self->provider.get() != first)
                    co_return;
                ExchangeProviderPtr replacement = self->providerList.get().back();
                for (const auto& p : self->providerList.get()) {
                    if (&p->description() == &ExchangeProviderDescription::changeNow()) {
                        replacement = p;
                        break;
                    }
                }
                reactive::runInAction([&] {
                    self->provider = replacement;
                    self->_onPairChange();
                });
            }(this, m_alive, first),
            "Provider availability check");
    }

    _reactionDisposers.push_back(
        reactive::reaction([this] { return bestRateProvider.get(); },
                           [this](const ExchangeProviderPtr& value) { providerDisplay = value; },
                           {.name = "ExchangeViewModel.providerDisplay",
                            .fireImmediately = false,
                            .delay = std::chrono::milliseconds(300),
                            .scheduler = m_scheduler}));

    reactive::runInAction([&] {
        std::vector<CryptoCurrency::Ptr> builtIn;
        for (const auto& c : CryptoCurrency::all())
            if (c->raw() != currency_raw::btt)
                builtIn.push_back(c);
        receiveCurrencyList.replace(builtIn);
        depositCurrencyList.replace(builtIn);
    });

    start(injectTokens(TokenFamily::erc20), "ERC-20 token injection");
    start(injectTokens(TokenFamily::spl), "SPL token injection");
    start(injectTokens(TokenFamily::trc20), "TRC-20 token injection");

    isReceiveAmountEditable = true;

    start(loadLimits(), "Limits load");

    _reactionDisposers.push_back(reactive::reaction([this] { return isFixedRateMode.get(); },
                                                    [this](bool) {
                                                        bestRateProvider = nullptr;
                                                        bestRate = 0;
                                                        ++m_quoteGeneration;
                                                        ++m_pairGeneration;
                                                        reaskForcedProvider();
                                                        start(loadLimits(), "Limits load");
                                                    },
                                                    {.name = "ExchangeViewModel.fixedRateMode"}));

    _reactionDisposers.push_back(reactive::reaction([this] { return forceDecentralizedExchanges.get(); },
                                                    [this](bool on) {
                                                        const auto best = bestRateProvider.get();
                                                        if (on && best &&
                                                            best->description().isCentralized()) {
                                                            bestRateProvider = nullptr;
                                                            bestRate = 0;
                                                            ++m_quoteGeneration;
                                                            ++m_pairGeneration;
                                                            start(loadLimits(), "Limits load");
                                                        }
                                                    },
                                                    {.name = "ExchangeViewModel.forceDecentralized"}));

    if (isElectrumWallet() && bitcoin()) {
        start(
            [](std::shared_ptr<WalletBase> wallet) -> QCoro::Task<> {
                co_await bitcoin()->updateFeeRates(*wallet);
            }(currentWallet),
            "Fee rate refresh");
    }

    start(fetchFiatPrice(receiveCurrency.get()), "Fiat price");
    start(updateDepositAvailableAmount(), "Available amount");
}

ExchangeViewModel::~ExchangeViewModel() {
    *m_alive = false;
    if (m_bestRateSync)
        *m_bestRateSync = false;
}

void ExchangeViewModel::scheduleBestRateTick() {
    auto running = m_bestRateSync;
    schedule(std::chrono::seconds(10), [this, running] {
        if (!*running)
            return;
        if (tradeState.get().kind != ExchangeTradeStateKind::tradeIsCreating)
            calculateBestRate();
        scheduleBestRateTick();
    });
}

// ---- the providers ----

void ExchangeViewModel::_setProviders() {
    std::vector<ExchangeProviderPtr> all =
        m_c.makeProviders ? m_c.makeProviders() : std::vector<ExchangeProviderPtr>{};
    if (_useTorOnly)
        std::erase_if(all, [](const ExchangeProviderPtr& p) { return !p->supportsOnionAddress(); });
    providerList = std::move(all);
}

void ExchangeViewModel::_setAvailableProviders() {
    const auto offered = providerList.get();
    _availableProviders.clear();
    for (const auto& p : selectedProviders.get())
        if (std::find(offered.begin(), offered.end(), p) != offered.end())
            _availableProviders.push_back(p);
}

void ExchangeViewModel::_initialPairBasedOnWallet() {
    const auto w = wallet();
    auto [deposit, receive] = initialPair(w->type(), ownCurrencyOf(*w));
    depositCurrency = deposit;
    receiveCurrency = receive;
}

void ExchangeViewModel::addExchangeProvider(const ExchangeProviderPtr& p) {
    reactive::runInAction([&] {
        if (m_c.appStore->settingsStore->forceDecentralizedExchanges.get() &&
            p->description().isCentralized())
            return;
        auto selected = selectedProviders.get();
        if (std::find(selected.begin(), selected.end(), p) == selected.end()) {
            selected.push_back(p);
            selectedProviders = std::move(selected);
        }
        const auto& offered = providerList.get();
        if (std::find(offered.begin(), offered.end(), p) != offered.end() &&
            std::find(_availableProviders.begin(), _availableProviders.end(), p) == _availableProviders.end())
            _availableProviders.push_back(p);
    });
}

void ExchangeViewModel::removeExchangeProvider(const ExchangeProviderPtr& p) {
    reactive::runInAction([&] {
        auto selected = selectedProviders.get();
        std::erase(selected, p);
        selectedProviders = std::move(selected);
        std::erase(_availableProviders, p);
        if (forcedProvider.get() == p)
            setForcedProvider(nullptr);
    });
}

void ExchangeViewModel::saveSelectedProviders() {
    reactive::runInAction([&] {
        _depositAmount = std::nullopt;
        _receiveAmount = std::nullopt;
        isFixedRateMode = false;
        isReceiveAmountEditable = true;
        bestRateProvider = nullptr;
        bestRate = 0;
        ++m_quoteGeneration;
        ++m_pairGeneration;
    });
    start(loadLimits(), "Limits load");
    QJsonObject saved = readSelection(*m_c.preferences);
    const auto& selected = selectedProviders.get();
    for (const auto& p : providerList.get())
        saved.insert(p->title(), std::find(selected.begin(), selected.end(), p) != selected.end());
    m_c.preferences->setString(PreferencesKey::exchangeProvidersSelection,
                               QString::fromUtf8(QJsonDocument(saved).toJson(QJsonDocument::Compact)));
}

void ExchangeViewModel::toggleForceDecentralizedExchanges() {
    reactive::runInAction([&] {
        auto& setting = m_c.appStore->settingsStore->forceDecentralizedExchanges;
        setting = !setting.get();
        forceDecentralizedExchanges = setting.get();
        if (setting.get()) {
            const auto selection = selectedProviders.get();
            for (const auto& p : selection)
                if (p->description().isCentralized())
                    removeExchangeProvider(p);
        } else {
            const auto offered = providerList.get();
            for (const auto& p : offered) {
                const auto& selected = selectedProviders.get();
                if (std::find(selected.begin(), selected.end(), p) == selected.end() &&
                    p->description().isCentralized())
                    addExchangeProvider(p);
            }
        }
    });
}

bool ExchangeViewModel::isAvailableInSelected() const {
    const auto& offered = providerList.get();
    for (const auto& p : selectedProviders.get())
        if (p->isAvailable() && std::find(offered.begin(), offered.end(), p) != offered.end())
            return true;
    return false;
}

QCoro::Task<>
ExchangeViewModel::updateAllTrocadorProviderStates(std::shared_ptr<TrocadorExchangeProvider> trocador) {
    auto alive = m_alive;
    try {
        const auto partners = co_await trocador->fetchProviders();
        if (!*alive)
            co_return;
        QStringList names;
        for (const auto& partner : partners)
            names.push_back(partner.name);
        m_c.appStore->settingsStore->updateAllTrocadorProviderStates(names);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error updating trocador provider states: ") + QString::fromUtf8(e.what()));
    }
}

// ---- the pair ----

bool ExchangeViewModel::useSameWalletAddress(const CryptoCurrency::Ptr& currency) const {
    const auto w = wallet();
    const auto own = ownCurrencyOf(*w);
    if (!currency || !own)
        return false;
    if (sameCurrency(currency, own))
        return true;
    if (isLightning(currency) && own->raw() == currency_raw::btc && !w->walletInfo()->hardwareWalletType)
        return true;
    if (currency->tag() && currency->tag() == own->tag())
        return true;
    return currency->tag() && *currency->tag() == own->title();
}

void ExchangeViewModel::changeDepositCurrency(CryptoCurrency::Ptr currency) {
    reactive::runInAction([&] {
        const auto old = depositCurrency.get();
        const bool wasSendAll = isSendAllEnabled.get();
        depositCurrency = currency;
        isFixedRateMode = false;
        isDepositAddressEnabled = !useSameWalletAddress(currency);
        if (!sameCurrency(old, currency))
            _onPairChange(wasSendAll);
    });
    start(fetchFiatPrice(currency), "Fiat price");
    start(updateDepositAvailableAmount(), "Available amount");
}

void ExchangeViewModel::changeReceiveCurrency(CryptoCurrency::Ptr currency) {
    reactive::runInAction([&] {
        const auto old = receiveCurrency.get();
        const bool sharesNetwork =
            old && currency &&
            (old->tag() == currency->tag() || (currency->tag() && *currency->tag() == old->title()) ||
             (old->tag() && currency->title() == *old->tag()) || sameCurrency(currency, old));
        if (!sharesNetwork)
            receiveAddress = QString();
        if (!sameCurrency(currency, old))
            receiveAddressExtraId = QString();
        receiveCurrency = currency;
        isFixedRateMode = false;
        isDepositAddressEnabled = !useSameWalletAddress(depositCurrency.get());
        if (!sameCurrency(old, currency))
            _onPairChange();
    });
    start(fetchFiatPrice(currency), "Fiat price");
}

void ExchangeViewModel::reverseSwapDirection() {
    const auto received = _receiveAmount.get();
    const auto deposit = depositCurrency.get();
    reactive::runInAction([&] {
        changeDepositCurrency(receiveCurrency.get());
        changeReceiveCurrency(deposit);
        _depositAmount = received;
    });
}

// ---- the wallets ----

namespace {
std::optional<WalletType> walletTypeHolding(const CryptoCurrency::Ptr& currency) {
    if (!currency)
        return std::nullopt;
    if (auto type = cryptoCurrencyOrTokenToWalletType(*currency))
        return type;
    const auto named = CryptoCurrency::fromString(currency->tag().value_or(QString()));
    return cryptoCurrencyOrTokenToWalletType(*named);
}

std::vector<std::shared_ptr<WalletInfo>> walletsOfType(WalletType type) {
    const auto list = WalletInfo::selectList(QStringLiteral("type = ?"), {static_cast<int>(type)});
    return {list.begin(), list.end()};
}
} // namespace

QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> ExchangeViewModel::depositWallets() {
    std::optional<WalletType> type;
    try {
        type = walletTypeHolding(depositCurrency.get());
    } catch (const std::exception&) {
        type = std::nullopt;
    }
    if (type) {
        try {
            co_return walletsOfType(*type);
        } catch (const std::exception&) {
        }
    }
    const auto all = WalletInfo::getAll();
    co_return std::vector<std::shared_ptr<WalletInfo>>(all.begin(), all.end());
}

QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> ExchangeViewModel::receiveWallets() {
    try {
        if (const auto type = walletTypeHolding(receiveCurrency.get()))
            co_return walletsOfType(*type);
    } catch (const std::exception&) {
    }
    co_return std::vector<std::shared_ptr<WalletInfo>>{};
}

QCoro::Task<std::vector<std::shared_ptr<WalletInfoAddressInfo>>>
ExchangeViewModel::addressesForAccountsWallet(std::shared_ptr<WalletInfo> walletInfo) {
    std::vector<std::shared_ptr<WalletInfoAddressInfo>> out;
    for (const auto& [key, list] : walletInfo->getAddressInfos())
        for (const auto& info : list)
            if (info->mapValueLabel.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() >= 2)
                out.push_back(info);
    co_return out;
}

// ---- the currency lists ----

QCoro::Task<> ExchangeViewModel::injectTokens(TokenFamily family) {
    auto alive = m_alive;
    std::vector<CryptoCurrency::Ptr> tokens;
    try {
        switch (family) {
        case TokenFamily::erc20:
            for (const auto& t : co_await TokenUtilities::loadEvmTokensForSwap())
                tokens.push_back(t);
            break;
        case TokenFamily::spl:
            for (const auto& t : co_await TokenUtilities::loadSolTokensForSwap())
                tokens.push_back(t);
            break;
        case TokenFamily::trc20:
            for (const auto& t : co_await TokenUtilities::loadTronTokensForSwap())
                tokens.push_back(t);
            break;
        }
    } catch (const std::exception& e) {
        if (*alive)
            printV(QStringLiteral("Swap token list: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!*alive)
        co_return;
    injectIntoCurrencyLists(tokens);
}

void ExchangeViewModel::injectIntoCurrencyLists(const std::vector<CryptoCurrency::Ptr>& tokens) {
    auto missing = [](const std::vector<CryptoCurrency::Ptr>& list, const CryptoCurrency& token) {
        return std::none_of(list.begin(), list.end(), [&](const CryptoCurrency::Ptr& entry) {
            return listEntryMatchesToken(*entry, token);
        });
    };
    const auto receive = receiveCurrencyList.values();
    const auto deposit = depositCurrencyList.values();
    std::vector<CryptoCurrency::Ptr> toReceive, toDeposit;
    for (const auto& token : tokens) {
        if (missing(receive, *token))
            toReceive.push_back(token);
        if (missing(deposit, *token))
            toDeposit.push_back(token);
    }
    reactive::runInAction([&] {
        if (!toReceive.empty())
            receiveCurrencyList.append(std::move(toReceive));
        if (!toDeposit.empty())
            depositCurrencyList.append(std::move(toDeposit));
    });
}

std::vector<CryptoCurrency::Ptr> ExchangeViewModel::depositCurrencies() const {
    return depositCurrencyList.values();
}
std::vector<CryptoCurrency::Ptr> ExchangeViewModel::receiveCurrencies() const {
    return receiveCurrencyList.values();
}

// ---- the rest of the state ----

std::shared_ptr<WalletBase> ExchangeViewModel::wallet() const {
    if (auto current = _wallet.get())
        m_lastWallet = std::move(current);
    return m_lastWallet;
}
SyncStatusPtr ExchangeViewModel::status() const {
    return wallet()->syncStatus.get();
}
FeesViewModel* ExchangeViewModel::feesViewModel() const {
    return m_c.feesViewModel.get();
}
std::shared_ptr<const AmountParsingProxy> ExchangeViewModel::amountParsingProxy() const {
    return m_c.appStore->amountParsingProxy.get();
}
std::shared_ptr<UnspentCoinsListViewModel> ExchangeViewModel::unspentCoinsListViewModel() const {
    return m_c.unspentCoinsListViewModel;
}

bool ExchangeViewModel::isElectrumWallet() const {
    switch (wallet()->type()) {
    case WalletType::bitcoin:
    case WalletType::litecoin:
    case WalletType::bitcoinCash:
    case WalletType::dogecoin:
        return true;
    default:
        return false;
    }
}

void ExchangeViewModel::dispose() {
    if (m_bestRateSync)
        *m_bestRateSync = false;
    for (auto& d : _reactionDisposers)
        d.dispose();
    _reactionDisposers.clear();
}

void ExchangeViewModel::schedule(std::chrono::milliseconds delay, std::function<void()> task) {
    m_scheduler->schedule(delay, [alive = std::weak_ptr<bool>(m_alive), task = std::move(task)] {
        if (auto a = alive.lock(); a && *a)
            task();
    });
}

namespace {
QCoro::Task<> runCounted(QCoro::Task<> task, std::weak_ptr<bool> alive, int* counter, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        printV(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(e.what())));
    } catch (...) {
        printV(QStringLiteral("%1 failed").arg(QString::fromUtf8(what)));
    }
    if (auto a = alive.lock(); a && *a)
        --*counter;
}
} // namespace

void ExchangeViewModel::start(QCoro::Task<> task, const char* what) {
    ++m_pendingWork;
    (void)runCounted(std::move(task), m_alive, &m_pendingWork, what);
}

} // namespace qv
