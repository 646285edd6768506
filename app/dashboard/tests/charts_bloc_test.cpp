#include "dashboard/charts_bloc.h"

#include "app_core/app_store.h"
#include "core/app_database.h"
#include "dashboard/charts_asset.h"
#include "dashboard/price_store.h"

#include "qstring_printer.h"
#include "scripted_price_store.h"
#include "settings_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ScriptedPriceStore;

CryptoCurrency::Ptr coin(int raw) {
    return CryptoCurrency::deserialize(raw);
}
const CryptoCurrency::Ptr btc = coin(currency_raw::btc);
const CryptoCurrency::Ptr xmr = coin(currency_raw::xmr);
const CryptoCurrency::Ptr eth = coin(currency_raw::eth);
const CryptoCurrency::Ptr doge = coin(currency_raw::doge);
const CryptoCurrency::Ptr ltc = coin(currency_raw::ltc);

QList<PriceData> series(const CryptoCurrency::Ptr& c, std::initializer_list<const char*> prices) {
    return test::priceSeries(c, prices, FiatCurrency::deserialize("EUR"));
}

QStringList titles(const QList<CryptoCurrency::Ptr>& currencies) {
    QStringList out;
    for (const auto& c : currencies)
        out << c->title();
    return out;
}

QString storedRows() {
    QStringList out;
    for (const auto& row :
         appDatabase().rawQuery("SELECT asset, isFavorite FROM ChartsAssets ORDER BY asset"))
        out << row.value("asset").toString() + (row.value("isFavorite").toInt() ? "*" : "");
    return out.join(' ');
}

class ChartsBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        settings = std::shared_ptr<SettingsStore>(harness.load());
        settings->fiatCurrency.set(&FiatCurrency::deserialize("EUR"));
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        client = std::make_shared<PriceApiClient>([] { return PriceServiceConfig{}; });
        prices = std::make_shared<ScriptedPriceStore>(*settings, client);
        bloc = ChartsBloc::create(appStore, prices);
        bloc->reportError = [this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                errors << QString::fromUtf8(x.what());
            }
        };
        bloc->subscribe([this](const ChartsState& s) { states.push_back(s); });
    }
    void TearDown() override {
        bloc->close();
        closeAppDatabase();
    }
    static void follow(const QList<std::pair<CryptoCurrency::Ptr, bool>>& rows) {
        appDatabase().execute("DELETE FROM ChartsAssets");
        for (const auto& [c, favorite] : rows)
            ChartsAsset{c, favorite}.insert();
    }
    QList<ChartsStateKind> kinds() const {
        QList<ChartsStateKind> out;
        for (const auto& s : states)
            out << s.kind;
        return out;
    }
    void openLoaded() {
        bloc->add(ChartsBloc::Init{});
        ASSERT_EQ(bloc->state().kind, ChartsStateKind::loaded) << errors.join('\n').toStdString();
        states.clear();
        prices->asks.clear();
    }

    QTemporaryDir dir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<PriceApiClient> client;
    std::shared_ptr<ScriptedPriceStore> prices;
    std::shared_ptr<ChartsBloc> bloc;
    std::vector<ChartsState> states;
    QStringList errors;
};

TEST_F(ChartsBlocTest, OpeningReadsTheTableRepairsItsPinAndLoadsEveryCurrencyInOrder) {
    struct Case {
        const char* name;
        QList<std::pair<CryptoCurrency::Ptr, bool>> rows;
        QString pinned;
        QString storedAfter;
    };
    const Case cases[] = {
        {"empty table", {}, "BTC", "crypto.BTC*"},
        {"no favourite", {{xmr, false}, {eth, false}}, "XMR", "crypto.ETH crypto.XMR*"},
        {"a favourite", {{xmr, false}, {eth, true}}, "ETH", "crypto.ETH* crypto.XMR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        follow(c.rows);
        states.clear();
        prices->asks.clear();
        bloc->add(ChartsBloc::Init{});
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(storedRows(), c.storedAfter);
        ASSERT_GE(states.size(), 2u);
        const ChartsState& loading = states[states.size() - 2];
        EXPECT_EQ(loading.kind, ChartsStateKind::loading);
        EXPECT_EQ(loading.pinnedCurrency->title(), c.pinned);
        EXPECT_EQ(loading.sortCriterium, &PriceDataSortCriterium::marketcap());
        EXPECT_EQ(loading.range, &ChartRange::thirtyDays());
        EXPECT_EQ(states.back().kind, ChartsStateKind::loaded);
        ASSERT_EQ(prices->asks.size(), qsizetype(std::max<qsizetype>(c.rows.size(), 1)));
        for (const auto& ask : prices->asks) {
            EXPECT_EQ(ask.range, "30D");
            EXPECT_EQ(ask.fiat, "EUR");
        }
    }
    // A store that has been opened goes back through the initial state on the next opening.
    states.clear();
    bloc->add(ChartsBloc::Init{});
    EXPECT_EQ(kinds(), (QList<ChartsStateKind>{ChartsStateKind::initial, ChartsStateKind::loading,
                                               ChartsStateKind::loaded}));
}

TEST_F(ChartsBlocTest, TheFiatApiSwitchedOffDisablesTheChartsAndEveryOtherEventWaits) {
    settings->fiatApiMode.set(&FiatApiMode::disabled());
    bloc->add(ChartsBloc::Init{});
    EXPECT_EQ(kinds(), QList<ChartsStateKind>{ChartsStateKind::disabled});
    bloc->add(ChartsBloc::PageRefreshed{});
    bloc->add(ChartsBloc::CurrencyAdded{ltc});
    bloc->add(ChartsBloc::RangeChanged{&ChartRange::oneDay()});
    bloc->add(ChartsBloc::PageLoadStarted{});
    EXPECT_EQ(states.size(), 1u);
    EXPECT_TRUE(prices->asks.isEmpty());
    EXPECT_EQ(errors, QStringList{"attempted price load without currency data"});
}

TEST_F(ChartsBlocTest, PinningRewritesBothRowsAndPinningThePinnedDoesNothing) {
    follow({{btc, true}, {xmr, false}, {eth, false}});
    openLoaded();
    bloc->add(ChartsBloc::CurrencyPinned{btc});
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(prices->asks.isEmpty());

    bloc->add(ChartsBloc::CurrencyPinned{xmr});
    EXPECT_EQ(storedRows(), "crypto.BTC crypto.ETH crypto.XMR*");
    ASSERT_EQ(kinds(), (QList<ChartsStateKind>{ChartsStateKind::loading, ChartsStateKind::loaded}));
    EXPECT_EQ(states.back().pinnedCurrency, xmr);
    EXPECT_EQ(prices->asks.size(), 3);
}

TEST_F(ChartsBlocTest, RemovingThePinnedPinsTheFirstRemainingInDisplayOrder) {
    follow({{xmr, false}, {eth, false}, {btc, true}});
    openLoaded();
    // Market capitalisation shows Bitcoin, Ethereum, then Monero.
    ASSERT_EQ(titles(bloc->state().currencies()), (QStringList{"BTC", "ETH", "XMR"}));
    bloc->add(ChartsBloc::CurrencyRemoved{btc});
    EXPECT_EQ(storedRows(), "crypto.ETH* crypto.XMR");
    EXPECT_EQ(states.front().kind, ChartsStateKind::loading);
    EXPECT_EQ(titles(states.front().currencies()), (QStringList{"ETH", "XMR"}));
    EXPECT_EQ(bloc->state().pinnedCurrency, eth);

    bloc->add(ChartsBloc::CurrencyRemoved{xmr});
    EXPECT_EQ(storedRows(), "crypto.ETH*");
    states.clear();
    bloc->add(ChartsBloc::CurrencyRemoved{eth});
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(storedRows(), "crypto.ETH*");
    EXPECT_EQ(errors, QStringList{"removed the last currency "});
}

TEST_F(ChartsBlocTest, AddingACurrencyFollowsItOnceAndAFollowedOneKeepsItsPin) {
    follow({{btc, true}, {xmr, false}});
    openLoaded();
    bloc->add(ChartsBloc::CurrencyAdded{btc});
    bloc->add(ChartsBloc::CurrencyAdded{xmr});
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(storedRows(), "crypto.BTC* crypto.XMR");

    // Entries sharing a title share a row, so another network's entry counts as followed too.
    follow({{coin(currency_raw::usdt), true}, {xmr, false}});
    openLoaded();
    bloc->add(ChartsBloc::CurrencyAdded{coin(currency_raw::usdttrc20)});
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(storedRows(), "crypto.USDT* crypto.XMR");

    bloc->add(ChartsBloc::CurrencyAdded{ltc});
    EXPECT_EQ(storedRows(), "crypto.LTC crypto.USDT* crypto.XMR");
    EXPECT_EQ(titles(states.front().currencies()), (QStringList{"USDT", "XMR", "LTC"}));
    EXPECT_EQ(bloc->state().kind, ChartsStateKind::loaded);
    EXPECT_EQ(prices->asks.size(), 3);
}

TEST_F(ChartsBlocTest, SortingKeepsTheStateAndTheRangeReloadsWithIt) {
    follow({{btc, true}, {xmr, false}});
    prices->series["BTC"] = series(btc, {"100", "90"});
    prices->series["XMR"] = series(xmr, {"100", "120"});
    openLoaded();
    EXPECT_EQ(titles(bloc->state().currencies()), (QStringList{"BTC", "XMR"}));
    bloc->add(ChartsBloc::SortingCriteriumChanged{&PriceDataSortCriterium::gains()});
    ASSERT_EQ(kinds(), QList<ChartsStateKind>{ChartsStateKind::loaded});
    EXPECT_EQ(titles(bloc->state().currencies()), (QStringList{"XMR", "BTC"}));
    EXPECT_TRUE(prices->asks.isEmpty());

    states.clear();
    bloc->add(ChartsBloc::RangeChanged{&ChartRange::oneYear()});
    ASSERT_EQ(kinds(), (QList<ChartsStateKind>{ChartsStateKind::loading, ChartsStateKind::loaded}));
    // The loaded order carries over into the load.
    EXPECT_EQ(titles(states.front().currencies()), (QStringList{"XMR", "BTC"}));
    EXPECT_EQ(bloc->state().range, &ChartRange::oneYear());
    EXPECT_EQ(bloc->state().sortCriterium, &PriceDataSortCriterium::gains());
    ASSERT_EQ(prices->asks.size(), 2);
    EXPECT_EQ(prices->asks[0].currency, "XMR");
    EXPECT_EQ(prices->asks[0].range, "1Y");
}

TEST_F(ChartsBlocTest, ANewerLoadDropsTheOlderAndAFailedOneKeepsLoading) {
    follow({{btc, true}, {xmr, false}});
    openLoaded();
    prices->hold = true;
    bloc->add(ChartsBloc::RangeChanged{&ChartRange::oneDay()});
    ASSERT_EQ(prices->waiting(), 1);
    bloc->add(ChartsBloc::RangeChanged{&ChartRange::sevenDays()});
    ASSERT_EQ(prices->waiting(), 2);
    prices->hold = false;
    prices->series["BTC"] = series(btc, {"1", "2"});
    prices->releaseAll();
    ASSERT_EQ(kinds(), (QList<ChartsStateKind>{ChartsStateKind::loading, ChartsStateKind::loading,
                                               ChartsStateKind::loaded}));
    EXPECT_EQ(bloc->state().range, &ChartRange::sevenDays());
    // The older load stopped after its first currency.
    QStringList asked;
    for (const auto& a : prices->asks)
        asked << a.currency + " " + a.range;
    EXPECT_EQ(asked, (QStringList{"BTC 1D", "BTC 7D", "XMR 7D"}));

    states.clear();
    prices->fail = true;
    bloc->add(ChartsBloc::PageRefreshed{});
    EXPECT_EQ(kinds(), QList<ChartsStateKind>{ChartsStateKind::loading});
    EXPECT_EQ(errors, QStringList{"price service unreachable"});
}

TEST_F(ChartsBlocTest, ChangePriceAndTickerOfALoadedCurrency) {
    follow({{btc, true}, {xmr, false}, {eth, false}});
    prices->series["BTC"] = series(btc, {"64000", "65000", "64123.46"});
    prices->series["XMR"] = series(xmr, {"0", "150"});
    openLoaded();
    const ChartsState& s = bloc->state();
    EXPECT_EQ(s.fiatTicker(), "EUR");

    const PriceChangeData gain = s.changeDataFor(btc);
    EXPECT_EQ(gain.direction, &PriceChangeDirection::up());
    EXPECT_EQ(gain.percentage, "0.19");
    EXPECT_EQ(gain.amount.toString(), "123.46");
    EXPECT_EQ(s.priceFor(btc)->toString(), "64123.46");
    EXPECT_EQ(s.dataFor(btc).size(), 3);

    // From zero: no percentage can be given.
    EXPECT_EQ(s.changeDataFor(xmr).percentage, "0.00");
    EXPECT_EQ(s.changeDataFor(xmr).amount.toString(), "150");

    // Without points: up, zero, no price.
    const PriceChangeData none = s.changeDataFor(eth);
    EXPECT_EQ(none.direction, &PriceChangeDirection::up());
    EXPECT_TRUE(none.amount.isZero());
    EXPECT_EQ(none.percentage, "0.00");
    EXPECT_FALSE(s.priceFor(eth).has_value());
    EXPECT_TRUE(s.dataFor(eth).isEmpty());
}

TEST(PriceChange, DownwardMovesAndSignedComparison) {
    const PriceChangeData loss = priceChangeBetween(Money::parse("50", btc), Money::parse("49", btc), btc);
    EXPECT_EQ(loss.direction, &PriceChangeDirection::down());
    EXPECT_EQ(loss.percentage, "2.00");
    EXPECT_EQ(loss.amount.toString(), "1");
    const PriceChangeData small =
        priceChangeBetween(Money::parse("1000", btc), Money::parse("1003", btc), btc);
    EXPECT_LT(loss.compareTo(small), 0);
    EXPECT_GT(small.compareTo(loss), 0);
    EXPECT_EQ(small.compareTo(small), 0);
    EXPECT_EQ(PriceChangeDirection::up().sign(), "+");
    EXPECT_EQ(PriceChangeDirection::down().color(true), 0xFFEA696Fu);
    EXPECT_EQ(PriceChangeDirection::down().color(false), 0xFFF9434Cu);
}

TEST(PriceDataSortCriteria, OrdersAsTheMenuNamesThem) {
    const auto change = [](const char* from, const char* to) {
        return priceChangeBetween(Money::parse(from, btc), Money::parse(to, btc), btc);
    };
    // +5.10, -2.00, +0.30 on three currencies.
    const std::vector<std::pair<CryptoCurrency::Ptr, PriceChangeData>> moves{
        {btc, change("100", "105.1")}, {xmr, change("100", "98")}, {eth, change("100", "100.3")}};
    const auto sorted = [&](const PriceDataSortCriterium& criterium,
                            std::vector<std::pair<CryptoCurrency::Ptr, PriceChangeData>> items) {
        std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
            return criterium.comparator(a.second, b.second, *a.first, *b.first) < 0;
        });
        QStringList out;
        for (const auto& [c, d] : items)
            out << d.direction->sign() + d.percentage;
        return out;
    };
    EXPECT_EQ(sorted(PriceDataSortCriterium::gains(), moves), (QStringList{"+5.10", "+0.30", "-2.00"}));
    EXPECT_EQ(sorted(PriceDataSortCriterium::losses(), moves), (QStringList{"-2.00", "+0.30", "+5.10"}));

    const PriceChangeData flat = change("1", "1");
    const auto byName = [&](const PriceDataSortCriterium& criterium, QList<CryptoCurrency::Ptr> list) {
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
            return criterium.comparator(flat, flat, *a, *b) < 0;
        });
        return titles(list);
    };
    const CryptoCurrency::Ptr zano = coin(currency_raw::zano), firo = coin(currency_raw::firo);
    EXPECT_EQ(byName(PriceDataSortCriterium::marketcap(), {doge, zano, btc, firo}),
              (QStringList{"BTC", "DOGE", "FIRO", "ZANO"}));
    // Character-code order: upper case before lower case.
    EXPECT_EQ(byName(PriceDataSortCriterium::alphabetical(), {coin(currency_raw::dydx), zano, btc}),
              (QStringList{"BTC", "ZANO", "DYDX"}));

    QStringList menu;
    for (const auto* c : PriceDataSortCriterium::values())
        menu << c->text() + " " + c->iconPath().section('/', -1);
    EXPECT_EQ(menu, (QStringList{"Marketcap marketcap.svg", "Gains gains.svg", "Losses losses.svg",
                                 "Alphabetical alpha.svg"}));
    // The leading entries, matched by identity: the Omni Tether, the BSC BNB and the Ethereum USDC.
    QStringList leading;
    for (int i = 0; i < 8; ++i)
        leading << marketcapOrder()[i]->title() + "/" + marketcapOrder()[i]->tag().value_or("");
    EXPECT_EQ(leading,
              (QStringList{"BTC/", "ETH/", "USDT/OMNI", "XRP/", "BNB/BSC", "SOL/", "USDC/ETH", "DOGE/"}));
}

} // namespace
} // namespace qv
