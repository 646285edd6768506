#include "swap_quote_doubles.h"

#include "core/amount_text.h"
#include "core/erc20_token.h"
#include "core/qova_exception.h"
#include "engine_boxes.h"
#include "exchange/provider/trocador_exchange_provider.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_records.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallet_engine/proxy_doubles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using D = ExchangeProviderDescription;

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

void registerProxiesOnce() {
    registerSwapProxiesOnce();
}

QString titles(const std::vector<ExchangeProviderPtr>& list) {
    QStringList out;
    for (const auto& p : list)
        out << p->title();
    return out.join(QLatin1Char(','));
}

QString ranked(const ExchangeViewModel& vm) {
    QStringList out;
    for (const auto& [rate, p] : vm._sortedAvailableProviders)
        out << p->title() + QLatin1Char('=') + QString::number(rate);
    return out.join(QLatin1Char(','));
}

struct ProxiesFirst {
    ProxiesFirst() { registerProxiesOnce(); }
};

class ExchangeViewModelQuoteTest : public ::testing::Test, public ProxiesFirst, public SwapFixture {
protected:
    // Work the view model started and that runs off this thread (the token lists) has ended.
    static void settle(const ExchangeViewModel& vm) {
        EXPECT_TRUE(waitUntil([&] { return vm.pendingWork() == 0; }));
    }

    // Only the named providers stay selected, as a saved selection says.
    void selectOnly(std::initializer_list<const D*> chosen) {
        QJsonObject saved;
        for (const auto& p : providers) {
            bool on = false;
            for (const D* d : chosen)
                on = on || &p->description() == d;
            saved.insert(p->title(), on);
        }
        prefs->setString(QStringLiteral("exchange-providers-selection"),
                         QString::fromUtf8(QJsonDocument(saved).toJson(QJsonDocument::Compact)));
    }
};

TEST_F(ExchangeViewModelQuoteTest, InitialPairFollowsTheWalletType) {
    struct Case {
        WalletType type;
        CryptoCurrency::Ptr deposit;
        CryptoCurrency::Ptr receive;
    };
    const std::vector<Case> cases = {
        {WalletType::bitcoin, c(currency_raw::btc), c(currency_raw::xmr)},
        {WalletType::monero, c(currency_raw::xmr), c(currency_raw::btc)},
        {WalletType::litecoin, c(currency_raw::ltc), c(currency_raw::xmr)},
        {WalletType::ethereum, c(currency_raw::eth), c(currency_raw::xmr)},
        {WalletType::tron, c(currency_raw::trx), c(currency_raw::xmr)},
        {WalletType::haven, c(currency_raw::xhv), c(currency_raw::btc)},
    };
    for (const auto& k : cases) {
        useWallet(k.type);
        auto vm = make();
        EXPECT_EQ(vm->depositCurrency.get(), k.deposit) << int(k.type);
        EXPECT_EQ(vm->receiveCurrency.get(), k.receive) << int(k.type);
        // The wallet's own currency is paid from the wallet: its address is the refund address.
        EXPECT_EQ(vm->depositAddress.get(), QStringLiteral("own-address"));
        EXPECT_FALSE(vm->isDepositAddressEnabled.get());
    }

    // A wallet of no type keeps one currency on both sides: limits load at once, nobody is asked.
    for (const auto& p : providers)
        p->limitAsks.clear();
    useWallet(WalletType::none);
    auto vm = make();
    EXPECT_EQ(vm->depositCurrency.get(), vm->receiveCurrency.get());
    EXPECT_EQ(vm->limitsState.get(), LimitsState::loadedSuccessfully);
    EXPECT_EQ(vm->bestRate.get(), 0);
    for (const auto& p : providers)
        EXPECT_TRUE(p->limitAsks.isEmpty()) << p->title().toStdString();
}

TEST_F(ExchangeViewModelQuoteTest, SelectionComesFromTheSavedObjectAndTheSwitches) {
    useWallet(WalletType::bitcoin);
    prefs->setString(QStringLiteral("exchange-providers-selection"), R"({"ChangeNOW":false,"XOSwap":true})");
    named(D::xoSwap()).enabled = false;    // a stored member wins over the provider's default
    named(D::chainflip()).enabled = false; // no member: the default decides
    {
        auto vm = make();
        EXPECT_EQ(titles(vm->selectedProviders.get()),
                  "SwapTrade,XOSwap,Swaps.XYZ,Jupiter,Near Intents,Trocador");
        EXPECT_EQ(titles(vm->_availableProviders), titles(vm->selectedProviders.get()));
        // Adding a selected provider again changes nothing.
        vm->addExchangeProvider(vm->selectedProviders.get().front());
        EXPECT_EQ(vm->selectedProviders.get().size(), 6u);
    }

    // Decentralized only: whatever the object says, only the providers that are not centralized.
    named(D::chainflip()).enabled = true;
    reactive::runInAction([&] { settings->forceDecentralizedExchanges = true; });
    {
        auto vm = make();
        EXPECT_EQ(titles(vm->selectedProviders.get()), "Chainflip,Jupiter,Near Intents");
        vm->addExchangeProvider(vm->providerList.get().front());
        EXPECT_EQ(titles(vm->selectedProviders.get()), "Chainflip,Jupiter,Near Intents");
        // Switching it off brings the centralized ones back, unsaved.
        vm->toggleForceDecentralizedExchanges();
        EXPECT_FALSE(settings->forceDecentralizedExchanges.get());
        EXPECT_FALSE(vm->forceDecentralizedExchanges.get());
        EXPECT_EQ(vm->selectedProviders.get().size(), 8u);
        vm->toggleForceDecentralizedExchanges();
        EXPECT_EQ(titles(vm->selectedProviders.get()), "Chainflip,Jupiter,Near Intents");
        EXPECT_EQ(*prefs->getString(QStringLiteral("exchange-providers-selection")),
                  R"({"ChangeNOW":false,"XOSwap":true})");
    }

    // Tor only: only onion-capable providers are offered; saving keeps the hidden ones' members.
    reactive::runInAction([&] {
        settings->forceDecentralizedExchanges = false;
        settings->exchangeStatus = &ExchangeApiMode::torOnly();
    });
    named(D::trocador()).onion = true;
    auto vm = make();
    EXPECT_TRUE(vm->_useTorOnly);
    EXPECT_EQ(titles(vm->providerList.get()), "Trocador");
    vm->removeExchangeProvider(vm->providerList.get().front());
    vm->saveSelectedProviders();
    const auto saved =
        QJsonDocument::fromJson(prefs->getString(QStringLiteral("exchange-providers-selection"))->toUtf8())
            .object();
    EXPECT_EQ(saved, QJsonObject({{"ChangeNOW", false}, {"XOSwap", true}, {"Trocador", false}}));
}

TEST_F(ExchangeViewModelQuoteTest, LimitsCombineToTheWidestRange) {
    struct Case {
        Limits first, second;
        std::optional<double> min, max;
    };
    const std::vector<Case> cases = {
        {{0.1, 10.0}, {0.05, std::nullopt}, 0.05, std::nullopt},
        {{0.1, 10.0}, {std::nullopt, 5.0}, std::nullopt, 10.0},
        {{0.2, 3.0}, {0.5, 8.0}, 0.2, 8.0},
    };
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow(), &D::swapTrade(), &D::xoSwap()});
    for (const auto& k : cases) {
        named(D::changeNow()).limits = k.first;
        named(D::swapTrade()).limits = k.second;
        named(D::xoSwap()).limitsFail = true; // a failed call takes no part
        auto vm = make();
        EXPECT_EQ(vm->limitsState.get(), LimitsState::loadedSuccessfully);
        EXPECT_EQ(vm->limits.get(), (ExchangeLimits{k.min, k.max}));
        ASSERT_EQ(vm->_providerLimits.size(), 3u);
        EXPECT_FALSE(vm->_providerLimits[2].second.has_value());
        settle(*vm);
    }

    // Nobody gives limits: a failure, and the limits stay as they were.
    for (const auto& p : providers)
        p->limitsFail = true;
    auto vm = make();
    EXPECT_EQ(vm->limitsState.get(), LimitsState::loadedFailure);
    EXPECT_EQ(vm->limits.get(), ExchangeLimits{});
}

TEST_F(ExchangeViewModelQuoteTest, EqualRatesAllStayRankedTheLaterFirst) {
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow(), &D::chainflip(), &D::swapTrade()});
    named(D::changeNow()).rate = 2.0;
    named(D::chainflip()).rate = 1.5;
    named(D::swapTrade()).rate = 2.0;
    auto vm = make();
    EXPECT_EQ(ranked(*vm), "SwapTrade=2,ChangeNOW=2,Chainflip=1.5");
    EXPECT_EQ(vm->bestRateProvider.get()->title(), "SwapTrade");
    EXPECT_EQ(vm->bestRate.get(), 2.0);
    EXPECT_FALSE(vm->noProviderForPair.get());
    // The displayed provider follows 300 ms later.
    EXPECT_EQ(vm->providerDisplay.get(), nullptr);
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(vm->providerDisplay.get(), vm->bestRateProvider.get());

    // Decentralized only while a centralized provider has the best rate: the quote starts again without it.
    vm->toggleForceDecentralizedExchanges();
    EXPECT_EQ(ranked(*vm), "Chainflip=1.5");
    EXPECT_EQ(vm->bestRateProvider.get()->title(), "Chainflip");
}

TEST_F(ExchangeViewModelQuoteTest, ZeroAndLateRatesLeaveNoProvider) {
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow(), &D::chainflip(), &D::swapTrade()});
    Gate never;
    never.shut();
    named(D::swapTrade()).rate = 4.0;
    named(D::swapTrade()).rateGate = &never;
    testing::internal::CaptureStdout();
    auto vm = make();
    EXPECT_FALSE(vm->noProviderForPair.get()); // still waiting for the late one
    clock.advance(std::chrono::seconds(7));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(vm->noProviderForPair.get());
    EXPECT_TRUE(vm->_sortedAvailableProviders.empty());
    EXPECT_EQ(vm->bestRateProvider.get(), nullptr);
    EXPECT_NE(log.find("calculateBestRate: ChangeNOW returned rate=0"), std::string::npos);
    EXPECT_NE(log.find("calculateBestRate: Chainflip returned rate=0"), std::string::npos);
    never.open(); // the late answer comes after the run has ended and changes nothing
    EXPECT_TRUE(vm->_sortedAvailableProviders.empty());
    settle(*vm);
}

TEST_F(ExchangeViewModelQuoteTest, ProvidersLeftOutOfTheQuote) {
    useWallet(WalletType::bitcoin);
    for (const auto& p : providers)
        p->rate = 1.0;
    named(D::changeNow()).limits = Limits{0.1, 10.0};

    // An amount outside one provider's limits leaves out only that provider.
    {
        auto vm = make();
        for (auto& p : providers)
            p->rateAmounts.clear();
        runTask(vm->changeDepositAmountAsync(QStringLiteral("20")));
        runTask(vm->runBestRate());
        EXPECT_TRUE(named(D::changeNow()).rateAmounts.empty());
        EXPECT_EQ(named(D::chainflip()).rateAmounts, std::vector<double>{20});
    }

    // Send-all: Swaps.XYZ and Near Intents give limits but are not asked for rates.
    {
        auto vm = make();
        for (auto& p : providers)
            p->rateAmounts.clear();
        vm->isSendAllEnabled = true;
        runTask(vm->runBestRate());
        EXPECT_FALSE(named(D::swapsXyz()).limitAsks.isEmpty());
        EXPECT_TRUE(named(D::swapsXyz()).rateAmounts.empty());
        EXPECT_TRUE(named(D::nearIntents()).rateAmounts.empty());
        EXPECT_EQ(named(D::chainflip()).rateAmounts, std::vector<double>{1});
    }

    // A receive currency that needs an extra id: a provider without support is asked nothing.
    {
        named(D::xoSwap()).extraId = false;
        auto vm = make();
        for (auto& p : providers) {
            p->limitAsks.clear();
            p->rateAmounts.clear();
        }
        vm->changeReceiveCurrency(c(currency_raw::xrp));
        EXPECT_TRUE(named(D::xoSwap()).limitAsks.isEmpty());
        EXPECT_TRUE(named(D::xoSwap()).rateAmounts.empty());
        EXPECT_EQ(named(D::chainflip()).limitAsks, QStringList{"BTC>XRP"});
        EXPECT_FALSE(named(D::chainflip()).rateAmounts.empty());
    }

    // Fixed rate: limits for the reversed pair from everyone, rates only from fixed-rate providers; the
    // quote is made for the receive currency's default amount.
    {
        named(D::chainflip()).fixedRate = false;
        auto vm = make();
        vm->changeReceiveCurrency(c(currency_raw::trx));
        for (auto& p : providers) {
            p->limitAsks.clear();
            p->rateAmounts.clear();
        }
        vm->enableFixedRateMode();
        EXPECT_EQ(named(D::chainflip()).limitAsks.back(), "TRX>BTC fixed");
        EXPECT_TRUE(named(D::chainflip()).rateAmounts.empty());
        EXPECT_EQ(named(D::swapTrade()).rateAmounts.back(), 1000);
    }

    // The default amounts of the deposit side.
    for (const auto& [raw, amount] : std::vector<std::pair<int, double>>{{currency_raw::trx, 1000},
                                                                         {currency_raw::xno, 10},
                                                                         {currency_raw::dash, 10},
                                                                         {currency_raw::ltc, 1}}) {
        auto vm = make();
        vm->changeDepositCurrency(c(raw));
        EXPECT_EQ(named(D::swapTrade()).rateAmounts.back(), amount) << raw;
    }
}

TEST_F(ExchangeViewModelQuoteTest, ARunStartedBeforeAChangeDropsItsAnswers) {
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow()});
    auto& changeNow = named(D::changeNow());
    changeNow.rate = 2.0;
    auto vm = make();
    ASSERT_EQ(vm->bestRate.get(), 2.0);

    // A rate run is held back; the amount changes; the newer run's answer stays.
    Gate held;
    held.shut();
    changeNow.rateGate = &held;
    changeNow.rate = 5.0;
    vm->calculateBestRate();
    changeNow.rateGate = nullptr;
    changeNow.rate = 3.0;
    runTask(vm->changeDepositAmountAsync(QStringLiteral("2")));
    runTask(vm->runBestRate());
    ASSERT_EQ(vm->bestRate.get(), 3.0);
    held.open();
    EXPECT_EQ(vm->bestRate.get(), 3.0);
    EXPECT_EQ(ranked(*vm), "ChangeNOW=3");

    // A limits load is held back; the pair changes; the newer load's limits stay.
    Gate limitsHeld;
    limitsHeld.shut();
    changeNow.limitsGate = &limitsHeld;
    changeNow.limits = Limits{9.0, 9.0};
    vm->changeReceiveCurrency(c(currency_raw::ltc));
    changeNow.limitsGate = nullptr;
    changeNow.limits = Limits{0.5, 50.0};
    vm->changeReceiveCurrency(c(currency_raw::eth));
    ASSERT_EQ(vm->limits.get(), (ExchangeLimits{0.5, 50.0}));
    limitsHeld.open();
    EXPECT_EQ(vm->limits.get(), (ExchangeLimits{0.5, 50.0}));
    EXPECT_EQ(vm->limitsState.get(), LimitsState::loadedSuccessfully);
    settle(*vm);
}

TEST_F(ExchangeViewModelQuoteTest, AmountsBothWaysAndTheForcedProvider) {
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow(), &D::chainflip()});
    named(D::changeNow()).rate = 2.0;
    named(D::chainflip()).rate = 0.5;
    named(D::chainflip()).limits = Limits{100.0, std::nullopt}; // never eligible at these amounts
    auto vm = make();

    runTask(vm->changeDepositAmountAsync(QStringLiteral("1,5")));
    EXPECT_EQ(vm->depositAmount(), "1.5");
    EXPECT_EQ(vm->receiveAmount(), "3");
    EXPECT_EQ(vm->depositAmountCanonical(), "1.5");
    runTask(vm->changeReceiveAmountAsync(QStringLiteral("1.000.5")));
    EXPECT_FALSE(vm->_receiveAmount.get().has_value());
    EXPECT_FALSE(vm->_depositAmount.get().has_value());
    runTask(vm->changeReceiveAmountAsync(QStringLiteral("1")));
    EXPECT_EQ(vm->depositAmount(), "0.5");
    runTask(vm->changeDepositAmountAsync(QString()));
    EXPECT_FALSE(vm->hasDepositAmount());
    EXPECT_EQ(vm->depositAmountCanonical(), "0.0");

    // A forced provider quotes without limits or exclusions, and its rate drives the amounts.
    vm->setForcedProvider(vm->providerList.get()[1]);
    EXPECT_EQ(vm->forcedProviderRate.get(), 0.5);
    runTask(vm->changeDepositAmountAsync(QStringLiteral("4")));
    EXPECT_EQ(vm->receiveAmount(), "2");
    vm->removeExchangeProvider(vm->providerList.get()[1]);
    EXPECT_EQ(vm->forcedProvider.get(), nullptr);
    EXPECT_EQ(vm->forcedProviderRate.get(), 0);

    // Without any quote: a typed deposit derives 0, a typed receive amount no deposit.
    named(D::changeNow()).rate = 0;
    vm->changeReceiveCurrency(c(currency_raw::ltc));
    runTask(vm->changeDepositAmountAsync(QStringLiteral("1")));
    EXPECT_EQ(vm->receiveAmount(), "0");
    runTask(vm->changeReceiveAmountAsync(QStringLiteral("1")));
    EXPECT_FALSE(vm->_depositAmount.get().has_value());
    EXPECT_TRUE(vm->noProviderForPair.get());
}

TEST_F(ExchangeViewModelQuoteTest, FiatValuesAndFiatInput) {
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow()});
    named(D::changeNow()).rate = 2.0;
    auto vm = make();
    EXPECT_EQ(vm->depositAmountFiat(), ""); // no amount
    runTask(vm->changeDepositAmountAsync(QStringLiteral("1.5")));
    EXPECT_EQ(vm->depositAmountFiat(), ""); // no price
    reactive::runInAction([&] {
        fiat->prices.set(c(currency_raw::btc), 20000.0);
        fiat->prices.set(c(currency_raw::xmr), 0.0); // a failed fetch
    });
    EXPECT_EQ(vm->depositAmountFiat(), "30000.00");
    // A price of 0 is a fetch that failed: the value is unknown, not zero.
    EXPECT_EQ(vm->receiveAmountFiat(), unknownValueText());
    EXPECT_EQ(vm->roundedReceiveAmountFiat(), unknownValueText());
    EXPECT_EQ(vm->roundedDepositAmountFiat(2), "30000.00");
    EXPECT_EQ(vm->roundedDepositAmountFiat(1), "3e+04");

    vm->setDepositAmountFromFiat(QStringLiteral("5000"));
    EXPECT_EQ(vm->depositAmount(), "0.25");
    EXPECT_EQ(vm->receiveAmount(), "0.5");
    vm->setReceiveAmountFromFiat(QStringLiteral("10")); // price 0: nothing happens
    EXPECT_EQ(vm->receiveAmount(), "0.5");
    settle(*vm);
}

TEST_F(ExchangeViewModelQuoteTest, SendAllPerWalletFamily) {
    // Lightning: the polled balance less 10 satoshis.
    {
        auto w = useWallet(WalletType::bitcoin);
        selectOnly({&D::changeNow()});
        named(D::changeNow()).rate = 1.0;
        auto vm = make();
        const auto ln = c(currency_raw::btcln);
        EXPECT_TRUE(vm->useSameWalletAddress(ln));
        const QString before = vm->depositAvailableAmount.get();
        vm->changeDepositCurrency(ln);
        clock.advance(std::chrono::milliseconds(400));
        EXPECT_EQ(vm->depositAvailableAmount.get(), before);
        w->setBalance(ln, std::make_shared<Balance>(Money(5000, ln), Money::zero(ln)));
        clock.advance(std::chrono::milliseconds(400));
        EXPECT_EQ(vm->depositAvailableAmount.get(), "5000"); // Lightning shows satoshis
        runTask(vm->calculateDepositAllAmount());
        EXPECT_EQ(vm->depositAmountCanonical(), "0.0000499");
        settle(*vm);
    }
    // A hardware Bitcoin wallet: Lightning is not its own.
    {
        useWallet(WalletType::bitcoin, HardwareWalletType::ledger);
        auto vm = make();
        EXPECT_FALSE(vm->useSameWalletAddress(c(currency_raw::btcln)));
    }
    // EVM: a fee above the balance gives 0; a token gives its whole balance.
    {
        auto w = useWallet(WalletType::ethereum);
        const auto eth = c(currency_raw::eth);
        w->setBalance(eth,
                      std::make_shared<Balance>(Money(BigInt(1000000000000000LL), eth), Money::zero(eth)));
        Erc20Token::Args args;
        args.contractAddress = QStringLiteral("0xdAC17F958D2ee523a2206206994597C13D831ec7");
        args.decimal = 6;
        args.name = QStringLiteral("Tether");
        args.symbol = QStringLiteral("USDT");
        args.tag = QStringLiteral("ETH");
        auto usdt = std::make_shared<Erc20Token>(args);
        w->setBalance(usdt, std::make_shared<Balance>(Money(12500000, usdt), Money::zero(usdt)));
        evmChainScript()->scriptedNativeFee = QStringLiteral("2000000000000000");
        auto vm = make();
        EXPECT_TRUE(vm->hasAllAmount());
        runTask(vm->calculateDepositAllAmount());
        EXPECT_EQ(vm->depositAmountCanonical(), "0");
        evmChainScript()->scriptedNativeFee = QStringLiteral("400000000000000");
        runTask(vm->calculateDepositAllAmount());
        EXPECT_EQ(vm->depositAmountCanonical(), "0.0006");
        vm->changeDepositCurrency(usdt);
        EXPECT_TRUE(vm->hasAllAmount());
        EXPECT_EQ(vm->balanceDisplay(), "12.5");
        runTask(vm->calculateDepositAllAmount());
        EXPECT_EQ(vm->depositAmountCanonical(), "12.5");
        evmChainScript()->scriptedNativeFee.reset();
    }
}

TEST_F(ExchangeViewModelQuoteTest, ATickThatChangesNothingWakesNoPageAutorun) {
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow(), &D::chainflip()});
    named(D::changeNow()).rate = 2.0;
    named(D::chainflip()).rate = 1.0;
    auto vm = make();
    runTask(vm->changeDepositAmountAsync(QStringLiteral("1")));
    clock.advance(std::chrono::milliseconds(300));

    // What the page shows, each in its own autorun as the page installs them.
    int runs = 0;
    std::vector<reactive::Disposer> page;
    const std::vector<std::function<void()>> reads = {
        [&] { (void)vm->depositAmount(), (void)vm->receiveAmount(); },
        [&] { (void)vm->bestRate.get(), (void)vm->bestRateProvider.get(); },
        [&] { (void)vm->providerDisplay.get(), (void)vm->noProviderForPair.get(); },
        [&] { (void)vm->limits.get(), (void)vm->limitsState.get(); },
        [&] { (void)vm->depositAmountFiat(), (void)vm->receiveAmountFiat(), (void)vm->balanceDisplay(); },
        [&] { (void)vm->selectedProviders.get(), (void)vm->isAvailableInSelected(); },
    };
    for (const auto& read : reads)
        page.push_back(reactive::autorun([&runs, read] {
            ++runs;
            read();
        }));
    const int installed = runs;
    const auto asked = named(D::changeNow()).rateAmounts.size();

    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(named(D::changeNow()).rateAmounts.size(), asked + 1); // the tick did ask again
    EXPECT_EQ(runs, installed);

    // A tick whose answer differs does reach the page.
    named(D::changeNow()).rate = 2.5;
    clock.advance(std::chrono::seconds(10));
    EXPECT_GT(runs, installed);

    // After dispose the timer asks nobody.
    vm->dispose();
    const auto afterDispose = named(D::changeNow()).rateAmounts.size();
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(named(D::changeNow()).rateAmounts.size(), afterDispose);
}

TEST_F(ExchangeViewModelQuoteTest, AnUnavailableFirstProviderGivesWayToChangeNow) {
    useWallet(WalletType::bitcoin);
    struct Case {
        std::vector<const D*> order;
        bool firstAvailable;
        const char* provider;
        int limitsLoads;
    };
    const std::vector<Case> cases = {
        {{&D::chainflip(), &D::swapTrade(), &D::changeNow(), &D::trocador()}, true, "Chainflip", 1},
        {{&D::chainflip(), &D::swapTrade(), &D::changeNow(), &D::trocador()}, false, "ChangeNOW", 2},
        // Without a ChangeNOW client the last one takes over.
        {{&D::chainflip(), &D::swapTrade(), &D::trocador()}, false, "Trocador", 2},
    };
    for (const auto& k : cases) {
        providers.clear();
        for (const D* d : k.order)
            providers.push_back(std::make_shared<QuoteProvider>(*d));
        providers.front()->answersAvailable = k.firstAvailable;
        auto vm = make();
        ASSERT_NE(vm->provider.get(), nullptr);
        EXPECT_EQ(vm->provider.get()->title(), k.provider);
        // The replacement starts the quote of the pair again.
        EXPECT_EQ(named(D::swapTrade()).limitAsks.size(), k.limitsLoads) << k.provider;
        settle(*vm);
    }
}

TEST_F(ExchangeViewModelQuoteTest, ALateRateOfAnOlderAmountDerivesNothing) {
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow()});
    auto& changeNow = named(D::changeNow());
    auto vm = make();
    ASSERT_EQ(vm->bestRate.get(), 0);
    changeNow.rate = 2.0;

    // Both amounts wait for a rate; the first one's rate comes last.
    struct Step {
        std::function<void(const QString&)> type;
        const char* older;
        const char* newer;
        std::function<QString()> derived;
        const char* expected;
    };
    const std::vector<Step> steps = {
        {[&](const QString& t) { vm->changeDepositAmount(t); }, "1", "3", [&] { return vm->receiveAmount(); },
         "6"},
        {[&](const QString& t) { vm->changeReceiveAmount(t); }, "4", "8", [&] { return vm->depositAmount(); },
         "4"},
    };
    for (const auto& step : steps) {
        changeNow.rate = 0;
        vm->changeReceiveCurrency(vm->receiveCurrency.get() == c(currency_raw::ltc) ? c(currency_raw::xmr)
                                                                                   : c(currency_raw::ltc));
        ASSERT_EQ(vm->bestRate.get(), 0);
        changeNow.rate = 2.0;
        Gate first, second;
        first.shut();
        second.shut();
        changeNow.rateGate = &first;
        step.type(QString::fromLatin1(step.older));
        changeNow.rateGate = &second;
        step.type(QString::fromLatin1(step.newer));
        changeNow.rateGate = nullptr;
        second.open();
        EXPECT_EQ(step.derived(), step.expected);
        first.open();
        EXPECT_EQ(step.derived(), step.expected) << step.older;
    }
    settle(*vm);
}

TEST_F(ExchangeViewModelQuoteTest, TheForcedProviderRateFollowsThePairNotTheAmount) {
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow(), &D::chainflip()});
    named(D::changeNow()).rate = 2.0;
    auto& chainflip = named(D::chainflip());
    chainflip.rate = 0.5;
    auto vm = make();

    // An amount typed while the forced provider answers keeps its answer.
    Gate held;
    held.shut();
    chainflip.rateGate = &held;
    vm->setForcedProvider(vm->providerList.get()[1]);
    chainflip.rateGate = nullptr;
    runTask(vm->changeDepositAmountAsync(QStringLiteral("4")));
    held.open();
    EXPECT_EQ(vm->forcedProviderRate.get(), 0.5);

    // Another pair: the forced provider is asked for it, its old rate is not used.
    chainflip.rate = 0.25;
    vm->changeReceiveCurrency(c(currency_raw::ltc));
    EXPECT_EQ(vm->forcedProviderRate.get(), 0.25);
    runTask(vm->changeDepositAmountAsync(QStringLiteral("4")));
    EXPECT_EQ(vm->receiveAmount(), "1");
    settle(*vm);
}

TEST_F(ExchangeViewModelQuoteTest, MoneroSendAllSpendsTheSendingCoinsWithoutAFee) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto boxes = openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
    auto w = useWallet(WalletType::monero);
    const auto xmr = c(currency_raw::xmr);
    // The whole balance is larger than what the coins marked for sending hold.
    w->setBalance(xmr, std::make_shared<Balance>(Money(BigInt(9000000000000LL), xmr), Money::zero(xmr)));
    auto unspent = [](qint64 value, const char* image, bool frozen, bool sending) {
        auto coin = std::make_shared<Unspent>(QStringLiteral("4Amonero"), QStringLiteral("tx"), value, 0,
                                              QString::fromLatin1(image));
        coin->setIsFrozen(frozen);
        coin->setIsSending(sending);
        return coin;
    };
    moneroDouble()->unspents = {unspent(3000000000000LL, "k1", false, true),
                                unspent(500000000000LL, "k2", false, true),
                                unspent(2000000000000LL, "k3", true, true),
                                unspent(1000000000000LL, "k4", false, false)};
    coins = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, boxes->openBox("Unspent"));
    selectOnly({&D::changeNow()});
    named(D::changeNow()).rate = 0.01;
    auto vm = make();
    coins.reset(); // the view model holds it; the box goes before the fixture does
    settle(*vm);
    EXPECT_TRUE(vm->hasAllAmount());
    EXPECT_EQ(vm->depositAvailableAmount.get(), "3.5 XMR");
    vm->enableSendAllAmount();
    settle(*vm);
    EXPECT_EQ(vm->depositAmountCanonical(), "3.5");
    EXPECT_EQ(vm->receiveAmount(), "0.035");
    moneroDouble()->unspents.clear();
}

TEST_F(ExchangeViewModelQuoteTest, AnAmountTypedWhileSendAllIsEstimatedStays) {
    useWallet(WalletType::bitcoin);
    selectOnly({&D::changeNow()});
    named(D::changeNow()).rate = 1.0;
    auto vm = make();
    ASSERT_NE(bitcoin(), nullptr);
    auto& proxy = *sendAllBitcoin();
    proxy.satoshis = 70000000;

    Gate held;
    held.shut();
    proxy.gate = &held;
    vm->enableSendAllAmount();
    runTask(vm->changeDepositAmountAsync(QStringLiteral("0.1")));
    proxy.gate = nullptr;
    held.open();
    EXPECT_EQ(vm->depositAmountCanonical(), "0.1");

    // Left alone, the estimate is the deposit.
    vm->enableSendAllAmount();
    settle(*vm);
    EXPECT_EQ(vm->depositAmountCanonical(), "0.7");
    EXPECT_EQ(vm->receiveAmount(), "0.7");
}

TEST_F(ExchangeViewModelQuoteTest, TransactionPriorityIsTheStoredOneOfTheWalletTypeAndChain) {
    useWallet(WalletType::bitcoin);
    {
        auto vm = make();
        ASSERT_NE(settings->getPriority(WalletType::bitcoin), nullptr);
        EXPECT_EQ(vm->transactionPriority(), settings->getPriority(WalletType::bitcoin));
        settle(*vm);
    }
    // A chain that keeps no priority of its own.
    useWallet(WalletType::ethereum)->chain = 56;
    auto vm = make();
    try {
        (void)vm->transactionPriority();
        ADD_FAILURE() << "no priority is stored for that chain";
    } catch (const BadWalletTypeException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Unexpected type ")));
    }
    settle(*vm);
}

TEST_F(ExchangeViewModelQuoteTest, ReceiveCurrencyChangesKeepTheAddressOnTheSameNetwork) {
    useWallet(WalletType::bitcoin);
    auto vm = make();
    struct Step {
        int raw;
        bool kept;
    };
    vm->receiveAddress = QStringLiteral("dest");
    for (const auto& [raw, kept] :
         std::vector<Step>{{currency_raw::btc, true}, {currency_raw::usdterc20, false}}) {
        vm->receiveAddress = QStringLiteral("dest");
        vm->changeReceiveCurrency(c(raw));
        EXPECT_EQ(vm->receiveAddress.get().isEmpty(), !kept) << raw;
    }
    vm->receiveAddress = QStringLiteral("0xdest");
    vm->receiveAddressDisplayName = QStringLiteral("Savings");
    vm->changeReceiveCurrency(c(currency_raw::eth));
    EXPECT_EQ(vm->receiveAddress.get(), "0xdest");
    vm->receiveAddress = QStringLiteral("0xother");
    EXPECT_EQ(vm->receiveAddressDisplayName.get(), "");

    // Reversing: the sides swap and the receive amount becomes the deposit.
    vm->_receiveAmount = Money::parse(QStringLiteral("2"), c(currency_raw::eth));
    vm->reverseSwapDirection();
    EXPECT_EQ(vm->depositCurrency.get(), c(currency_raw::eth));
    EXPECT_EQ(vm->receiveCurrency.get(), c(currency_raw::btc));
    EXPECT_EQ(vm->depositAmount(), "2");
    EXPECT_TRUE(vm->isDepositAddressEnabled.get());
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The aggregator's client with its partner list answered here instead of by the service.
class PartnerListTrocador : public TrocadorExchangeProvider {
public:
    QCoro::Task<QList<TrocadorPartner>> fetchProviders() override {
        ++asks;
        if (failure)
            throw std::runtime_error("partners unreachable");
        co_return QList<TrocadorPartner>{{QStringLiteral("Alpha"), QStringLiteral("A")},
                                         {QStringLiteral("Beta"), QStringLiteral("B")}};
    }
    bool failure = false;
    int asks = 0;
};

TEST_F(ExchangeViewModelQuoteTest, TheSelectedTrocadorRefreshesThePartnerSwitches) {
    useWallet(WalletType::bitcoin);
    auto trocador = std::make_shared<PartnerListTrocador>();
    ExchangeViewModelCollaborators c;
    c.appStore = appStore;
    c.preferences = prefs;
    c.scheduler = &clock;
    c.makeProviders = [&] { return std::vector<ExchangeProviderPtr>{providers.front(), trocador}; };
    harness.prefs->setString(QStringLiteral("trocador_provider_states"), R"({"Beta":false,"Gone":true})");
    {
        auto vm = std::make_unique<ExchangeViewModel>(c);
        settle(*vm);
        EXPECT_EQ(trocador->asks, 1);
        EXPECT_EQ(settings->trocadorProviderStates.keys(), (std::vector<QString>{"Alpha", "Beta"}));
        EXPECT_EQ(settings->trocadorProviderStates.get("Beta"), false);
        // Leaving the selection asks nothing; coming back asks again.
        vm->removeExchangeProvider(trocador);
        vm->addExchangeProvider(trocador);
        settle(*vm);
        EXPECT_EQ(trocador->asks, 2);
    }
    // A failed refresh is logged and changes nothing.
    trocador->failure = true;
    testing::internal::CaptureStdout();
    auto vm = std::make_unique<ExchangeViewModel>(c);
    settle(*vm);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error updating trocador provider states: partners unreachable"), std::string::npos);
    EXPECT_EQ(settings->trocadorProviderStates.keys(), (std::vector<QString>{"Alpha", "Beta"}));
}

TEST_F(ExchangeViewModelQuoteTest, UserTokensJoinTheListsUnlessAnEntryStandsForThem) {
    auto token = [](const char* symbol, const char* contract) {
        Erc20Token::Args args;
        args.contractAddress = QString::fromLatin1(contract);
        args.decimal = 18;
        args.name = QString::fromLatin1(symbol);
        args.symbol = QString::fromLatin1(symbol);
        args.chainId = 1;
        args.tag = QStringLiteral("ETH");
        return std::make_shared<Erc20Token>(args);
    };
    evmChainScript()->chains = {ChainInfo{1, QStringLiteral("Ethereum"), c(currency_raw::eth)}};
    evmDouble()->defaultTokensByChainId = [&](int) {
        return QList<std::shared_ptr<Erc20Token>>{token("USDT", "0x01"), token("XMR", "0x02"),
                                                  token("LINK", "0x03")};
    };
    useWallet(WalletType::bitcoin);
    auto vm = make();
    settle(*vm);
    evmChainScript()->chains.clear();
    evmDouble()->defaultTokensByChainId = nullptr;

    const auto deposit = vm->depositCurrencies();
    const auto receive = vm->receiveCurrencies();
    ASSERT_EQ(deposit.size(), CryptoCurrency::all().size()); // the table without BTT, and LINK
    EXPECT_EQ(deposit.back()->title(), "LINK");
    EXPECT_EQ(receive.back()->title(), "LINK");
    EXPECT_EQ(
        std::count_if(deposit.begin(), deposit.end(), [](const auto& x) { return x->title() == "BTT"; }), 0);
    EXPECT_EQ(
        std::count_if(deposit.begin(), deposit.end(), [](const auto& x) { return x->title() == "XMR"; }), 1);
}

TEST_F(ExchangeViewModelQuoteTest, WalletsThatHoldEachSide) {
    for (const auto& [name, type] :
         std::vector<std::pair<QString, WalletType>>{{"Coins", WalletType::bitcoin},
                                                     {"Savings", WalletType::bitcoin},
                                                     {"Private", WalletType::monero}}) {
        auto info = walletInfoFor(name, type);
        info->save();
    }
    useWallet(WalletType::bitcoin);
    auto vm = make();
    auto names = [](const std::vector<std::shared_ptr<WalletInfo>>& list) {
        QStringList out;
        for (const auto& w : list)
            out << w->name;
        out.sort();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(names(runTask(vm->depositWallets())), "Coins,Savings");
    EXPECT_EQ(names(runTask(vm->receiveWallets())), "Private");
    // A currency that no wallet type holds: every wallet can refund it, none can receive it.
    vm->changeDepositCurrency(c(currency_raw::ada));
    vm->changeReceiveCurrency(c(currency_raw::ada));
    EXPECT_EQ(names(runTask(vm->depositWallets())), "Coins,Private,Savings");
    EXPECT_EQ(names(runTask(vm->receiveWallets())), "");
    settle(*vm);
}

TEST_F(ExchangeViewModelQuoteTest, AWalletClosedUnderAnOpenPageLeavesTheLastOneInPlace) {
    const auto opened = useWallet(WalletType::bitcoin);
    auto vm = make();
    settle(*vm);
    reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    // The page still reads what it shows; it reads the wallet it was opened for.
    EXPECT_EQ(vm->wallet(), opened);
    EXPECT_TRUE(vm->hasAllAmount());
    EXPECT_NE(vm->status(), nullptr);
    EXPECT_TRUE(vm->isElectrumWallet());
    settle(*vm);
}

} // namespace
} // namespace qv::test
