#include "buy/view_model/buy_sell_view_model.h"

#include "core/amount_text.h"
#include "core/gather.h"
#include "core/qova_exception.h"
#include "core/qt_timer_scheduler.h"
#include "core/state_error.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "settings/fiat_currency.h"

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace qv {

namespace {

constexpr std::chrono::seconds kRequestLimit{10};

// Runs one provider call into its slot; the provider stays alive until it has answered.
template <class T>
QCoro::Task<> callInto(std::shared_ptr<Gather<T>> gather, std::size_t index,
                       std::shared_ptr<BuyProvider> keep, QCoro::Task<T> call) {
    (void)keep;
    std::optional<QString> failure;
    try {
        T value = co_await std::move(call);
        gather->settle(index, std::move(value));
        co_return;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    gather->settle(index, std::nullopt, failure);
}

// A plain finite number; none for anything else.
std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Digits with at most one ".", nothing else: the sell page's fiat entry is read strictly.
bool isPlainDecimal(const QString& text) {
    bool digit = false;
    bool point = false;
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128)
            digit = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// Money of a fiat currency: two decimals and its code, one object per code so that amounts of one fiat
// currency are of the same currency.
CryptoCurrency::Ptr fiatMoneyCurrency(const FiatCurrency& fiat) {
    static std::map<QString, CryptoCurrency::Ptr> made;
    CryptoCurrency::Ptr& entry = made[fiat.raw()];
    if (!entry) {
        CryptoCurrency::Fields fields;
        fields.title = fiat.symbol();
        fields.name = fiat.raw().toLower();
        fields.fullName = fiat.fullName();
        fields.decimals = fiat.decimals();
        fields.enabled = true;
        entry = std::make_shared<CryptoCurrency>(std::move(fields));
    }
    return entry;
}

// Presets: b, 2b, 10b, 20b, 50b for the base of each fiat currency.
const std::map<QString, qint64>& presetBases() {
    static const std::map<QString, qint64> bases{
        {"AMD", 20000},   {"ARS", 50000},   {"AUD", 100},   {"BDT", 5000},   {"BGN", 100},    {"BRL", 250},
        {"CAD", 50},      {"CHF", 50},      {"CLP", 50000}, {"CNY", 500},    {"COP", 200000}, {"CZK", 1000},
        {"DKK", 400},     {"EGP", 2500},    {"EUR", 50},    {"GBP", 50},     {"GHS", 500},    {"GTQ", 400},
        {"HKD", 400},     {"HRK", 400},     {"HUF", 20000}, {"IDR", 800000}, {"ILS", 200},    {"INR", 5000},
        {"IRR", 2000000}, {"ISK", 7000},    {"JPY", 10000}, {"KES", 5000},   {"KRW", 50000},  {"MAD", 500},
        {"MXN", 1000},    {"MYR", 250},     {"NGN", 50000}, {"NOK", 500},    {"NZD", 100},    {"PHP", 3000},
        {"PKR", 15000},   {"PLN", 200},     {"RON", 250},   {"RUB", 5000},   {"SAR", 200},    {"SEK", 500},
        {"SGD", 50},      {"THB", 2000},    {"TRY", 1500},  {"TWD", 1500},   {"UAH", 2000},   {"USD", 50},
        {"VEF", 2000},    {"VND", 1000000}, {"ZAR", 1000},
    };
    return bases;
}

bool holdsSuccessRate(const BuyQuote& quote) {
    const auto& list = quote.recommendations();
    return std::find(list.begin(), list.end(), ProviderRecommendation::successRate) != list.end();
}

QCoro::Task<> runCounted(QCoro::Task<> task, std::weak_ptr<bool> alive, int* counter, const char* what) {
    try {
        co_await std::move(task);
    } catch (...) {
        printV(QStringLiteral("%1 failed: %2")
                   .arg(QString::fromUtf8(what), describeError(std::current_exception())));
    }
    if (auto a = alive.lock(); a && *a)
        --*counter;
}

} // namespace

// What a quote request asks for: a calculation whose answer arrives after any of it changed drops it.
struct BuySellViewModel::RequestKey {
    quint64 initGeneration = 0;
    CryptoCurrency::Ptr crypto;
    const FiatCurrency* fiat = nullptr;
    double amount = 0;
    std::optional<PaymentMethod> method;
    bool operator==(const RequestKey&) const = default;
};

BuySellViewModel::BuySellViewModel(BuySellViewModelCollaborators collaborators, BuySellPageMode mode,
                                   CryptoCurrency::Ptr initialCurrency)
    : WalletChangeListenerViewModel(collaborators.appStore), m_c(std::move(collaborators)), m_mode(mode),
      m_lastWallet(_wallet.get()) {
    if (!m_c.registry)
        throw StateError(QStringLiteral("The buy and sell view model needs the registry of its providers"));
    if (m_c.scheduler) {
        m_scheduler = m_c.scheduler;
    } else if (reactive::Scheduler* fallback = reactive::defaultScheduler()) {
        m_scheduler = fallback;
    } else {
        m_ownScheduler = std::make_unique<QtTimerScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    reactive::runInAction([&] {
        cryptoCurrency = m_lastWallet->currency();
        fiatCurrency = m_c.appStore->settingsStore->fiatCurrency.get();
    });
    m_displayAmount = reactive::reaction(
        [this] {
            const QString canonical = _cryptoAmount.get();
            const CryptoCurrency::Ptr currency = cryptoCurrency.get();
            const auto proxy = amountParsingProxy();
            return proxy && currency ? proxy->getDisplayCryptoAmount(canonical, currency) : canonical;
        },
        [this](const QString& shown) { cryptoAmount = shown; },
        {.name = "BuySellViewModelBase.cryptoAmount", .fireImmediately = true});
    startInitialize();
    updateAddressEnabled();
    if (initialCurrency)
        changeCryptoCurrency(std::move(initialCurrency));
}

BuySellViewModel::~BuySellViewModel() {
    *m_alive = false;
}

// ---- the wallet and the providers ----

std::shared_ptr<WalletBase> BuySellViewModel::currentWallet() const {
    if (auto current = _wallet.get())
        return current;
    return m_lastWallet;
}

void BuySellViewModel::onWalletChange(const std::shared_ptr<WalletBase>& wallet) {
    // A wallet closing under the page leaves the flow as it is; the next wallet re-initialises it.
    if (!wallet)
        return;
    m_lastWallet = wallet;
    // The quotes were made by the previous wallet's providers, which would deliver to that wallet.
    bestRateQuote.reset();
    reactive::runInAction([&] {
        cryptoCurrency = wallet->currency();
        selectedQuote = nullptr;
    });
    startInitialize();
    updateAddressEnabled();
}

void BuySellViewModel::updateAddressEnabled() {
    const CryptoCurrency::Ptr own = currentWallet()->currency();
    const CryptoCurrency::Ptr chosen = cryptoCurrency.get();
    isCryptoCurrencyAddressEnabled = !CryptoCurrencyPtrEqual{}(chosen, own);
}

std::vector<std::pair<ProviderType, std::shared_ptr<BuyProvider>>>
BuySellViewModel::makeProviders(const std::vector<ProviderType>& kinds) const {
    std::vector<std::pair<ProviderType, std::shared_ptr<BuyProvider>>> made;
    for (const ProviderType kind : kinds) {
        try {
            if (auto provider = ProvidersHelper::getProviderByType(*m_c.registry, kind))
                made.emplace_back(kind, std::move(provider));
        } catch (...) {
            printV(QStringLiteral("Buy provider %1 not made: %2")
                       .arg(providerTypeText(kind), describeError(std::current_exception())));
        }
    }
    return made;
}

namespace {
std::vector<std::shared_ptr<BuyProvider>>
providersOnly(const std::vector<std::pair<ProviderType, std::shared_ptr<BuyProvider>>>& made) {
    std::vector<std::shared_ptr<BuyProvider>> out;
    out.reserve(made.size());
    for (const auto& [kind, provider] : made)
        out.push_back(provider);
    return out;
}
} // namespace

std::vector<std::shared_ptr<BuyProvider>> BuySellViewModel::availableBuyProviders() const {
    return providersOnly(makeProviders(ProvidersHelper::getAvailableBuyProviderTypes()));
}

std::vector<std::shared_ptr<BuyProvider>> BuySellViewModel::availableSellProviders() const {
    return providersOnly(makeProviders(ProvidersHelper::getAvailableSellProviderTypes()));
}

bool BuySellViewModel::isEligible(const BuyProvider& provider) const {
    const CryptoCurrency::Ptr crypto = cryptoCurrency.get();
    const FiatCurrency* fiat = fiatCurrency.get();
    if (!crypto || !fiat)
        return false;
    // One key for the selected pair, asked of every provider's lists.
    if (m_eligibility.crypto != crypto || m_eligibility.fiat != fiat)
        m_eligibility = {crypto, fiat, SupportedPairs::keyOf(*crypto, *fiat)};
    return provider.pairs().contains(m_eligibility.key);
}

bool BuySellViewModel::isOnramper(const std::shared_ptr<BuyProvider>& provider) const {
    return std::find(m_onramperProviders.begin(), m_onramperProviders.end(), provider) !=
           m_onramperProviders.end();
}

// ---- re-initialisation ----

void BuySellViewModel::startInitialize() {
    start(_initialize(), "Buy and sell re-initialisation");
}

QCoro::Task<> BuySellViewModel::_initialize() {
    auto alive = m_alive;
    const quint64 generation = ++m_initGeneration;
    // The calculation this re-initialisation runs is the newest: one still out for the old providers
    // does not ask again.
    ++m_calculationTicket;
    const auto made = makeProviders(isBuy() ? ProvidersHelper::getAvailableBuyProviderTypes()
                                            : ProvidersHelper::getAvailableSellProviderTypes());
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    m_onramperProviders.clear();
    for (const auto& [kind, provider] : made)
        if (kind == ProviderType::onramper)
            m_onramperProviders.push_back(provider);
    reactive::runInAction([&] {
        providerList = providersOnly(made);
        _cryptoAmount = QString();
        fiatAmount = QString();
        cryptoCurrencyAddress = wallet->walletAddresses().addressForBuy();
        paymentMethodState = BuySellStateKind::initial;
        buySellQuotState = BuySellQuoteState{};
        sortedRecommendedQuotes.set({});
        sortedQuotes.set({});
        paymentMethods.set({});
    });
    co_await _getAvailablePaymentTypes();
    if (!*alive || generation != m_initGeneration)
        co_return; // a newer re-initialisation asks its own providers
    co_await calculateBestRate();
}

// ---- payment methods ----

QCoro::Task<> BuySellViewModel::_getAvailablePaymentTypes() {
    auto alive = m_alive;
    const quint64 generation = m_initGeneration;
    reactive::runInAction([&] {
        paymentMethodState = BuySellStateKind::loading;
        selectedPaymentMethod = std::nullopt;
    });
    const auto providers = providerList.get();
    const FiatCurrency* fiat = fiatCurrency.get();
    const QString fiatCode = fiat ? fiat->title() : QString();
    const CryptoCurrency::Ptr crypto = cryptoCurrency.get();
    auto gather = std::make_shared<Gather<std::vector<PaymentMethod>>>(providers.size());
    for (std::size_t i = 0; i < providers.size(); ++i)
        (void)callInto(gather, i, providers[i],
                       providers[i]->getAvailablePaymentTypes(fiatCode, crypto, isBuy()));
    if (!providers.empty())
        m_scheduler->schedule(kRequestLimit, [gather] { gather->expire(); });
    co_await gather->all();
    if (!*alive || generation != m_initGeneration)
        co_return; // the pair or the wallet changed meanwhile: the newer load decides

    bool failed = false;
    for (std::size_t i = 0; i < providers.size(); ++i) {
        if (!gather->errors[i])
            continue;
        failed = true;
        printV(QStringLiteral("Payment methods of %1 failed: %2")
                   .arg(providers[i]->title(), *gather->errors[i]));
    }
    if (failed) {
        paymentMethodState = BuySellStateKind::failed;
        co_return;
    }
    std::vector<PaymentMethod> methods;
    for (const auto& answer : gather->results) {
        if (!answer)
            continue;
        for (const PaymentMethod& method : *answer) {
            const bool known = std::any_of(methods.begin(), methods.end(), [&](const PaymentMethod& held) {
                return held.paymentType == method.paymentType &&
                       (method.paymentType != PaymentType::unknown || held.givenTitle == method.givenTitle);
            });
            if (!known)
                methods.push_back(method);
        }
    }
    reactive::runInAction([&] {
        if (methods.empty()) {
            paymentMethods.set({});
            paymentMethodState = BuySellStateKind::failed;
            return;
        }
        const PaymentMethod all = PaymentMethod::all();
        methods.insert(methods.begin(), all);
        paymentMethods = std::move(methods);
        selectedPaymentMethod = all;
        paymentMethodState = BuySellStateKind::loaded;
    });
}

// ---- quotes ----

double BuySellViewModel::amount() const {
    if (isBuy())
        return readNumber(fiatAmount.get()).value_or(200);
    if (const auto typed = readNumber(_cryptoAmount.get()))
        return *typed;
    return CryptoCurrencyPtrEqual{}(cryptoCurrency.get(), CryptoCurrency::deserialize(currency_raw::btc))
               ? 0.01
               : 1;
}

BuySellViewModel::RequestKey BuySellViewModel::requestKey() const {
    return RequestKey{m_initGeneration, cryptoCurrency.get(), fiatCurrency.get(), amount(),
                      selectedPaymentMethod.get()};
}

void BuySellViewModel::failNoProviders() {
    const CryptoCurrency::Ptr crypto = cryptoCurrency.get();
    const QString name = crypto ? crypto->fullName().value_or(crypto->title()) : QString();
    buySellQuotState = BuySellQuoteState{BuySellStateKind::failed,
                                         QStringLiteral("No providers found for ") + name + QLatin1Char('.')};
}

QCoro::Task<> BuySellViewModel::calculateBestRate() {
    auto alive = m_alive;
    for (;;) {
        const quint64 ticket = ++m_calculationTicket;
        const RequestKey key = requestKey();
        buySellQuotState = BuySellQuoteState{BuySellStateKind::loading, QString()};

        std::vector<std::shared_ptr<BuyProvider>> asked;
        for (const auto& provider : providerList.get())
            if (isEligible(*provider))
                asked.push_back(provider);
        if (asked.empty()) {
            failNoProviders();
            co_return;
        }

        const std::optional<PaymentType> type =
            key.method ? std::optional<PaymentType>(key.method->paymentType) : std::nullopt;
        const std::optional<QString> custom = key.method ? key.method->customPaymentMethodType : std::nullopt;
        auto gather = std::make_shared<Gather<std::optional<BuyProvider::Quotes>>>(asked.size());
        for (std::size_t i = 0; i < asked.size(); ++i)
            (void)callInto(gather, i, asked[i],
                           asked[i]->fetchQuote(key.crypto, key.fiat, key.amount, isBuy(), type, custom));
        m_scheduler->schedule(kRequestLimit, [gather] { gather->expire(); });
        co_await gather->all();
        if (!*alive)
            co_return;
        if (!(requestKey() == key)) {
            // Asked for what is no longer asked: a newer calculation decides, else this one asks again.
            if (ticket != m_calculationTicket)
                co_return;
            continue;
        }

        std::vector<Ranked> quotes;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            if (gather->errors[i]) {
                printV(QStringLiteral("fetchQuote failed for %1: %2")
                           .arg(asked[i]->title(), *gather->errors[i]));
                continue;
            }
            const auto& answer = gather->results[i];
            if (!answer || !*answer)
                continue;
            for (const auto& quote : **answer)
                if (quote)
                    quotes.push_back(Ranked{quote, asked[i]->title(), isOnramper(asked[i])});
        }
        if (quotes.empty()) {
            reactive::runInAction([&] {
                sortedRecommendedQuotes.set({});
                sortedQuotes.set({});
                failNoProviders();
            });
            co_return;
        }
        rankQuotes(std::move(quotes));
        co_return;
    }
}

void BuySellViewModel::rankQuotes(std::vector<Ranked> quotes) {
    const bool buy = isBuy();
    std::stable_sort(quotes.begin(), quotes.end(), [buy](const Ranked& a, const Ranked& b) {
        return buy ? a.quote->payout() > b.quote->payout() : a.quote->payout() < b.quote->payout();
    });

    // The first quote of each provider, then the Onramper quotes that carry the success-rate badge.
    std::vector<Ranked> recommended;
    std::set<QString> seen;
    for (const Ranked& r : quotes)
        if (seen.insert(r.providerTitle).second)
            recommended.push_back(r);
    auto isRecommended = [&](const Ranked& r) {
        return std::any_of(recommended.begin(), recommended.end(),
                           [&](const Ranked& held) { return held.quote == r.quote; });
    };
    for (const Ranked& r : quotes)
        if (r.isOnramper && holdsSuccessRate(*r.quote) && !isRecommended(r))
            recommended.push_back(r);
    std::vector<std::shared_ptr<Quote>> others;
    for (const Ranked& r : quotes)
        if (!isRecommended(r))
            others.push_back(r.quote);

    bestRateQuote = recommended.front().quote;
    std::stable_partition(recommended.begin(), recommended.end(),
                          [](const Ranked& r) { return r.isOnramper; });

    // The badge goes to the lowest rate when buying (the highest when selling); the later of equal rates.
    std::shared_ptr<BuyQuote> badged;
    for (const Ranked& r : recommended) {
        if (!badged || (buy ? r.quote->rate() <= badged->rate() : r.quote->rate() >= badged->rate()))
            badged = r.quote;
    }
    badged->addRecommendation(ProviderRecommendation::bestRate);

    std::vector<std::shared_ptr<Quote>> shown;
    for (const Ranked& r : recommended)
        shown.push_back(r.quote);
    reactive::runInAction([&] {
        sortedRecommendedQuotes = shown;
        sortedQuotes = std::move(others);
        selectedQuote = shown.front();
        buySellQuotState = BuySellQuoteState{BuySellStateKind::loaded, QString()};
    });
}

// ---- amounts ----

std::shared_ptr<const AmountParsingProxy> BuySellViewModel::amountParsingProxy() const {
    return m_c.appStore->amountParsingProxy.get();
}

bool BuySellViewModel::useSatoshi() const {
    const auto proxy = amountParsingProxy();
    const CryptoCurrency::Ptr currency = cryptoCurrency.get();
    return proxy && currency && proxy->useSatoshi(*currency);
}

bool BuySellViewModel::isReadyToTrade() const {
    return selectedQuote.get() && selectedPaymentMethod.get().has_value() &&
           paymentMethodState.get() == BuySellStateKind::loaded &&
           buySellQuotState.get().kind == BuySellStateKind::loaded;
}

bool BuySellViewModel::isBuySellQuoteFailed() const {
    return buySellQuotState.get().kind == BuySellStateKind::failed;
}

std::optional<QString> BuySellViewModel::buySellQuoteFailedError() const {
    const BuySellQuoteState& state = buySellQuotState.get();
    if (state.kind != BuySellStateKind::failed)
        return std::nullopt;
    return state.message;
}

QCoro::Task<> BuySellViewModel::changeFiatAmount(QString text) {
    fiatAmount = QString(text).replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty()) {
        reactive::runInAction([&] {
            fiatAmount = QString();
            _cryptoAmount = QString();
        });
        co_return;
    }
    const bool failed = isBuySellQuoteFailed();
    if (!isReadyToTrade() && !failed) {
        _cryptoAmount = QStringLiteral("...");
        co_return;
    }
    if (failed) {
        _cryptoAmount = QString();
        co_return;
    }
    if (!bestRateQuote) {
        co_await calculateBestRate();
        co_return;
    }
    const double crypto = readNumber(fiatAmount.get()).value_or(0) / bestRateQuote->rate();
    _cryptoAmount = std::isfinite(crypto)
                        ? withMaxDecimals(shortestDecimalText(crypto), cryptoCurrency.get()->decimals())
                        : QString();
}

QCoro::Task<> BuySellViewModel::changeCryptoAmount(QString text) {
    const auto proxy = amountParsingProxy();
    _cryptoAmount = proxy ? proxy->getCanonicalCryptoAmount(text, cryptoCurrency.get()) : text;
    if (text.isEmpty()) {
        reactive::runInAction([&] {
            fiatAmount = QString();
            _cryptoAmount = QString();
        });
        co_return;
    }
    const bool failed = isBuySellQuoteFailed();
    if (!isReadyToTrade() && !failed) {
        fiatAmount = QStringLiteral("Fetching");
        co_return;
    }
    if (failed) {
        fiatAmount = QString();
        co_return;
    }
    if (!bestRateQuote) {
        co_await calculateBestRate();
        co_return;
    }
    const QString canonical = QString(_cryptoAmount.get()).replace(QLatin1Char(','), QLatin1Char('.'));
    const double fiat = readNumber(canonical).value_or(0) * bestRateQuote->rate();
    fiatAmount = std::isfinite(fiat) ? withMaxDecimals(shortestDecimalText(fiat), 2) : QString();
}

std::optional<double> BuySellViewModel::priceOfCrypto() const {
    if (!m_c.fiatConversionStore)
        return std::nullopt;
    const auto price = m_c.fiatConversionStore->prices.get(cryptoCurrency.get());
    // A stored 0 is a price that could not be fetched: the value is unknown, not zero.
    if (!price || !std::isfinite(*price) || *price <= 0)
        return std::nullopt;
    return price;
}

void BuySellViewModel::setCryptoAmountFromFiat(const QString& text) {
    start(setCryptoAmountFromFiatAsync(text), "Sell amount from fiat");
}

QCoro::Task<> BuySellViewModel::setCryptoAmountFromFiatAsync(QString text) {
    if (text.isEmpty()) {
        co_await changeCryptoAmount(QString());
        co_return;
    }
    const auto price = priceOfCrypto();
    if (!price)
        co_return;
    if (!isPlainDecimal(text))
        throw FormatException(QStringLiteral("Not a decimal number: ") + text);
    const double crypto = text.toDouble() / *price;
    if (!std::isfinite(crypto))
        co_return;
    QString entered = shortestDecimalText(crypto);
    // The entry is read as typed: base units while the currency is shown in them.
    if (useSatoshi())
        entered = amountParsingProxy()->getDisplayCryptoAmount(entered, cryptoCurrency.get());
    co_await changeCryptoAmount(entered);
}

std::optional<Money> BuySellViewModel::amountForQuote(const Quote& quote) const {
    const CryptoCurrency::Ptr crypto = cryptoCurrency.get();
    if (!crypto)
        return std::nullopt;
    const double value = readNumber(fiatAmount.get()).value_or(0) / quote.rate();
    if (!std::isfinite(value))
        return std::nullopt;
    return Money::trySafeParse(QString::number(value, 'f', std::min(crypto->decimals(), 20)), crypto);
}

std::optional<Money> BuySellViewModel::fiatAmountForQuote(const Quote& quote) const {
    const auto price = priceOfCrypto();
    const FiatCurrency* fiat = fiatCurrency.get();
    if (!price || !fiat)
        return std::nullopt;
    const std::optional<Money> crypto = amountForQuote(quote);
    const double coins = crypto ? readNumber(crypto->toString()).value_or(0) : 0;
    const double value = *price * coins;
    if (!std::isfinite(value))
        return std::nullopt;
    return Money::trySafeParse(QString::number(value, 'f', 2), fiatMoneyCurrency(*fiat));
}

std::optional<QString> BuySellViewModel::maxFiatAmount() const {
    const auto& recommended = sortedRecommendedQuotes.get();
    const auto& others = sortedQuotes.get();
    if (recommended.empty() && others.empty())
        return std::nullopt;
    if (buySellQuotState.get().kind != BuySellStateKind::loaded)
        return std::nullopt;
    double largest = 0;
    for (const auto* list : {&recommended, &others})
        for (const auto& quote : *list)
            if (const double max = quote->limits().max.value_or(0); max > largest)
                largest = max;
    if (std::isinf(largest))
        return QStringLiteral("Infinity");
    return QString::number(largest, 'f', 2);
}

QStringList BuySellViewModel::defaultAmounts() const {
    const FiatCurrency* fiat = fiatCurrency.get();
    qint64 base = 50;
    if (fiat)
        if (const auto it = presetBases().find(fiat->raw()); it != presetBases().end())
            base = it->second;
    QStringList out;
    for (const qint64 factor : {1, 2, 10, 20, 50})
        out << QString::number(base * factor);
    return out;
}

// ---- the currencies ----

std::vector<CryptoCurrency::Ptr> BuySellViewModel::cryptoCurrencies() const {
    return CryptoCurrency::all();
}

std::vector<const FiatCurrency*> BuySellViewModel::fiatCurrencies() const {
    const auto& all = FiatCurrency::all();
    return std::vector<const FiatCurrency*>(all.begin(), all.end());
}

std::vector<CryptoCurrency::Ptr> BuySellViewModel::activeWalletCurrencies() const {
    return currentWallet()->balance.keys();
}

bool BuySellViewModel::hasMultipleCurrencies() const {
    return activeWalletCurrencies().size() >= 2;
}

QString BuySellViewModel::cryptoSymbol(const CryptoCurrency& currency) const {
    const auto proxy = amountParsingProxy();
    return proxy ? proxy->getCryptoSymbol(currency) : currency.title();
}

// ---- actions ----

void BuySellViewModel::changeCryptoCurrency(CryptoCurrency::Ptr currency) {
    cryptoCurrency = std::move(currency);
    startInitialize();
    updateAddressEnabled();
}

void BuySellViewModel::changeFiatCurrency(const FiatCurrency* currency) {
    fiatCurrency = currency;
    startInitialize();
}

void BuySellViewModel::changeOption(std::shared_ptr<Quote> quote) {
    selectedQuote = std::move(quote);
}

void BuySellViewModel::changeOption(const PaymentMethod& method) {
    selectedPaymentMethod = method;
}

QCoro::Task<> BuySellViewModel::launchTrade(QWidget* context) {
    auto alive = m_alive;
    const auto quote = std::dynamic_pointer_cast<BuyQuote>(selectedQuote.get());
    if (!quote || !quote->provider())
        throw StateError(QStringLiteral("No quote of a provider is selected"));
    const std::shared_ptr<BuyProvider> provider = quote->provider();
    std::optional<QString> failure;
    try {
        co_await provider->launchProvider(context, cryptoCurrencyAddress.get(), isBuy(), quote, amount());
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!failure)
        co_return;
    printV(QStringLiteral("launchTrade failed for %1: %2").arg(provider->title(), *failure));
    if (!*alive)
        co_return;
    buySellQuotState = BuySellQuoteState{BuySellStateKind::failed,
                                         failure->contains(QStringLiteral("403"))
                                             ? QStringLiteral("Using Tor is not supported")
                                             : QStringLiteral("Something went wrong please try again later")};
}

// ---- work not awaited ----

void BuySellViewModel::start(QCoro::Task<> task, const char* what) {
    ++m_pendingWork;
    (void)runCounted(std::move(task), m_alive, &m_pendingWork, what);
}

// ---- registration ----

void registerBuySellViewModel(ServiceRegistry& registry) {
    // One per opened flow, with the page's mode and its optional initial currency.
    registry.registerFactoryParam<BuySellViewModelInterface, BuySellPageMode, CryptoCurrency::Ptr>(
        [&registry](std::optional<BuySellPageMode> mode, std::optional<CryptoCurrency::Ptr> currency) {
            BuySellViewModelCollaborators c;
            c.appStore = registry.get<AppStore>();
            c.fiatConversionStore = registry.get<FiatConversionStore>();
            c.registry = &registry;
            return std::shared_ptr<BuySellViewModelInterface>(std::make_shared<BuySellViewModel>(
                std::move(c), mode.value_or(BuySellPageMode::buy), currency.value_or(nullptr)));
        });
}

} // namespace qv
