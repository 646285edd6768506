#include "exchange/swap/exchange_view_model.h"

#include "exchange/swap/exchange_view_model_internal.h"

#include "app_core/amount_parsing_proxy.h"
#include "assets/fiat_conversion_service.h"
#include "core/amount_text.h"
#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "proxies/proxy_globals.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "settings/settings_enums.h"

#include <QCoroTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

using namespace exchange_swap;

namespace {

constexpr std::chrono::seconds kCallLimit{7};

// The amount quoted while the side that drives the quote has none.
double initialAmountByAssets(const CryptoCurrency::Ptr& currency) {
    using namespace currency_raw;
    if (!currency)
        return 1;
    switch (currency->raw()) {
    case trx:
    case wow:
    case ada:
        return 1000;
    case xno:
    case zano:
    case dash:
    case rune:
        return 10;
    default:
        return 1;
    }
}

bool needsExtraId(const CryptoCurrency::Ptr& currency) {
    return currency && memoLabelTypeFor(*currency).has_value();
}

std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The part after the last ".", or the whole text.
QString fractionOf(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.mid(dot + 1);
}

QString roundedForDisplay(const QString& text, int limit, int significant, const QString& unreadable) {
    if (fractionOf(text).size() <= limit)
        return text;
    const auto value = readNumber(text);
    if (!value)
        return unreadable;
    return QString::number(*value, 'g', significant);
}

// Runs one provider call into its slot; a failure is a failure, not a late answer.
template <class T>
QCoro::Task<> callInto(std::shared_ptr<Gather<T>> gather, std::size_t index, ExchangeProviderPtr keep,
                       QCoro::Task<T> call) {
    (void)keep;
    try {
        T value = co_await std::move(call);
        gather->settle(index, std::move(value));
    } catch (...) {
        gather->settle(index, std::nullopt, describeError(std::current_exception()));
    }
}

bool balanceKeyMatches(const CryptoCurrency::Ptr& key, const CryptoCurrency::Ptr& deposit) {
    if (!key || !deposit || key->title() != deposit->title())
        return false;
    return key->tag() == deposit->tag() || (key->tag() && *key->tag() == deposit->title());
}

std::shared_ptr<Balance> firstMatchingBalance(const WalletBase& wallet, const CryptoCurrency::Ptr& deposit) {
    for (const auto& [key, balance] : wallet.balance.entries())
        if (balanceKeyMatches(key, deposit))
            return balance;
    return nullptr;
}

} // namespace

// ---- the pair and the exclusions ----

void ExchangeViewModel::_onPairChange(bool clearBoth) {
    reactive::runInAction([&] {
        if (clearBoth) {
            _depositAmount = std::nullopt;
            _receiveAmount = std::nullopt;
            if (!hasAllAmount())
                isSendAllEnabled = false;
        } else if (isFixedRateMode.get()) {
            _depositAmount = std::nullopt;
        } else {
            _receiveAmount = std::nullopt;
        }
        bestRate = 0;
        bestRateProvider = nullptr;
        _sortedAvailableProviders.clear();
        ++m_quoteGeneration;
        ++m_pairGeneration;
        reaskForcedProvider();
    });
    start(
        [](ExchangeViewModel* self, std::shared_ptr<bool> alive, bool clearBoth) -> QCoro::Task<> {
            co_await self->loadLimits();
            if (*alive && clearBoth && self->hasAllAmount())
                co_await self->calculateDepositAllAmount();
        }(this, m_alive, clearBoth),
        "Limits load");
    _setAvailableProviders();
}

bool ExchangeViewModel::_excludeProviderForSwapAll(const ExchangeProvider& p) const {
    return isSendAllEnabled.get() && (&p.description() == &ExchangeProviderDescription::swapsXyz() ||
                                      &p.description() == &ExchangeProviderDescription::nearIntents());
}

bool ExchangeViewModel::_excludeProviderForReceiveExtraId(const ExchangeProvider& p) const {
    return needsExtraId(receiveCurrency.get()) && !p.supportsReceiveExtraId();
}

// ---- limits ----

QCoro::Task<> ExchangeViewModel::loadLimits() {
    auto alive = m_alive;
    if (sameCurrency(depositCurrency.get(), receiveCurrency.get())) {
        limitsState = LimitsState::loadedSuccessfully;
        co_return;
    }
    if (selectedProviders.get().empty())
        co_return;
    limitsState = LimitsState::isLoading;
    const quint64 generation = m_pairGeneration;
    const bool fixed = isFixedRateMode.get();
    const auto from = fixed ? receiveCurrency.get() : depositCurrency.get();
    const auto to = fixed ? depositCurrency.get() : receiveCurrency.get();

    std::vector<ExchangeProviderPtr> asked;
    const auto offered = providerList.get();
    for (const auto& p : selectedProviders.get())
        if (std::find(offered.begin(), offered.end(), p) != offered.end() &&
            !_excludeProviderForReceiveExtraId(*p))
            asked.push_back(p);

    auto gather = std::make_shared<Gather<std::optional<Limits>>>(asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i)
        start(callInto(gather, i, asked[i], asked[i]->fetchLimits(from, to, fixed)), "Limits call");
    if (!asked.empty())
        m_scheduler->schedule(kCallLimit, [gather] { gather->expire(); });
    co_await gather->all();
    if (!*alive || generation != m_pairGeneration)
        co_return; // the pair or the mode changed meanwhile: a newer load decides

    std::vector<std::pair<ExchangeProviderPtr, std::optional<Limits>>> answered;
    std::optional<double> minimum = std::numeric_limits<double>::max();
    std::optional<double> maximum = 0.0;
    bool any = false;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        std::optional<Limits> limitsOf;
        if (gather->results[i] && *gather->results[i])
            limitsOf = **gather->results[i];
        answered.emplace_back(asked[i], limitsOf);
        if (!limitsOf)
            continue;
        any = true;
        if (minimum) {
            if (!limitsOf->min)
                minimum = std::nullopt;
            else if (*limitsOf->min < *minimum)
                minimum = limitsOf->min;
        }
        if (maximum) {
            if (!limitsOf->max)
                maximum = std::nullopt;
            else if (*limitsOf->max > *maximum)
                maximum = limitsOf->max;
        }
    }
    _providerLimits = std::move(answered);
    reactive::runInAction([&] {
        if (!any) {
            limitsState = LimitsState::loadedFailure;
        } else {
            limits = ExchangeLimits{minimum, maximum};
            limitsState = LimitsState::loadedSuccessfully;
        }
    });
    calculateBestRate();
}

// ---- rates ----

double ExchangeViewModel::quoteAmount() const {
    const bool fixed = isFixedRateMode.get();
    const auto& amount = fixed ? _receiveAmount.get() : _depositAmount.get();
    if (amount)
        if (const auto value = readNumber(amount->toString()))
            return *value;
    return initialAmountByAssets(fixed ? receiveCurrency.get() : depositCurrency.get());
}

void ExchangeViewModel::calculateBestRate() {
    start(runBestRate(), "Best rate");
}

QCoro::Task<> ExchangeViewModel::runBestRate() {
    auto alive = m_alive;
    const auto from = depositCurrency.get();
    const auto to = receiveCurrency.get();
    if (sameCurrency(from, to)) {
        reactive::runInAction([&] {
            bestRate = 0;
            bestRateProvider = nullptr;
        });
        co_return;
    }
    const quint64 generation = m_quoteGeneration;
    const bool fixed = isFixedRateMode.get();
    const double amount = quoteAmount();

    std::vector<ExchangeProviderPtr> eligible;
    for (const auto& p : _availableProviders) {
        if (_excludeProviderForSwapAll(*p) || _excludeProviderForReceiveExtraId(*p))
            continue;
        const auto it = std::find_if(_providerLimits.begin(), _providerLimits.end(),
                                     [&](const auto& entry) { return entry.first == p; });
        if (it == _providerLimits.end() || !it->second)
            continue;
        if ((it->second->min && amount < *it->second->min) || (it->second->max && amount > *it->second->max))
            continue;
        if (fixed && !p->supportsFixedRate())
            continue;
        eligible.push_back(p);
    }

    auto gather = std::make_shared<Gather<double>>(eligible.size());
    for (std::size_t i = 0; i < eligible.size(); ++i)
        start(callInto(gather, i, eligible[i], eligible[i]->fetchRate(from, to, amount, fixed, fixed)),
              "Rate call");
    if (!eligible.empty())
        m_scheduler->schedule(kCallLimit, [gather] { gather->expire(); });
    co_await gather->all();
    if (!*alive || generation != m_quoteGeneration)
        co_return; // started before a change of the pair, the amount or the mode
    if (gather->anyFailed())
        co_return;

    // Highest rate first; equal rates all stay, the later in the selection first.
    std::vector<std::pair<double, ExchangeProviderPtr>> ranked;
    for (std::size_t i = eligible.size(); i-- > 0;) {
        const double rate = gather->results[i].value_or(0);
        if (rate == 0)
            continue;
        ranked.emplace_back(rate, eligible[i]);
    }
    for (std::size_t i = 0; i < eligible.size(); ++i)
        if (gather->results[i].value_or(0) == 0)
            printV(QStringLiteral("calculateBestRate: ") + eligible[i]->title() +
                   QStringLiteral(" returned rate=0"));
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    _sortedAvailableProviders = ranked;
    reactive::runInAction([&] {
        if (!ranked.empty()) {
            bestRate = ranked.front().first;
            bestRateProvider = ranked.front().second;
        }
        noProviderForPair = ranked.empty();
    });
}

void ExchangeViewModel::setForcedProvider(const ExchangeProviderPtr& p) {
    reactive::runInAction([&] {
        forcedProvider = p;
        forcedProviderRate = 0;
    });
    start(calculateForcedProviderRate(), "Forced provider rate");
}

QCoro::Task<> ExchangeViewModel::calculateForcedProviderRate() {
    auto alive = m_alive;
    const auto forced = forcedProvider.get();
    const auto from = depositCurrency.get();
    const auto to = receiveCurrency.get();
    if (!forced || sameCurrency(from, to)) {
        ++m_forcedGeneration;
        forcedProviderRate = 0;
        co_return;
    }
    // A later amount does not make the answer stale (the rate is not asked again for it); a later ask,
    // made for another provider, pair or mode, does.
    const quint64 generation = ++m_forcedGeneration;
    const bool fixed = isFixedRateMode.get();
    const double rate = co_await forced->fetchRate(from, to, quoteAmount(), fixed, fixed);
    if (*alive && generation == m_forcedGeneration && forcedProvider.get() == forced)
        forcedProviderRate = rate;
}

void ExchangeViewModel::reaskForcedProvider() {
    if (!forcedProvider.get())
        return;
    forcedProviderRate = 0;
    start(calculateForcedProviderRate(), "Forced provider rate");
}

// ---- amounts ----

double ExchangeViewModel::currentRate() const {
    return forcedProvider.get() ? forcedProviderRate.get() : bestRate.get();
}

void ExchangeViewModel::changeDepositAmount(const QString& text, bool isCanonical) {
    start(changeDepositAmountAsync(text, isCanonical), "Deposit amount");
}

void ExchangeViewModel::changeReceiveAmount(const QString& text) {
    start(changeReceiveAmountAsync(text), "Receive amount");
}

QCoro::Task<> ExchangeViewModel::changeDepositAmountAsync(QString text, bool isCanonical) {
    auto alive = m_alive;
    const quint64 generation = ++m_quoteGeneration;
    ++m_amountGeneration;
    const auto currency = depositCurrency.get();
    std::optional<Money> amount;
    if (!text.isEmpty()) {
        const QString normalised = smartAmountSanitizer(text);
        amount = isCanonical ? Money::tryParse(normalised, currency)
                             : amountParsingProxy()->tryParseCryptoString(normalised, currency);
    }
    const bool waitForRate = amount && !isFixedRateMode.get() && bestRate.get() == 0;
    // The typed side and whatever the other side can be told at once, in one step for the page.
    reactive::runInAction([&] {
        _depositAmount = amount;
        if (!amount || waitForRate)
            _receiveAmount = std::nullopt;
        else if (!isFixedRateMode.get())
            _receiveAmount =
                tryToMoney(readNumber(amount->toString()).value_or(0) * currentRate(), receiveCurrency.get());
    });
    if (!waitForRate)
        co_return;
    co_await runBestRate();
    // A newer amount, pair or mode took over while the rate came: what it derives stands.
    if (!*alive || generation != m_quoteGeneration)
        co_return;
    _receiveAmount =
        tryToMoney(readNumber(amount->toString()).value_or(0) * currentRate(), receiveCurrency.get());
}

QCoro::Task<> ExchangeViewModel::changeReceiveAmountAsync(QString text) {
    auto alive = m_alive;
    const quint64 generation = ++m_quoteGeneration;
    ++m_amountGeneration;
    std::optional<Money> amount;
    if (!text.isEmpty())
        amount =
            amountParsingProxy()->tryParseCryptoString(smartAmountSanitizer(text), receiveCurrency.get());
    auto derived = [this](const Money& received) -> std::optional<Money> {
        const double rate = currentRate();
        if (rate == 0)
            return std::nullopt;
        return tryToMoney(readNumber(received.toString()).value_or(0) / rate, depositCurrency.get());
    };
    const bool waitForRate = amount && bestRate.get() == 0;
    reactive::runInAction([&] {
        _receiveAmount = amount;
        _depositAmount = amount && !waitForRate ? derived(*amount) : std::nullopt;
    });
    if (!waitForRate)
        co_return;
    co_await runBestRate();
    if (!*alive || generation != m_quoteGeneration)
        co_return;
    _depositAmount = derived(*amount);
}

std::optional<Money> ExchangeViewModel::setCanonicalReceiveAmount(const QString& text) {
    const auto amount = Money::tryParse(text, receiveCurrency.get());
    _receiveAmount = amount;
    return amount;
}

void ExchangeViewModel::enableFixedRateMode() {
    reactive::runInAction([&] {
        isSendAllEnabled = false;
        isFixedRateMode = true;
    });
}

void ExchangeViewModel::enableSendAllAmount() {
    reactive::runInAction([&] {
        isSendAllEnabled = true;
        isFixedRateMode = false;
    });
    start(calculateDepositAllAmount(), "Send-all amount");
}

QString ExchangeViewModel::depositAmount() const {
    const auto& amount = _depositAmount.get();
    return amount ? amountParsingProxy()->asDisplayString(*amount) : QString();
}

QString ExchangeViewModel::receiveAmount() const {
    const auto& amount = _receiveAmount.get();
    return amount ? amountParsingProxy()->asDisplayString(*amount) : QString();
}

QString ExchangeViewModel::depositAmountCanonical() const {
    const auto& amount = _depositAmount.get();
    return amount ? amount->toString() : QStringLiteral("0.0");
}

bool ExchangeViewModel::hasDepositAmount() const {
    return _depositAmount.get().has_value();
}

QString ExchangeViewModel::roundedDepositAmount() const {
    return roundedForDisplay(depositAmount(), 13, 6, QStringLiteral("0"));
}

QString ExchangeViewModel::roundedReceiveAmount() const {
    return roundedForDisplay(receiveAmount(), 13, 6, QStringLiteral("0"));
}

bool ExchangeViewModel::useDepositBaseUnit() const {
    const auto c = depositCurrency.get();
    return c && amountParsingProxy()->useSatoshi(*c);
}

bool ExchangeViewModel::useReceiveBaseUnit() const {
    const auto c = receiveCurrency.get();
    return c && amountParsingProxy()->useSatoshi(*c);
}

// ---- fiat ----

std::optional<double> ExchangeViewModel::priceOf(const CryptoCurrency::Ptr& currency) const {
    if (!currency || !m_c.fiatConversionStore)
        return std::nullopt;
    return m_c.fiatConversionStore->prices.get(currency);
}

const FiatCurrency* ExchangeViewModel::fiatCurrency() const {
    return m_c.appStore->settingsStore->fiatCurrency.get();
}

bool ExchangeViewModel::isFiatDisabled() const {
    return m_c.feesViewModel && m_c.feesViewModel->isFiatDisabled();
}

QCoro::Task<> ExchangeViewModel::fetchFiatPrice(CryptoCurrency::Ptr currency) {
    if (!currency || !m_c.fiatConversionStore || !m_c.fiatConversionService)
        co_return;
    if (m_c.fiatConversionStore->prices.contains(currency))
        co_return;
    auto store = m_c.fiatConversionStore;
    auto service = m_c.fiatConversionService;
    const auto& settings = *m_c.appStore->settingsStore;
    const bool torOnly = settings.fiatApiMode.get() == &FiatApiMode::torOnly();
    double price = 0;
    try {
        price = co_await service->fetchPrice(currency, settings.fiatCurrency.get(), torOnly);
    } catch (const std::exception&) {
        price = 0;
    }
    reactive::runInAction([&] { store->prices.set(currency, price); });
}

QString ExchangeViewModel::fiatOf(const std::optional<Money>& amount) const {
    if (!amount)
        return QString();
    const auto price = priceOf(amount->currency());
    if (!price)
        return QString();
    // A stored price of 0 is a fetch that failed: the value is unknown, never zero.
    return calculateFiatAmount(price, amount->toString(), true);
}

QString ExchangeViewModel::depositAmountFiat() const {
    if (isFiatDisabled())
        return QString();
    return fiatOf(_depositAmount.get());
}

QString ExchangeViewModel::receiveAmountFiat() const {
    if (isFiatDisabled())
        return QString();
    return fiatOf(_receiveAmount.get());
}

QString ExchangeViewModel::roundedDepositAmountFiat(int precision) const {
    return roundedForDisplay(depositAmountFiat(), precision, precision, QStringLiteral("0.00"));
}

QString ExchangeViewModel::roundedReceiveAmountFiat() const {
    return roundedForDisplay(receiveAmountFiat(), 13, 6, QStringLiteral("0.00"));
}

std::optional<QString> ExchangeViewModel::cryptoFromFiat(const QString& text,
                                                         const CryptoCurrency::Ptr& currency) const {
    const double value = readNumber(smartAmountSanitizer(text)).value_or(0);
    const auto price = priceOf(currency);
    if (!price || *price == 0)
        return std::nullopt;
    const double crypto = value / *price;
    if (!std::isfinite(crypto))
        return std::nullopt;
    return withMaxDecimals(shortestDecimalText(crypto), currency->decimals());
}

void ExchangeViewModel::setDepositAmountFromFiat(const QString& text) {
    if (const auto crypto = cryptoFromFiat(text, depositCurrency.get()))
        changeDepositAmount(*crypto, true);
}

void ExchangeViewModel::setReceiveAmountFromFiat(const QString& text) {
    const auto currency = receiveCurrency.get();
    if (const auto crypto = cryptoFromFiat(text, currency))
        changeReceiveAmount(amountParsingProxy()->getDisplayCryptoAmount(*crypto, currency));
}

void ExchangeViewModel::showFiatCurrencyPicker(FiatCurrencyPicker& picker) {
    auto settings = m_c.appStore->settingsStore;
    picker.pick(settings->fiatCurrency.get(), [settings](const FiatCurrency* chosen) {
        if (chosen)
            settings->fiatCurrency = chosen;
    });
}

// ---- send-all and the available balance ----

bool ExchangeViewModel::hasAllAmount() const {
    const auto w = wallet();
    const auto deposit = depositCurrency.get();
    if (!w || !deposit)
        return false;
    switch (w->type()) {
    case WalletType::monero:
    case WalletType::bitcoin:
    case WalletType::litecoin:
    case WalletType::bitcoinCash:
    case WalletType::dogecoin:
        return sameCurrency(deposit, w->currency());
    default:
        if (!isEvmWallet(w->type()))
            return false;
        return sameCurrency(deposit, w->currency()) || firstMatchingBalance(*w, deposit) != nullptr;
    }
}

QCoro::Task<> ExchangeViewModel::calculateDepositAllAmount() {
    auto alive = m_alive;
    const auto w = wallet();
    const auto deposit = depositCurrency.get();
    const auto& settings = *m_c.appStore->settingsStore;
    // An amount typed or another deposit currency picked while the wallet is asked wins over the
    // whole balance it answers.
    const quint64 typed = m_amountGeneration;
    auto overtaken = [&] {
        return !*alive || typed != m_amountGeneration || !sameCurrency(depositCurrency.get(), deposit);
    };
    const WalletType type = w->type();
    if (type == WalletType::litecoin || type == WalletType::bitcoin || type == WalletType::bitcoinCash ||
        type == WalletType::dogecoin) {
        if (isLightning(deposit)) {
            const Money available =
                amountParsingProxy()->parseCryptoString(depositAvailableAmount.get(), deposit);
            const Money amount = available - Money(10, deposit);
            co_await changeDepositAmountAsync(amount.toString(), true);
            co_return;
        }
        const TransactionPriority* priority = settings.getPriority(type);
        // Held as text: with an optional amount named like the Lightning branch's, GCC 12 built a frame
        // that corrupted the heap once the estimate came.
        QString estimate = Money::zero(w->currency()).toString();
        if (priority && bitcoin()) {
            const Money estimated = co_await bitcoin()->estimateFakeSendAllTxAmount(
                *w, *priority, type == WalletType::litecoin ? UnspentCoinType::nonMweb : UnspentCoinType::any);
            estimate = estimated.toString();
        }
        if (overtaken())
            co_return;
        co_await changeDepositAmountAsync(estimate, true);
        co_return;
    }
    if (type == WalletType::monero) {
        if (!m_c.unspentCoinsListViewModel)
            co_return;
        const qint64 sending =
            co_await m_c.unspentCoinsListViewModel->getSendingBalance(UnspentCoinType::any);
        if (overtaken())
            co_return;
        co_await changeDepositAmountAsync(Money(sending, w->currency()).toString(), true);
        co_return;
    }
    if (!isEvmWallet(w->type()))
        co_return;

    const auto own = w->currency();
    const QString zero = Money::zero(own).toString();
    const auto balance = firstMatchingBalance(*w, deposit);
    if (!balance) {
        co_await changeDepositAmountAsync(zero, true);
        co_return;
    }
    const QString text = amountParsingProxy()->asDisplayString(balance->available());
    const double value = readNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.'))).value_or(0);
    if (value <= 0) {
        co_await changeDepositAmountAsync(zero, true);
        co_return;
    }
    if (!sameCurrency(deposit, own)) {
        co_await changeDepositAmountAsync(text, true);
        co_return;
    }
    QString amountText = text;
    try {
        if (!evm())
            throw std::runtime_error("no EVM support");
        co_await evm()->updateEstimatedFeesParams(*w, settings.getPriority(w->type(), w->chainId()));
        if (overtaken())
            co_return;
        const auto fee = evm()->nativeTxEstimatedFee(*w);
        if (fee && !fee->isEmpty()) {
            const BigInt feeUnits = parseFixed(*fee, 0);
            const BigInt& available = balance->available().amount();
            amountText = available > feeUnits ? Money(available - feeUnits, own).toString() : zero;
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error calculating send all for EVM: ") + QString::fromUtf8(e.what()));
        amountText = text;
    }
    if (overtaken())
        co_return;
    co_await changeDepositAmountAsync(amountText, true);
}

QCoro::Task<> ExchangeViewModel::updateDepositAvailableAmount() {
    auto alive = m_alive;
    const auto w = wallet();
    const auto deposit = depositCurrency.get();
    if (isLightning(deposit)) {
        start(pollLightningBalance(deposit), "Lightning balance poll");
        co_return;
    }
    if (isEvmWallet(w->type())) {
        if (const auto balance = firstMatchingBalance(*w, deposit))
            depositAvailableAmount = amountParsingProxy()->asDisplayStringWithSymbol(balance->available());
        co_return;
    }
    // Without the coin list the spendable balance is not known, and stays unshown.
    if (!m_c.unspentCoinsListViewModel)
        co_return;
    const qint64 sending = co_await m_c.unspentCoinsListViewModel->getSendingBalance(UnspentCoinType::any);
    if (!*alive || !sameCurrency(depositCurrency.get(), deposit))
        co_return;
    depositAvailableAmount = amountParsingProxy()->asDisplayStringWithSymbol(Money(sending, deposit));
}

QCoro::Task<> ExchangeViewModel::pollLightningBalance(CryptoCurrency::Ptr remembered) {
    auto alive = m_alive;
    for (int tick = 0; tick < 50; ++tick) { // 50 ticks of 400 ms: the poll ends after 20 s
        co_await SchedulerSleep{m_scheduler, std::chrono::milliseconds(400)};
        if (!*alive || !sameCurrency(depositCurrency.get(), remembered))
            co_return;
        const auto w = wallet();
        if (const auto balance = w->balance.get(remembered); balance && *balance) {
            depositAvailableAmount = amountParsingProxy()->asDisplayString((*balance)->available());
            co_return;
        }
    }
}

const TransactionPriority* ExchangeViewModel::transactionPriority() const {
    const auto w = wallet();
    if (const TransactionPriority* stored = m_c.appStore->settingsStore->getPriority(w->type(), w->chainId()))
        return stored;
    throw BadWalletTypeException(QStringLiteral("Unexpected type ") + enumToString(w->type()));
}

std::optional<QString> ExchangeViewModel::balanceDisplay() const {
    const auto w = wallet();
    const auto deposit = depositCurrency.get();
    std::shared_ptr<Balance> balance;
    if (isEvmWallet(w->type()) || w->type() == WalletType::solana || w->type() == WalletType::tron) {
        balance = firstMatchingBalance(*w, deposit);
    } else if (deposit) {
        if (const auto entry = w->balance.get(deposit))
            balance = *entry;
    }
    if (!balance)
        return std::nullopt;
    return amountParsingProxy()->asDisplayString(balance->available());
}

} // namespace qv
