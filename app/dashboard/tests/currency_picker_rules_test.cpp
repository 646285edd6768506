#include "dashboard/currency_picker_rules.h"
#include "dashboard/picker_recents_loader.h"

#include "buy/order.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "dashboard_test_proxies.h"
#include "exchange/trade.h"
#include "run_task.h"
#include "settings/fiat_currency.h"
#include "settings_test_support.h"

#include <boxstore/box.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace qv {
namespace {

using Ptr = CryptoCurrency::Ptr;
using List = std::vector<Ptr>;

Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

std::shared_ptr<Erc20Token> erc(const char* symbol, const char* contract, const char* tag = "ETH",
                                QStringList groups = {}, bool scam = false) {
    Erc20Token::Args a;
    a.symbol = QString::fromLatin1(symbol);
    a.name = QString::fromLatin1(symbol) + QStringLiteral(" token");
    a.contractAddress = QString::fromLatin1(contract);
    a.decimal = 6;
    a.tag = QString::fromLatin1(tag);
    a.groups = std::move(groups);
    a.isPotentialScam = scam;
    return std::make_shared<Erc20Token>(a);
}

QStringList names(const List& list) {
    QStringList out;
    for (const auto& x : list)
        out.append(x->name());
    return out;
}

CurrencySet natives() {
    CurrencySet set;
    for (WalletType t : {WalletType::bitcoin, WalletType::monero, WalletType::ethereum, WalletType::bsc,
                         WalletType::solana, WalletType::tron, WalletType::litecoin})
        set.insert(walletTypeToCryptoCurrency(t));
    return set;
}

class CurrencyPickerRulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerDashboardProxies(); }
};

TEST_F(CurrencyPickerRulesTest, NetworksAreTheTypesHoldingTwoCurrenciesInFirstOccurrenceOrder) {
    using namespace currency_raw;
    // One qualifying type: no strip; Lightning BTC counts for Bitcoin, a tag without type for nothing.
    EXPECT_EQ(pickerNetworks({c(eth), c(usdterc20), c(btc), c(xmr), c(usdt)}),
              std::vector{WalletType::ethereum});
    EXPECT_EQ(pickerNetworks({c(trx), c(eth), c(usdttrc20), c(usdc), c(btc), c(btcln)}),
              (std::vector{WalletType::tron, WalletType::ethereum, WalletType::bitcoin}));
    EXPECT_TRUE(pickerNetworks({}).empty());
}

TEST_F(CurrencyPickerRulesTest, QueriesMatchTitleNameFullNameTagAndChainName) {
    using namespace currency_raw;
    const List offer = {c(btc), c(usdterc20), c(bnb), c(usdtbsc), c(bscdex), c(xmr), c(usdt), c(ada)};
    struct Case {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"   ", {"btc", "usdterc20", "bnb", "usdtbsc", "bscdex", "xmr", "ada"}}, // spaces are no query
        {"erc", {"usdterc20"}},
        {"smart", {"bnb", "usdtbsc", "bscdex"}},
        {"ETH", {"usdterc20"}},
        {" eth ", {"usdterc20"}},
        {"cardano", {"ada"}},
        {"zzz", {}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(names(visiblePickerItems(offer, QString::fromUtf8(k.query), std::nullopt)), k.expected)
            << k.query;
    // The network chip narrows to one wallet type; OMNI USDT has a tag and no type, so it never shows.
    EXPECT_EQ(names(visiblePickerItems(offer, {}, WalletType::bsc)),
              (QStringList{"bnb", "usdtbsc", "bscdex"}));
    EXPECT_EQ(chainNameForCurrency(*c(usdt)), QStringLiteral("OMNI"));
    EXPECT_TRUE(currencyMatchesQuery(*c(usdt), QStringLiteral("omni")));
    EXPECT_EQ(chainNameForCurrency(*c(ada)), QString());
    EXPECT_EQ(chainNameForCurrency(*c(btcln)), QStringLiteral("Lightning"));
    EXPECT_EQ(chainNameForCurrency(*c(usdtbsc)), QStringLiteral("BNB Smart Chain"));
}

TEST_F(CurrencyPickerRulesTest, TrustedStablecoinsComeFromGroupsOrTheTableSymbolsAndNeverFromScams) {
    EXPECT_EQ(builtInStablecoinSymbols(), (std::unordered_set<QString>{"USDT", "USDC", "DAI", "DEURO"}));
    EXPECT_TRUE(isTrustedStablecoin(*erc("usdt", "0xa")));
    EXPECT_FALSE(isTrustedStablecoin(*erc("usdt", "0xa", "ETH", {"stablecoin"}, true)));
    EXPECT_TRUE(isTrustedStablecoin(*erc("GHO", "0xb", "ETH", {"stablecoin"})));
    EXPECT_FALSE(hasBuiltInStablecoinSymbol(*erc("GHO", "0xb", "ETH", {"stablecoin"})));
    EXPECT_FALSE(isTrustedStablecoin(*c(currency_raw::btc)));
}

TEST_F(CurrencyPickerRulesTest, BalancesAreFoundByKeyThenTitleThenCaseFoldedAddress) {
    using namespace currency_raw;
    const auto bal = [](const char* text) { return CurrencyPickerBalance{QString::fromLatin1(text), {}, 1}; };
    const auto token = erc("USDC", "0xAbCd");
    CurrencyPickerBalanceMap both = {{c(usdterc20), bal("eth usdt")},
                                     {c(usdttrc20), bal("tron usdt")},
                                     {c(btc), bal("btc")},
                                     {token, bal("usdc")}};
    const std::optional<CurrencyPickerBalanceMap> map = both;
    EXPECT_EQ(balanceForAsset(map, c(usdttrc20))->amountText, QStringLiteral("tron usdt"));
    EXPECT_FALSE(balanceForAsset(map, c(usdtbsc))); // two USDT keys: none is it
    EXPECT_EQ(balanceForAsset(map, erc("usdc", "0xabcd"))->amountText, QStringLiteral("usdc"));
    EXPECT_FALSE(balanceForAsset(map, erc("USDC", "0xdead")));
    EXPECT_FALSE(balanceForAsset(std::nullopt, c(btc)));
    EXPECT_FALSE(balanceForAsset(CurrencyPickerBalanceMap{}, c(btc)));
    const std::optional<CurrencyPickerBalanceMap> one =
        CurrencyPickerBalanceMap{{c(usdterc20), bal("eth usdt")}};
    EXPECT_EQ(balanceForAsset(one, c(usdtbsc))->amountText, QStringLiteral("eth usdt"));
}

TEST_F(CurrencyPickerRulesTest, EvmDefaultTokensOfBaseArbitrumAndPolygonAreAddedOnce) {
    std::vector<int> asked;
    test::evmDouble()->defaultTokensByChainId = [&](int chainId) {
        asked.push_back(chainId);
        QList<std::shared_ptr<Erc20Token>> out;
        if (chainId == 8453)
            out = {erc("USDC", "0xbase-usdc", "BASE"), erc("DEGEN", "0xdegen", "BASE")};
        if (chainId == 42161)
            out = {erc("USDC", "0xarb-usdc", "ARB")};
        if (chainId == 137)
            out = {erc("USDC", "0xpol-usdc", "POL")};
        return out;
    };
    List list = {c(currency_raw::eth), erc("usdc", "0xmine", "BASE")};
    appendEvmDefaultTokens(list);
    test::evmDouble()->defaultTokensByChainId = nullptr;
    EXPECT_EQ(asked, (std::vector{8453, 42161, 137}));
    // The Base USDC already held is not added again; the Arbitrum one (tag "ARB", no wallet type) keys by
    // its tag and is another asset.
    EXPECT_EQ(names(list), (QStringList{"eth", "usdc token", "DEGEN token", "USDC token", "USDC token"}));
    EXPECT_EQ(static_cast<const Erc20Token&>(*list[3]).contractAddress(), QStringLiteral("0xarb-usdc"));
}

TEST_F(CurrencyPickerRulesTest, SectionsListAndMarkAsTheSheetShowsThem) {
    using namespace currency_raw;
    const CurrencySet nat = natives();
    const auto stock = erc("TSLAX", "0xtsla", "ETH", {"tokenized_stock"});
    const List offer = {c(btc),    c(xmr), c(eth),  c(usdterc20), c(usdttrc20), c(usdc),    c(dai), c(deuro),
                        c(baseth), c(ada), c(dash), c(eos),       c(xlm),       c(usdtbsc), stock,  c(usdt)};
    const List visible = visiblePickerItems(offer, {}, std::nullopt);
    const List recents = {c(xmr), c(sol)};
    PickerSections s = buildPickerSections({visible, recents, true, true, c(xmr), nat});
    EXPECT_EQ(names(s.recents), QStringList{"xmr"});
    EXPECT_EQ(names(s.stablecoins), (QStringList{"usdterc20", "usdc", "dai", "deuro"}));
    EXPECT_EQ(names(s.cryptocurrencies), (QStringList{"btc", "xmr", "eth"}));
    EXPECT_EQ(names(s.moreCryptocurrencies), (QStringList{"ada", "dash", "eos", "xlm"}));
    EXPECT_EQ(names(s.xstocks), QStringList{"TSLAX token"});
    EXPECT_EQ(s.allAssets.size(), visible.size());
    EXPECT_EQ(s.allAssets.front()->name(), QStringLiteral("btc"));
    // Both among the recents and the natives: the mark is the Recents' only.
    EXPECT_EQ(s.markedSection, PickerSection::recents);

    // Base ETH is no native: only under All Assets, with the pill "Base" and its own chain badge.
    EXPECT_EQ(positionOf(s.cryptocurrencies, c(baseth)), -1);
    EXPECT_EQ(positionOf(s.moreCryptocurrencies, c(baseth)), -1);
    EXPECT_EQ(chainPillLabelFor(c(baseth), nat), QStringLiteral("Base"));
    EXPECT_EQ(chainBadgePathFor(c(baseth), nat), c(baseth)->chainIconPath());
    EXPECT_FALSE(chainPillLabelFor(c(btc), nat));
    EXPECT_FALSE(chainBadgePathFor(c(btc), nat));
    EXPECT_EQ(chainPillLabelFor(c(btcln), nat), QStringLiteral("Lightning"));
    EXPECT_EQ(chainPillLabelFor(c(usdtbsc), nat), QStringLiteral("BSC"));
    EXPECT_EQ(chainBadgePathFor(c(usdtbsc), nat), c(bnb)->chainIconPath());
    EXPECT_FALSE(chainPillLabelFor(c(ada), nat));

    struct Mark {
        Ptr selected;
        std::optional<PickerSection> section;
    } marks[] = {
        {nullptr, std::nullopt},
        {c(usdttrc20), PickerSection::stablecoins}, // by symbol, though its own pill is Ethereum's
        {c(eth), PickerSection::cryptocurrencies},
        {c(xlm), PickerSection::moreCryptocurrencies},
        {stock, PickerSection::xstocks},
        {c(baseth), PickerSection::allAssets},
    };
    for (const auto& m : marks)
        EXPECT_EQ(buildPickerSections({visible, recents, true, true, m.selected, nat}).markedSection,
                  m.section);
    // The selection at position 3 or later opens More expanded.
    EXPECT_EQ(positionOf(s.moreCryptocurrencies, c(xlm)), 3);
    // Recents not yet loaded, or stablecoins not asked for, leave their sections out.
    s = buildPickerSections({visible, recents, false, false, nullptr, nat});
    EXPECT_TRUE(s.recents.empty());
    EXPECT_TRUE(s.stablecoins.empty());
}

TEST_F(CurrencyPickerRulesTest, StablecoinsOfOneNetworkNeedNoTableSymbolAndEachSymbolShowsOnce) {
    using namespace currency_raw;
    const auto gho = erc("GHO", "0xgho", "ETH", {"stablecoin"});
    const List offer = {c(eth), c(usdterc20), gho, erc("USDT", "0xother"), c(usdc), c(trx), c(usdttrc20)};
    const List ethOnly = visiblePickerItems(offer, {}, WalletType::ethereum);
    const CurrencySet nat = natives();
    EXPECT_EQ(names(buildPickerSections({ethOnly, {}, true, true, nullptr, nat}).stablecoins),
              (QStringList{"usdterc20", "GHO token", "usdc"}));
    const List all = visiblePickerItems(offer, {}, std::nullopt);
    EXPECT_EQ(names(buildPickerSections({all, {}, true, true, nullptr, nat}).stablecoins),
              (QStringList{"usdterc20", "usdc"}));
}

TEST_F(CurrencyPickerRulesTest, AStablecoinPillOffersItsNetworksOrTheChosenOne) {
    using namespace currency_raw;
    const List offer = {c(usdterc20), c(usdttrc20), c(usdtbsc), c(usdt), c(usdc), c(trx)};
    EXPECT_EQ(names(stablecoinCandidates(offer, *c(usdterc20), std::nullopt)),
              (QStringList{"usdterc20", "usdttrc20", "usdtbsc"}));
    EXPECT_EQ(names(stablecoinCandidates(offer, *c(usdterc20), WalletType::tron)), QStringList{"usdttrc20"});
    // A chip without such a candidate keeps them all.
    EXPECT_EQ(stablecoinCandidates(offer, *c(usdterc20), WalletType::solana).size(), 3u);
}

TEST_F(CurrencyPickerRulesTest, TheSingleNetworkLayoutSortsTokensByFiatValueKeepingTies) {
    using namespace currency_raw;
    const auto a = erc("AAA", "0xa"), b = erc("BBB", "0xb"), z = erc("ZZZ", "0xz"), n = erc("NNN", "0xn");
    CurrencyPickerArgs args;
    args.network = WalletType::ethereum;
    args.currencies = {n, c(eth), a, c(btc), b, z, c(usdttrc20)};
    args.balanceByAsset = CurrencyPickerBalanceMap{
        {a, {"1 AAA", "5 USD", 5.0}}, {b, {"2 BBB", "9 USD", 9.0}}, {z, {"3 ZZZ", "5 USD", 5.0}}};
    SingleNetworkItems items = singleNetworkItems(args, {});
    EXPECT_TRUE(items.nativeShown);
    EXPECT_EQ(items.native, c(eth));
    EXPECT_EQ(names(items.tokens), (QStringList{"BBB token", "AAA token", "ZZZ token", "NNN token"}));
    items = singleNetworkItems(args, QStringLiteral(" aaa "));
    EXPECT_FALSE(items.nativeShown);
    EXPECT_EQ(names(items.tokens), QStringList{"AAA token"});

    args.network = WalletType::bitcoin;
    args.currencies = {c(btc), c(eth)};
    items = singleNetworkItems(args, {});
    EXPECT_EQ(items.native, c(btc));
    EXPECT_TRUE(items.tokens.empty());
}

TEST_F(CurrencyPickerRulesTest, FiatCurrenciesSortByNameAndMatchNameOrCode) {
    const auto& sorted = fiatCurrenciesByName();
    ASSERT_EQ(sorted.size(), static_cast<std::size_t>(FiatCurrency::all().size()));
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(QString::compare(sorted[i - 1]->fullName().toLower(), sorted[i]->fullName().toLower()), 0);
    const FiatCurrency& eur = FiatCurrency::deserialize(QStringLiteral("EUR"));
    QStringList popular;
    for (const FiatCurrency* f : popularFiatCurrencies(&eur))
        popular.append(f->raw());
    EXPECT_EQ(popular, (QStringList{"USD", "GBP", "JPY", "CNY"}));
    EXPECT_EQ(popularFiatCurrencies(nullptr).size(), 5u);
    EXPECT_TRUE(fiatMatchesQuery(FiatCurrency::usd(), QStringLiteral("united states")));
    EXPECT_TRUE(fiatMatchesQuery(FiatCurrency::usd(), QStringLiteral("usd")));
    EXPECT_FALSE(fiatMatchesQuery(FiatCurrency::usd(), QStringLiteral("unitedstates")));
}

class PickerRecentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(boxDir.isValid());
        harness.load();
        store = std::make_unique<qvbox::BoxStore>(boxDir.path().toStdString());
        store->registerAdapter(std::make_shared<const OrderAdapter>());
        orders = store->openBox("Orders", qvcommon::SecureBytes(32, 7));
    }
    static void trade(const QString& id, int from, int to, const TradeState& state, qint64 at) {
        Trade t;
        t.id = id;
        t.from = c(from);
        t.to = c(to);
        t.setState(state);
        t.createdAt = QDateTime::fromMSecsSinceEpoch(at);
        t.save();
    }
    QTemporaryDir boxDir;
    test::SettingsHarness harness; // also the application database
    std::unique_ptr<qvbox::BoxStore> store;
    std::shared_ptr<qvbox::Box> orders;
};

TEST_F(PickerRecentsTest, ExecutedTradesGiveTheirCurrenciesNewestFirstOnceEachAtMostSix) {
    using namespace currency_raw;
    for (int i = 0; i < 10; ++i)
        trade(QStringLiteral("t%1").arg(i), btc, xmr, TradeState::complete(), 1000 + i);
    trade(QStringLiteral("pending"), eth, ltc, TradeState::pending(), 9000);
    const PickerRecentsLoader loader(orders);
    const List offer = {c(btc), c(xmr), c(eth), c(ltc), c(doge), c(trx), c(sol), c(bch), c(dash)};
    EXPECT_EQ(names(test::runTask(loader.load(RecentsSource::trades, offer))), (QStringList{"btc", "xmr"}));
    EXPECT_EQ(names(loader.loadNow(RecentsSource::trades, {c(xmr), c(eth)})), QStringList{"xmr"});
    EXPECT_TRUE(loader.loadNow(RecentsSource::none, offer).empty());

    const int pairs[][2] = {{doge, trx}, {sol, bch}, {dash, eth}, {ltc, btc}};
    for (int i = 0; i < 4; ++i)
        trade(QStringLiteral("n%1").arg(i), pairs[i][0], pairs[i][1], TradeState::finished(), 5000 + i);
    EXPECT_EQ(names(loader.loadNow(RecentsSource::trades, offer)),
              (QStringList{"ltc", "btc", "dash", "eth", "sol", "bch"}));
}

TEST_F(PickerRecentsTest, OrdersGiveTheirResolvableCodesNewestFirstAndAClosedBoxFails) {
    const auto put = [&](const char* id, const char* source, const char* destination, qint64 at) {
        Order o;
        o.id = QString::fromLatin1(id);
        o.sourceCurrency = QString::fromLatin1(source);
        o.destinationCurrency = QString::fromLatin1(destination);
        o.createdAt = QDateTime::fromMSecsSinceEpoch(at);
        orders->put(o.id.toStdString(), qvbox::Value::object(o));
    };
    put("old", "btc", "xmr", 1000);
    put("new", "nocoin", "eth", 2000);
    put("empty", "", "ltc", 1500);
    const PickerRecentsLoader loader(orders);
    const List offer = {c(currency_raw::btc), c(currency_raw::xmr), c(currency_raw::eth),
                        c(currency_raw::ltc)};
    EXPECT_EQ(names(loader.loadNow(RecentsSource::orders, offer)), (QStringList{"eth", "ltc", "btc", "xmr"}));
    orders->close();
    EXPECT_ANY_THROW(loader.loadNow(RecentsSource::orders, offer));
}

} // namespace
} // namespace qv
