#include "buy/view_model/buy_sell_view_model.h"

#include "settings_test_support.h"
#include "stub_wallet.h"

#include "core/qova_exception.h"
#include "core/state_error.h"
#include "core_services/service_registry.h"
#include "settings/fiat_currency.h"

#include <qvreactive/reactive.h>
#include <qvreactive/scheduler.h>

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>
#include <map>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using P = ProviderType;

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

// Resumes after the delay on the test's hand-driven clock.
struct ClockSleep {
    reactive::ManualScheduler* clock;
    std::chrono::milliseconds delay;
    bool await_ready() const noexcept { return delay.count() <= 0; }
    void await_suspend(std::coroutine_handle<> handle) {
        clock->schedule(delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

class BuyWallet : public StubWallet {
public:
    BuyWallet(WalletType type, QString address)
        : StubWallet(walletInfoFor(QStringLiteral("Main"), type), nullptr, type, std::nullopt),
          m_addresses(nullptr, std::move(address)) {}
    WalletAddresses& walletAddresses() override { return m_addresses; }

private:
    OneAddressBook m_addresses;
};

// One offer a scripted provider gives.
struct Offer {
    Offer(double payout, double rate, std::vector<ProviderRecommendation> recommendations = {},
          QuoteLimits limits = {})
        : payout(payout), rate(rate), recommendations(std::move(recommendations)), limits(limits) {}
    double payout;
    double rate;
    std::vector<ProviderRecommendation> recommendations;
    QuoteLimits limits;
};

// What a scripted provider of one kind answers; every provider made for the kind reads it when asked.
struct Script {
    QString title;
    bool aggregates = false;
    bool servesPairs = true;
    std::vector<Offer> offers;
    bool noAnswer = false; // answers none rather than a list
    bool quoteThrows = false;
    // Fake-clock delays of the quote answers, one per request in turn; the last one stays.
    std::deque<std::chrono::milliseconds> quoteDelays;
    std::vector<PaymentMethod> methods;
    bool methodsThrow = false;
    std::chrono::milliseconds methodsDelay{0};
    std::optional<QString> launchFailure;
};

struct QuoteAsk {
    double amount = 0;
    QString fiat;
    QString crypto;
    std::optional<PaymentType> type;
};

struct Launch {
    QString address;
    bool isBuyAction = false;
    double amount = 0;
    const void* quote = nullptr;
};

class ScriptedProvider : public BuyProvider, public std::enable_shared_from_this<ScriptedProvider> {
public:
    ScriptedProvider(ProviderType kind, Script& script, std::shared_ptr<WalletBase> wallet,
                     reactive::ManualScheduler& clock)
        : kind(kind), wallet(std::move(wallet)), m_script(script), m_clock(clock),
          m_pairs(script.servesPairs ? SupportedPairs::shared(providerTypeName(kind), {}, {}) : nullptr) {}

    QString title() const override { return m_script.title; }
    QString lightIcon() const override { return m_script.title + QStringLiteral("_light.png"); }
    QString darkIcon() const override { return m_script.title + QStringLiteral("_dark.png"); }
    bool aggregatesRamps() const override { return m_script.aggregates; }
    const SupportedPairs& pairs() const override { return m_pairs ? *m_pairs : BuyProvider::pairs(); }

    QCoro::Task<std::vector<PaymentMethod>> getAvailablePaymentTypes(QString, CryptoCurrency::Ptr,
                                                                     bool) override {
        auto keep = shared_from_this();
        co_await ClockSleep{&m_clock, m_script.methodsDelay};
        if (m_script.methodsThrow)
            throw QovaException(QStringLiteral("methods refused"));
        // A copy: this QCoro moves from an lvalue given to co_return.
        std::vector<PaymentMethod> methods = m_script.methods;
        co_return methods;
    }

    QCoro::Task<std::optional<Quotes>> fetchQuote(CryptoCurrency::Ptr crypto, const FiatCurrency* fiat,
                                                  double amount, bool isBuyAction,
                                                  std::optional<PaymentType> type,
                                                  std::optional<QString>) override {
        auto keep = shared_from_this();
        asks.push_back({amount, fiat->raw(), crypto->title(), type});
        std::chrono::milliseconds delay{0};
        if (!m_script.quoteDelays.empty()) {
            delay = m_script.quoteDelays.front();
            if (m_script.quoteDelays.size() > 1)
                m_script.quoteDelays.pop_front();
        }
        // What is answered is decided when asked, so that a late answer is that of its own request.
        const Script asked = m_script;
        co_await ClockSleep{&m_clock, delay};
        if (asked.quoteThrows)
            throw QovaException(QStringLiteral("malformed answer"));
        if (asked.noAnswer)
            co_return std::nullopt;
        Quotes out;
        for (const Offer& offer : asked.offers) {
            BuyQuote::Values v;
            v.payout = offer.payout;
            v.rate = offer.rate;
            v.provider = keep;
            v.recommendations = offer.recommendations;
            v.isBuyAction = isBuyAction;
            v.limits = offer.limits;
            v.paymentType = type.value_or(PaymentType::unknown);
            // The amount asked for shows in the ramp id, so a test tells answers of different requests.
            v.rampId = QString::number(amount);
            auto quote = std::make_shared<BuyQuote>(v);
            quote->setFiatCurrency(*fiat);
            quote->setCryptoCurrency(crypto);
            out.push_back(quote);
        }
        co_return out;
    }

    QCoro::Task<> launchProvider(QWidget*, QString address, bool isBuyAction, std::shared_ptr<BuyQuote> quote,
                                 double amount) override {
        launches.push_back({address, isBuyAction, amount, quote.get()});
        if (m_script.launchFailure)
            throw QovaException(*m_script.launchFailure);
        co_return;
    }

    const ProviderType kind;
    const std::shared_ptr<WalletBase> wallet;
    std::vector<QuoteAsk> asks;
    std::vector<Launch> launches;

private:
    Script& m_script;
    reactive::ManualScheduler& m_clock;
    std::shared_ptr<const SupportedPairs> m_pairs;
};

PaymentMethod method(PaymentType type, const QString& given) {
    return PaymentMethod::make(type, given, QStringLiteral("given.svg"));
}

// How a task started and not awaited ended.
struct Outcome {
    bool done = false;
    std::exception_ptr error;
};

std::shared_ptr<Outcome> begin(QCoro::Task<> task) {
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<> t, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (...) {
            o->error = std::current_exception();
        }
        o->done = true;
    }(std::move(task), outcome);
    return outcome;
}

// A task that needs nothing of the clock: it has ended when this returns.
void finish(QCoro::Task<> task) {
    const auto outcome = begin(std::move(task));
    ASSERT_TRUE(outcome->done);
    if (outcome->error)
        std::rethrow_exception(outcome->error);
}

class BuySellViewModelTest : public ::testing::Test {
protected:
    BuySellViewModelTest() {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<FiatConversionStore>();
        reactive::runInAction([&] { settings->fiatCurrency = &FiatCurrency::usd(); });
        useWallet(WalletType::bitcoin, QStringLiteral("bc1-first"));
        for (const P kind : {P::robinhood, P::dfx, P::onramper, P::moonpay, P::meld, P::kriptonim}) {
            Script& s = scripts[kind];
            s.title = providerTypeName(kind).toUpper();
            s.aggregates = kind == P::onramper;
            s.methods = {method(PaymentType::creditCard, QStringLiteral("Card"))};
            registry.registerFactory<BuyProvider>(
                [this, kind] {
                    auto made = std::make_shared<ScriptedProvider>(kind, scripts[kind],
                                                                   appStore->wallet.get(), clock);
                    providersMade.push_back(made);
                    return made;
                },
                providerTypeName(kind));
        }
    }

    std::shared_ptr<BuyWallet> useWallet(WalletType type, const QString& address) {
        auto made = std::make_shared<BuyWallet>(type, address);
        reactive::runInAction([&] {
            made->balance.set(made->currency(), nullptr);
            appStore->wallet.set(made);
        });
        return made;
    }

    std::unique_ptr<BuySellViewModel> make(BuySellPageMode mode = BuySellPageMode::buy,
                                           CryptoCurrency::Ptr initial = nullptr) {
        BuySellViewModelCollaborators collaborators;
        collaborators.appStore = appStore;
        collaborators.fiatConversionStore = fiat;
        collaborators.registry = &registry;
        collaborators.scheduler = &clock;
        return std::make_unique<BuySellViewModel>(std::move(collaborators), mode, std::move(initial));
    }

    // The provider of the kind in the view model's current list.
    static std::shared_ptr<ScriptedProvider> listed(const BuySellViewModel& vm, P kind) {
        for (const auto& p : vm.providerList.get())
            if (auto scripted = std::dynamic_pointer_cast<ScriptedProvider>(p);
                scripted && scripted->kind == kind)
                return scripted;
        return nullptr;
    }

    // Only these kinds give quotes; the others answer none.
    void onlyQuoting(const std::vector<std::pair<P, std::vector<Offer>>>& offers) {
        for (auto& [kind, s] : scripts) {
            s.noAnswer = true;
            s.quoteDelays.clear();
        }
        for (const auto& [kind, list] : offers) {
            scripts[kind].noAnswer = false;
            scripts[kind].offers = list;
        }
    }

    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
    reactive::ManualScheduler clock;
    ServiceRegistry registry;
    std::map<P, Script> scripts;
    std::vector<std::shared_ptr<ScriptedProvider>> providersMade;
};

// "<provider title>:<payout>" of each quote of a list.
QStringList describe(const std::vector<std::shared_ptr<Quote>>& quotes) {
    QStringList out;
    for (const auto& q : quotes) {
        const auto& quote = static_cast<const BuyQuote&>(*q);
        out << quote.provider()->title() + QLatin1Char(':') + QString::number(quote.payout());
    }
    return out;
}

QString describe(const std::shared_ptr<Quote>& quote) {
    return quote ? describe(std::vector<std::shared_ptr<Quote>>{quote}).front() : QStringLiteral("none");
}

TEST_F(BuySellViewModelTest, QuotesAreRankedOnramperFirstWithTheBestRateBadge) {
    using R = ProviderRecommendation;
    struct Case {
        const char* name;
        BuySellPageMode mode;
        std::vector<std::pair<P, std::vector<Offer>>> offers;
        QStringList recommended; // in display order
        QStringList others;
        QString best;     // bestRateQuote
        QString selected; // selectedQuote
        QString badged;   // the quote that carries "Best Rate" (last badge)
        int badgeCount;
    };
    const std::vector<Case> cases = {
        {"three providers",
         BuySellPageMode::buy,
         {{P::dfx, {{0.010, 50000}}}, {P::moonpay, {{0.012, 48000}}}, {P::kriptonim, {{0.011, 49000}}}},
         {"MOONPAY:0.012", "KRIPTONIM:0.011", "DFX:0.01"},
         {},
         "MOONPAY:0.012",
         "MOONPAY:0.012",
         "MOONPAY:0.012",
         1},
        {"one provider's second quote is a further option",
         BuySellPageMode::buy,
         {{P::dfx, {{0.011, 49000}, {0.012, 48000}}}},
         {"DFX:0.012"},
         {"DFX:0.011"},
         "DFX:0.012",
         "DFX:0.012",
         "DFX:0.012",
         1},
        {"Onramper leads: its first quote and its success-rate quotes",
         BuySellPageMode::buy,
         {{P::dfx, {{0.012, 48000}}},
          {P::onramper, {{0.009, 52000}, {0.007, 54000}, {0.008, 53000, {R::successRate}}}}},
         {"ONRAMPER:0.009", "ONRAMPER:0.008", "DFX:0.012"},
         {"ONRAMPER:0.007"},
         "DFX:0.012",
         "ONRAMPER:0.009",
         "DFX:0.012",
         1},
        {"equal best rates: the later one, and a second badge on one that had it",
         BuySellPageMode::buy,
         {{P::dfx, {{0.012, 48000}}}, {P::moonpay, {{0.011, 48000, {R::bestRate}}}}},
         {"DFX:0.012", "MOONPAY:0.011"},
         {},
         "DFX:0.012",
         "DFX:0.012",
         "MOONPAY:0.011",
         2},
        {"selling: smallest payout first, the badge to the highest rate",
         BuySellPageMode::sell,
         {{P::dfx, {{90, 47000}, {80, 46000}}}, {P::moonpay, {{85, 48000}}}},
         {"DFX:80", "MOONPAY:85"},
         {"DFX:90"},
         "DFX:80",
         "DFX:80",
         "MOONPAY:85",
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        onlyQuoting(k.offers);
        auto vm = make(k.mode);
        ASSERT_EQ(vm->buySellQuotState.get().kind, BuySellStateKind::loaded);
        EXPECT_EQ(describe(vm->sortedRecommendedQuotes.get()), k.recommended);
        EXPECT_EQ(describe(vm->sortedQuotes.get()), k.others);
        EXPECT_EQ(describe(vm->bestRateQuote), k.best);
        EXPECT_EQ(describe(vm->selectedQuote.get()), k.selected);
        for (const auto& q : vm->sortedRecommendedQuotes.get()) {
            const QStringList badges = q->badges();
            if (describe(q) == k.badged)
                EXPECT_EQ(badges.count(QStringLiteral("Best Rate")), k.badgeCount)
                    << describe(q).toStdString();
            else
                EXPECT_FALSE(badges.contains(QStringLiteral("Best Rate"))) << describe(q).toStdString();
        }
        EXPECT_TRUE(vm->isReadyToTrade());
    }
}

TEST_F(BuySellViewModelTest, EligibilityNoQuotesAndAFailingProvider) {
    // Only providers whose pairs hold the pair are asked; methods are asked of all of them.
    onlyQuoting({{P::dfx, {{0.01, 50000}}}, {P::moonpay, {{0.02, 50000}}}});
    scripts[P::moonpay].servesPairs = false;
    {
        auto vm = make();
        EXPECT_EQ(describe(vm->sortedRecommendedQuotes.get()), QStringList{"DFX:0.01"});
        EXPECT_TRUE(listed(*vm, P::moonpay)->asks.empty());
        EXPECT_EQ(vm->paymentMethodState.get(), BuySellStateKind::loaded);
    }
    scripts[P::moonpay].servesPairs = true;

    // A provider that raises counts as answering none: the others still rank, and alone it fails the
    // calculation instead of leaving it loading.
    scripts[P::kriptonim].noAnswer = false;
    scripts[P::kriptonim].quoteThrows = true;
    {
        auto vm = make();
        EXPECT_EQ(vm->buySellQuotState.get().kind, BuySellStateKind::loaded);
        EXPECT_EQ(describe(vm->sortedRecommendedQuotes.get()), (QStringList{"MOONPAY:0.02", "DFX:0.01"}));
    }
    onlyQuoting({{P::kriptonim, {{0.01, 50000}}}});
    scripts[P::kriptonim].quoteThrows = true;
    {
        auto vm = make();
        EXPECT_EQ(
            vm->buySellQuotState.get(),
            (BuySellQuoteState{BuySellStateKind::failed, QStringLiteral("No providers found for Bitcoin.")}));
    }

    // Nobody with quotes, or an empty list: failed for Bitcoin with both lists empty.
    onlyQuoting({{P::dfx, {}}});
    auto vm = make();
    EXPECT_TRUE(vm->isBuySellQuoteFailed());
    EXPECT_EQ(vm->buySellQuoteFailedError(), QStringLiteral("No providers found for Bitcoin."));
    EXPECT_TRUE(vm->sortedRecommendedQuotes.get().empty());
    EXPECT_TRUE(vm->sortedQuotes.get().empty());
    EXPECT_EQ(vm->maxFiatAmount(), std::nullopt);

    // No provider serves the pair: failed at once, nobody asked for quotes.
    for (auto& [kind, s] : scripts)
        s.servesPairs = false;
    providersMade.clear();
    auto none = make();
    EXPECT_EQ(none->buySellQuoteFailedError(), QStringLiteral("No providers found for Bitcoin."));
    for (const auto& p : providersMade)
        EXPECT_TRUE(p->asks.empty());
}

TEST_F(BuySellViewModelTest, ALateProviderIsLeftOutAfterTenSeconds) {
    onlyQuoting({{P::dfx, {{0.01, 50000}}}, {P::moonpay, {{0.02, 50000}}}});
    scripts[P::moonpay].quoteDelays = {11s};
    scripts[P::dfx].quoteDelays = {2s};
    scripts[P::dfx].methodsDelay = 11s;
    auto vm = make();
    // Payment methods first: the late DFX list counts as empty after 10 s, the others are in.
    clock.advance(9999ms);
    EXPECT_EQ(vm->paymentMethodState.get(), BuySellStateKind::loading);
    clock.advance(1ms);
    ASSERT_EQ(vm->paymentMethodState.get(), BuySellStateKind::loaded);
    EXPECT_EQ(vm->selectedPaymentMethod.get(), PaymentMethod::all());
    EXPECT_EQ(vm->buySellQuotState.get().kind, BuySellStateKind::loading);
    // Quotes: MoonPay answers after 11 s, so the calculation ends at 10 s without it.
    clock.advance(9999ms);
    EXPECT_EQ(vm->buySellQuotState.get().kind, BuySellStateKind::loading);
    clock.advance(1ms);
    EXPECT_EQ(vm->buySellQuotState.get().kind, BuySellStateKind::loaded);
    EXPECT_EQ(describe(vm->sortedRecommendedQuotes.get()), QStringList{"DFX:0.01"});
    clock.advance(2s);
    EXPECT_EQ(describe(vm->sortedRecommendedQuotes.get()), QStringList{"DFX:0.01"});
    EXPECT_EQ(vm->pendingWork(), 0);
}

TEST_F(BuySellViewModelTest, ACalculationOvertakenByAChangeDropsItsResult) {
    // The first request answers after 5 s, the next one after 1 s: without the drop, the first would
    // write its lists last.
    enum class Change { amount, paymentMethod, fiat };
    for (const Change change : {Change::amount, Change::paymentMethod, Change::fiat}) {
        SCOPED_TRACE(int(change));
        onlyQuoting({{P::dfx, {{0.01, 50000}}}});
        auto vm = make();
        ASSERT_EQ(vm->buySellQuotState.get().kind, BuySellStateKind::loaded);
        scripts[P::dfx].quoteDelays = {5s, 1s};
        const auto dfx = listed(*vm, P::dfx);
        vm->fiatAmount = QStringLiteral("100");
        const auto card = vm->paymentMethods.get().at(1);
        const auto first = begin(vm->calculateBestRate());
        clock.advance(1s);
        switch (change) {
        case Change::amount:
            vm->fiatAmount = QStringLiteral("300");
            begin(vm->calculateBestRate());
            break;
        case Change::paymentMethod:
            vm->changeOption(card);
            begin(vm->calculateBestRate());
            break;
        case Change::fiat:
            vm->changeFiatCurrency(&FiatCurrency::deserialize(QStringLiteral("EUR")));
            break;
        }
        clock.advance(3s);
        const auto current = listed(*vm, P::dfx);
        ASSERT_EQ(vm->buySellQuotState.get().kind, BuySellStateKind::loaded);
        const auto newest = std::static_pointer_cast<BuyQuote>(vm->sortedRecommendedQuotes.get().at(0));
        const QString newestRamp = *newest->rampId();
        clock.advance(2s); // the first request answers now
        ASSERT_EQ(vm->sortedRecommendedQuotes.get().size(), 1u);
        EXPECT_EQ(vm->sortedRecommendedQuotes.get().at(0), newest);
        EXPECT_EQ(vm->bestRateQuote, newest);
        EXPECT_EQ(vm->selectedQuote.get(), newest);
        switch (change) {
        case Change::amount:
            EXPECT_EQ(newestRamp, QStringLiteral("300"));
            break;
        case Change::paymentMethod:
            EXPECT_EQ(newest->paymentType(), PaymentType::creditCard);
            break;
        case Change::fiat:
            EXPECT_EQ(current->asks.back().fiat, QStringLiteral("EUR"));
            EXPECT_EQ(newest->fiatCurrency().raw(), QStringLiteral("EUR"));
            break;
        }
        EXPECT_EQ(dfx->asks.at(1).amount, 100);
        EXPECT_TRUE(first->done);
        clock.advance(10s);
        EXPECT_EQ(vm->pendingWork(), 0);
    }

    // An amount typed while quotes load, and no calculation after it: the overtaken one asks again for
    // the amount typed, instead of leaving the quotes loading or showing those of the old amount.
    onlyQuoting({{P::dfx, {{0.01, 50000}}}});
    auto vm = make();
    scripts[P::dfx].quoteDelays = {5s};
    vm->fiatAmount = QStringLiteral("100");
    const auto asked = begin(vm->calculateBestRate());
    clock.advance(1s);
    finish(vm->changeFiatAmount(QStringLiteral("250")));
    EXPECT_EQ(vm->_cryptoAmount.get(), QStringLiteral("..."));
    clock.advance(4s);
    EXPECT_EQ(vm->buySellQuotState.get().kind, BuySellStateKind::loading);
    clock.advance(5s);
    ASSERT_EQ(vm->buySellQuotState.get().kind, BuySellStateKind::loaded);
    EXPECT_EQ(*std::static_pointer_cast<BuyQuote>(vm->selectedQuote.get())->rampId(), QStringLiteral("250"));
    EXPECT_TRUE(asked->done);
}

TEST_F(BuySellViewModelTest, AWalletChangeReinitialisesForTheNewWallet) {
    onlyQuoting({{P::dfx, {{0.01, 50000}}}});
    auto vm = make();
    const auto before = listed(*vm, P::dfx);
    ASSERT_TRUE(vm->selectedQuote.get());
    EXPECT_EQ(vm->cryptoCurrencyAddress.get(), QStringLiteral("bc1-first"));

    // The quotes of the new wallet's providers come later: until then nothing can be launched.
    scripts[P::dfx].quoteDelays = {3s};
    const auto second = useWallet(WalletType::litecoin, QStringLiteral("ltc1-second"));
    EXPECT_EQ(vm->cryptoCurrency.get(), c(currency_raw::ltc));
    EXPECT_EQ(vm->cryptoCurrencyAddress.get(), QStringLiteral("ltc1-second"));
    EXPECT_FALSE(vm->isCryptoCurrencyAddressEnabled.get());
    const auto after = listed(*vm, P::dfx);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->wallet, second);
    for (const auto& p : vm->providerList.get())
        EXPECT_EQ(std::static_pointer_cast<ScriptedProvider>(p)->wallet, second);
    EXPECT_EQ(vm->selectedQuote.get(), nullptr);
    EXPECT_EQ(vm->bestRateQuote, nullptr);
    EXPECT_THROW(finish(vm->launchTrade(nullptr)), StateError);
    EXPECT_TRUE(before->launches.empty());

    clock.advance(3s);
    ASSERT_TRUE(vm->isReadyToTrade());
    EXPECT_EQ(after->asks.back().crypto, QStringLiteral("LTC"));
    finish(vm->launchTrade(nullptr));
    ASSERT_EQ(after->launches.size(), 1u);
    EXPECT_EQ(after->launches[0].address, QStringLiteral("ltc1-second"));
    EXPECT_TRUE(after->launches[0].isBuyAction);
    EXPECT_EQ(after->launches[0].quote, vm->selectedQuote.get().get());
    EXPECT_TRUE(before->launches.empty());

    // A wallet closing under the page changes nothing.
    reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    EXPECT_EQ(listed(*vm, P::dfx), after);
    EXPECT_EQ(vm->cryptoCurrencyAddress.get(), QStringLiteral("ltc1-second"));
}

TEST_F(BuySellViewModelTest, AmountsBothWaysWithTheBestRateAndTheirPlaceholders) {
    struct Case {
        BuySellPageMode mode;
        double rate;
        QString typed;
        bool typedFiat;
        QString fiatAmount;
        QString cryptoAmount;
    };
    const std::vector<Case> cases = {
        {BuySellPageMode::buy, 50000, "100", true, "100", "0.002"},
        {BuySellPageMode::buy, 30000, "100", true, "100", "0.00333333"},
        {BuySellPageMode::buy, 40000, "1,5", true, "1.5", "0.0000375"},
        {BuySellPageMode::sell, 50000, "0.123", false, "6150.0", "0.123"},
        {BuySellPageMode::sell, 30000, "0.0001234", false, "3.70", "0.0001234"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        onlyQuoting({{P::dfx, {{0.01, k.rate}}}});
        auto vm = make(k.mode);
        ASSERT_TRUE(vm->isReadyToTrade());
        finish(k.typedFiat ? vm->changeFiatAmount(k.typed) : vm->changeCryptoAmount(k.typed));
        EXPECT_EQ(vm->fiatAmount.get(), k.fiatAmount);
        EXPECT_EQ(vm->_cryptoAmount.get(), k.cryptoAmount);
        EXPECT_EQ(vm->cryptoAmount.get(), k.cryptoAmount);
        // An empty entry empties both.
        finish(k.typedFiat ? vm->changeFiatAmount(QString()) : vm->changeCryptoAmount(QString()));
        EXPECT_EQ(vm->fiatAmount.get(), QString());
        EXPECT_EQ(vm->_cryptoAmount.get(), QString());
    }

    // While quotes load: "..." for a pending crypto amount, "Fetching" for a pending fiat amount; after a
    // failed calculation the other side stays empty.
    onlyQuoting({{P::dfx, {{0.01, 50000}}}});
    scripts[P::dfx].quoteDelays = {2s};
    auto vm = make();
    finish(vm->changeFiatAmount(QStringLiteral("100")));
    EXPECT_EQ(vm->_cryptoAmount.get(), QStringLiteral("..."));
    finish(vm->changeCryptoAmount(QStringLiteral("0.5")));
    EXPECT_EQ(vm->fiatAmount.get(), QStringLiteral("Fetching"));
    clock.advance(20s);
    onlyQuoting({});
    auto failed = make();
    ASSERT_TRUE(failed->isBuySellQuoteFailed());
    finish(failed->changeFiatAmount(QStringLiteral("100")));
    EXPECT_EQ(failed->_cryptoAmount.get(), QString());

    // In satoshi display the crypto amount is entered and shown in base units and held in coins.
    reactive::runInAction([&] { settings->displayAmountsInSatoshi = &BitcoinAmountDisplayMode::sats(); });
    onlyQuoting({{P::dfx, {{0.01, 50000}}}});
    auto sats = make(BuySellPageMode::sell);
    ASSERT_TRUE(sats->useSatoshi());
    finish(sats->changeCryptoAmount(QStringLiteral("200000")));
    EXPECT_EQ(sats->_cryptoAmount.get(), QStringLiteral("0.002"));
    EXPECT_EQ(sats->cryptoAmount.get(), QStringLiteral("200000"));
    EXPECT_EQ(sats->fiatAmount.get(), QStringLiteral("100.0"));
    EXPECT_EQ(sats->cryptoSymbol(*c(currency_raw::btc)), QStringLiteral("sats"));
}

TEST_F(BuySellViewModelTest, SellingFromAFiatEntryGoesThroughThePrice) {
    onlyQuoting({{P::dfx, {{0.01, 50000}}}});
    auto vm = make(BuySellPageMode::sell);
    // Without a price nothing changes.
    finish(vm->setCryptoAmountFromFiatAsync(QStringLiteral("100")));
    EXPECT_EQ(vm->_cryptoAmount.get(), QString());
    reactive::runInAction([&] { fiat->prices.set(c(currency_raw::btc), 40000); });
    finish(vm->setCryptoAmountFromFiatAsync(QStringLiteral("100")));
    EXPECT_EQ(vm->_cryptoAmount.get(), QStringLiteral("0.0025"));
    // The fiat text is the best-rate quote's value of the derived amount, not the text typed.
    EXPECT_EQ(vm->fiatAmount.get(), QStringLiteral("125.0"));
    // A "," is not read: the entry fails before anything is stored.
    EXPECT_THROW(finish(vm->setCryptoAmountFromFiatAsync(QStringLiteral("1,5"))), FormatException);
    vm->setCryptoAmountFromFiat(QStringLiteral("1,5"));
    EXPECT_EQ(vm->_cryptoAmount.get(), QStringLiteral("0.0025"));
    EXPECT_EQ(vm->pendingWork(), 0);
    vm->setCryptoAmountFromFiat(QString());
    EXPECT_EQ(vm->_cryptoAmount.get(), QString());
}

TEST_F(BuySellViewModelTest, RequestAmountsPresetsAndTheLargestAmount) {
    onlyQuoting(
        {{P::dfx, {{0.01, 50000, {}, {10.0, 5000.0}}}}, {P::moonpay, {{0.02, 50000, {}, {20.0, 20000.0}}}}});
    auto buy = make();
    EXPECT_EQ(buy->amount(), 200);
    buy->fiatAmount = QStringLiteral("150");
    EXPECT_EQ(buy->amount(), 150);
    EXPECT_EQ(buy->maxFiatAmount(), QStringLiteral("20000.00"));
    EXPECT_EQ(buy->defaultAmounts(), (QStringList{"50", "100", "500", "1000", "2500"}));
    buy->changeFiatCurrency(&FiatCurrency::deserialize(QStringLiteral("IDR")));
    EXPECT_EQ(buy->defaultAmounts(), (QStringList{"800000", "1600000", "8000000", "16000000", "40000000"}));
    buy->changeFiatCurrency(&FiatCurrency::deserialize(QStringLiteral("GBP")));
    EXPECT_EQ(buy->defaultAmounts(), (QStringList{"50", "100", "500", "1000", "2500"}));

    auto sell = make(BuySellPageMode::sell);
    EXPECT_EQ(sell->amount(), 0.01);
    sell->changeCryptoCurrency(c(currency_raw::eth));
    EXPECT_TRUE(sell->isCryptoCurrencyAddressEnabled.get());
    EXPECT_EQ(sell->amount(), 1);
    sell->_cryptoAmount = QStringLiteral("0.5");
    EXPECT_EQ(sell->amount(), 0.5);

    // No largest amount while quotes load; an unlimited quote makes it infinite.
    scripts[P::dfx].offers[0].limits.max = std::numeric_limits<double>::infinity();
    scripts[P::dfx].quoteDelays = {1s};
    auto unlimited = make();
    EXPECT_EQ(unlimited->maxFiatAmount(), std::nullopt);
    clock.advance(1s);
    EXPECT_EQ(unlimited->maxFiatAmount(), QStringLiteral("Infinity"));
}

TEST_F(BuySellViewModelTest, AmountsOfAQuoteInCryptoAndFiat) {
    onlyQuoting({{P::dfx, {{0.01, 30000}}}, {P::moonpay, {{0.02, 0}}}});
    auto vm = make();
    vm->fiatAmount = QStringLiteral("100");
    const auto& quotes = vm->sortedRecommendedQuotes.get();
    ASSERT_EQ(quotes.size(), 2u);
    const auto& dfxQuote = describe(quotes[0]).startsWith("DFX") ? quotes[0] : quotes[1];
    const auto& zeroRate = describe(quotes[0]).startsWith("DFX") ? quotes[1] : quotes[0];
    EXPECT_EQ(vm->amountForQuote(*dfxQuote)->toString(), QStringLiteral("0.00333333"));
    EXPECT_EQ(vm->amountForQuote(*zeroRate), std::nullopt);
    EXPECT_EQ(vm->fiatAmountForQuote(*dfxQuote), std::nullopt);
    reactive::runInAction([&] { fiat->prices.set(c(currency_raw::btc), 31000); });
    EXPECT_EQ(vm->fiatAmountForQuote(*dfxQuote)->toString(), QStringLiteral("103.33"));
    EXPECT_EQ(vm->fiatAmountForQuote(*zeroRate)->toString(), QStringLiteral("0"));
}

TEST_F(BuySellViewModelTest, PaymentMethodsOfAllProvidersOnceEachAllFirst) {
    scripts[P::robinhood].methods = {method(PaymentType::creditCard, QStringLiteral("Cards")),
                                     method(PaymentType::unknown, QStringLiteral("Voucher"))};
    scripts[P::dfx].methods = {method(PaymentType::unknown, QStringLiteral("Voucher")),
                               method(PaymentType::unknown, QStringLiteral("Bank app")),
                               method(PaymentType::sepa, QStringLiteral("SEPA"))};
    scripts[P::dfx].servesPairs = false; // asked for methods all the same
    auto vm = make();
    QStringList seen;
    for (const PaymentMethod& m : vm->paymentMethods.get())
        seen << m.title;
    EXPECT_EQ(seen, (QStringList{PaymentMethod::all().title, "Credit Card", "Voucher", "Bank app",
                                 PaymentMethod::make(PaymentType::sepa, "SEPA", "").title}));
    EXPECT_EQ(vm->selectedPaymentMethod.get(), PaymentMethod::all());
    EXPECT_EQ(vm->paymentMethodState.get(), BuySellStateKind::loaded);

    // One provider that raises fails the load; no methods at all too.
    scripts[P::moonpay].methodsThrow = true;
    auto failing = make();
    EXPECT_EQ(failing->paymentMethodState.get(), BuySellStateKind::failed);
    EXPECT_EQ(failing->selectedPaymentMethod.get(), std::nullopt);
    scripts[P::moonpay].methodsThrow = false;
    for (auto& [kind, s] : scripts)
        s.methods.clear();
    auto empty = make();
    EXPECT_EQ(empty->paymentMethodState.get(), BuySellStateKind::failed);
    EXPECT_TRUE(empty->paymentMethods.get().empty());
}

TEST_F(BuySellViewModelTest, LaunchFailuresBecomeTheFailedQuoteState) {
    struct Case {
        QString error;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"Forbidden (403) from the hosted page", "Using Tor is not supported"},
        {"could not open the browser", "Something went wrong please try again later"},
    };
    for (const Case& k : cases) {
        onlyQuoting({{P::moonpay, {{0.01, 50000}}}});
        scripts[P::moonpay].launchFailure = k.error;
        auto vm = make();
        const auto selected = vm->selectedQuote.get();
        finish(vm->launchTrade(nullptr));
        EXPECT_EQ(vm->buySellQuotState.get(), (BuySellQuoteState{BuySellStateKind::failed, k.shown}));
        EXPECT_EQ(vm->selectedQuote.get(), selected);
        EXPECT_EQ(vm->sortedRecommendedQuotes.get().size(), 1u);
        ASSERT_EQ(listed(*vm, P::moonpay)->launches.size(), 1u);
        EXPECT_EQ(listed(*vm, P::moonpay)->launches[0].amount, 200);
    }
}

TEST_F(BuySellViewModelTest, AnInitialCurrencyReinitialisesForIt) {
    onlyQuoting({{P::dfx, {{0.01, 50000}}}});
    auto vm = make(BuySellPageMode::buy, c(currency_raw::xmr));
    EXPECT_EQ(vm->cryptoCurrency.get(), c(currency_raw::xmr));
    EXPECT_TRUE(vm->isCryptoCurrencyAddressEnabled.get());
    EXPECT_EQ(listed(*vm, P::dfx)->asks.back().crypto, QStringLiteral("XMR"));
    EXPECT_EQ(describe(vm->sortedRecommendedQuotes.get()), QStringList{"DFX:0.01"});
    EXPECT_EQ(vm->activeWalletCurrencies(), std::vector<CryptoCurrency::Ptr>{c(currency_raw::btc)});
    EXPECT_FALSE(vm->hasMultipleCurrencies());
    EXPECT_EQ(vm->pageMode(), BuySellPageMode::buy);
    EXPECT_EQ(vm->providerList.get().size(), 5u);
    EXPECT_EQ(make(BuySellPageMode::sell)->providerList.get().size(), 4u);
}

} // namespace
} // namespace qv::test
