#include "core/crypto_currency.h"
#include "core/money.h"
#include "core/qova_exception.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace qv;

namespace {

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

struct Rejection {
    QString message;
    std::optional<QString> argument;
    std::optional<QString> value;
};

template <class F> Rejection rejection(F&& f) {
    try {
        f();
    } catch (const DeserializeException& e) {
        return {e.message(), e.argumentName(), e.invalidValue()};
    }
    return {QStringLiteral("<no DeserializeException>"), {}, {}};
}

std::vector<CryptoCurrency::Ptr> everyEntry() {
    std::vector<CryptoCurrency::Ptr> out = CryptoCurrency::all();
    const auto& haven = CryptoCurrency::havenAssetCurrencies();
    out.insert(out.end(), haven.begin(), haven.end());
    out.push_back(c(currency_raw::zaddr));
    out.push_back(c(currency_raw::tzec));
    return out;
}

} // namespace

TEST(CryptoCurrencyTable, EveryRawRoundTripsAndGapsAreRejected) {
    const auto entries = everyEntry();
    ASSERT_EQ(entries.size(), 109u);
    QSet<int> raws;
    for (const auto& e : entries) {
        SCOPED_TRACE(e->name().toStdString());
        EXPECT_EQ(CryptoCurrency::deserialize(e->raw()), e) << "one shared object per entry";
        EXPECT_EQ(CryptoCurrency::safeDeserialize(e->raw()), e);
        EXPECT_FALSE(e->enabled());
        EXPECT_FALSE(e->isPotentialScam());
        raws.insert(e->raw());
    }
    EXPECT_EQ(raws.size(), 109);
    EXPECT_EQ(CryptoCurrency::all().size(), 94u);
    EXPECT_EQ(CryptoCurrency::havenAssetCurrencies().size(), 13u);

    for (int raw : {102, 103, 110, 112, -1, 1000}) {
        const Rejection r = rejection([&] { CryptoCurrency::deserialize(raw); });
        EXPECT_EQ(r.message, QStringLiteral("Unexpected token: %1 for CryptoCurrency deserialize").arg(raw));
        EXPECT_EQ(r.argument, QStringLiteral("raw"));
        EXPECT_EQ(r.value, QString::number(raw));
    }
    EXPECT_EQ(CryptoCurrency::safeDeserialize(-1), nullptr);
    EXPECT_EQ(CryptoCurrency::safeDeserialize(103), nullptr);
}

TEST(CryptoCurrencyTable, DisplayOrderAndEntryData) {
    const auto& all = CryptoCurrency::all();
    QList<int> head, tail;
    for (std::size_t i = 0; i < 8; ++i)
        head << all[i]->raw();
    for (std::size_t i = all.size() - 12; i < all.size(); ++i)
        tail << all[i]->raw();
    EXPECT_EQ(head, (QList<int>{0, 4, 62, 8, 9, 34, 13, 99}));
    EXPECT_EQ(tail, (QList<int>{94, 96, 95, 97, 100, 101, 104, 105, 106, 108, 109, 111}));

    const auto usdtBsc = c(99);
    EXPECT_EQ(usdtBsc->title(), "USDT");
    EXPECT_EQ(usdtBsc->tag(), "BSC");
    EXPECT_EQ(usdtBsc->decimals(), 18);
    EXPECT_EQ(usdtBsc->groups(), QStringList{"stablecoin"});
    EXPECT_EQ(usdtBsc->iconPath(), "assets/new-ui/crypto_full_icons/usdt.svg");

    const auto xmr = c(0);
    EXPECT_EQ(xmr->flatIconPath(), "assets/new-ui/balance_card_icons/monero.svg");
    EXPECT_EQ(xmr->chainIconPath(), std::nullopt);
    EXPECT_EQ(c(9)->chainIconPath(), "assets/new-ui/chain_badges/mweb.svg");
    EXPECT_EQ(c(1)->iconPath(), "assets/images/ada_icon.png");
    EXPECT_EQ(c(90)->iconPath(), "assets/images/digibyte.png");
    EXPECT_EQ(c(17)->iconPath(), std::nullopt);
    EXPECT_EQ(c(17)->fullName(), std::nullopt);
    EXPECT_TRUE(c(88)->groups().isEmpty()) << "USDC.E is not in the stablecoin group";
    EXPECT_EQ(c(10)->decimals(), 30);
    EXPECT_EQ(c(72)->decimals(), 2);

    EXPECT_EQ(xmr->network(), "XMR");
    EXPECT_EQ(usdtBsc->network(), "BSC");
    EXPECT_EQ(usdtBsc->apiString(), "crypto.USDT");
    EXPECT_EQ(usdtBsc->symbol(), "USDT");
    EXPECT_EQ(usdtBsc->toString(), "USDT");
}

TEST(CryptoCurrencyLookup, FromString) {
    struct Case {
        const char* text;
        int walletCurrency; // -1: none
        int expected;
    };
    const Case cases[] = {
        {"USDT", -1, 12},    {"USDT", 8, 13},    {"USDT", 39, 91}, {"monero", -1, 0}, {"XMR", -1, 0},
        {"bitcoin", -1, 4},  {"BITCOIN", -1, 4}, {"zec", -1, 107}, {"zaddr", -1, 42}, {"xag", -1, 17},
        {"ethereum", -1, 8}, {"rob", -1, 111},   {"usdc", -1, 40}, {"USDC", 46, 46},  {"POL", -1, 50},
        {"ZANO", -1, 96},    {"btcln", -1, 62},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        const auto wallet = tc.walletCurrency < 0 ? nullptr : c(tc.walletCurrency);
        EXPECT_EQ(CryptoCurrency::fromString(tc.text, wallet)->raw(), tc.expected);
    }
    const Rejection r = rejection([] { CryptoCurrency::fromString("Monero"); });
    EXPECT_EQ(r.message, "Unexpected token: Monero for CryptoCurrency fromString");
    EXPECT_EQ(r.argument, "name");
    EXPECT_EQ(r.value, "Monero");
}

TEST(CryptoCurrencyLookup, SafeParseCurrencyFromString) {
    struct Case {
        const char* text;
        std::optional<QString> tag;
        int expected; // -1: none
    };
    const Case cases[] = {
        {"btc", QStringLiteral("Lightning"), 62},
        {"usdt", QStringLiteral("trx"), 36},
        {"X-M R", std::nullopt, 0},
        {"usdt", QStringLiteral("XYZ"), -1},
        {"", std::nullopt, -1},
        {"zano", std::nullopt, 96},
        {"usdt", QStringLiteral(""), 12},
        {"btc", std::nullopt, 4},
        {"nothing", std::nullopt, -1},
        {"eth", QStringLiteral("base"), 104},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        const auto found = CryptoCurrency::safeParseCurrencyFromString(tc.text, tc.tag);
        EXPECT_EQ(found ? found->raw() : -1, tc.expected);
    }
}

TEST(CryptoCurrencyLookup, FromFullName) {
    struct Case {
        const char* text;
        int expected;
    };
    for (const auto& tc :
         {Case{"Polygon", 51}, Case{"Ethereum (mainnet)", 8}, Case{"Tether (PoS)", 91}, Case{"Tether", 91},
          Case{"USDC", 46}, Case{"USDC Coin", 108}, Case{"  monero ", 0}}) {
        SCOPED_TRACE(tc.text);
        EXPECT_EQ(CryptoCurrency::fromFullName(tc.text)->raw(), tc.expected);
    }
    const Rejection r = rejection([] { CryptoCurrency::fromFullName("Unknown"); });
    EXPECT_EQ(r.message, "Unexpected token: Unknown for CryptoCurrency fromFullName");
    EXPECT_EQ(r.argument, "Fullname");
}

TEST(CryptoCurrencyWalletTypes, CurrencyToWalletType) {
    struct Case {
        int raw;
        std::optional<WalletType> expected;
    };
    const Case cases[] = {
        {99, WalletType::bsc},     {13, WalletType::ethereum},   {62, WalletType::bitcoin},
        {41, WalletType::solana},  {50, WalletType::polygon},    {106, WalletType::arbitrum},
        {42, WalletType::zcash},   {31, std::nullopt},           {12, std::nullopt},
        {87, WalletType::polygon}, {17, WalletType::haven},      {96, WalletType::zano},
        {105, WalletType::base},   {111, WalletType::robinhood}, {65, WalletType::arbitrum},
        {1, std::nullopt},         {36, WalletType::tron},       {3, WalletType::bsc},
        {107, WalletType::zcash},  {34, WalletType::dogecoin},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.raw);
        EXPECT_EQ(cryptoCurrencyOrTokenToWalletType(*c(tc.raw)), tc.expected);
    }
    // A token (raw -1) on a known network, and a copy that is not the table entry itself.
    CryptoCurrency::Fields token;
    token.title = "KVN";
    token.name = "kvn";
    token.tag = "BSC";
    token.decimals = 18;
    EXPECT_EQ(cryptoCurrencyOrTokenToWalletType(CryptoCurrency(token)), WalletType::bsc);
    token.tag.reset();
    EXPECT_EQ(cryptoCurrencyOrTokenToWalletType(CryptoCurrency(token)), std::nullopt);
}

TEST(CryptoCurrencyWalletTypes, WalletTypeToCurrencyAndChains) {
    for (WalletType type : enumValues<WalletType>()) {
        if (type == WalletType::none)
            continue;
        SCOPED_TRACE(enumToString(type).toStdString());
        const auto currency = walletTypeToCryptoCurrency(type);
        EXPECT_EQ(cryptoCurrencyOrTokenToWalletType(*currency), type) << "native currencies map back";
    }
    EXPECT_EQ(walletTypeToCryptoCurrency(WalletType::bitcoin, std::nullopt, true)->raw(), 93);
    EXPECT_EQ(walletTypeToCryptoCurrency(WalletType::monero, 5)->raw(), 8);
    for (auto [chain, raw] : {std::pair{56, 3}, {137, 50}, {4663, 111}, {8453, 104}, {42161, 106}, {1, 8}}) {
        EXPECT_EQ(walletTypeToCryptoCurrency(WalletType::ethereum, chain)->raw(), raw);
        EXPECT_EQ(getChainIdByCryptoCurrency(*c(raw)), chain);
    }
    EXPECT_EQ(getChainIdByCryptoCurrency(*c(4)), std::nullopt);
    try {
        walletTypeToCryptoCurrency(WalletType::none);
        ADD_FAILURE() << "none has no currency";
    } catch (const BadWalletTypeException& e) {
        EXPECT_EQ(e.message(),
                  "Unexpected wallet type: WalletType.none for CryptoCurrency walletTypeToCryptoCurrency");
    }
    EXPECT_EQ(getCryptoCurrencyForWalletListItem(WalletType::arbitrum)->raw(), 65);
    EXPECT_EQ(getCryptoCurrencyForWalletListItem(WalletType::bitcoin, true)->raw(), 93);
    EXPECT_EQ(getCryptoCurrencyIconForWalletListItem(WalletType::base),
              "assets/new-ui/crypto_full_icons/base.svg");
    EXPECT_EQ(getCryptoCurrencyIconForWalletListItem(WalletType::ethereum, 137),
              "assets/new-ui/crypto_full_icons/polygon.svg");
    EXPECT_EQ(getCryptoCurrencyIconForWalletListItem(WalletType::haven), "assets/images/xhv_logo.png");
    EXPECT_TRUE(isMonochromeSymbolIcon("assets/new-ui/symbol_icons/btc.svg"));
    EXPECT_FALSE(isMonochromeSymbolIcon("assets/images/btc.png"));
}

TEST(CryptoCurrencyOperations, MemoLabelsCopiesAndAmounts) {
    EXPECT_EQ(memoLabelTypeFor(*c(15)), MemoLabelType::destinationTag);
    for (int raw : {14, 95, 7, 37})
        EXPECT_EQ(memoLabelTypeFor(*c(raw)), MemoLabelType::memo);
    EXPECT_EQ(memoLabelTypeFor(*c(4)), std::nullopt);

    const auto btc = c(4);
    const auto copy = btc->copyWith();
    EXPECT_TRUE(copy->enabled());
    EXPECT_FALSE(btc->enabled());
    EXPECT_EQ(copy->flatIconPath(), std::nullopt);
    EXPECT_EQ(copy->iconPath(), btc->iconPath());
    EXPECT_EQ(copy->raw(), 4);
    EXPECT_FALSE(copy->isSameCurrency(*btc)) << "a copy is a currency of its own";
    EXPECT_TRUE(copy->titleAndTagEqual(*btc));
    EXPECT_FALSE(c(13)->titleAndTagEqual(*c(12)));
    EXPECT_TRUE(c(17)->titleAndTagEqual(*c(17)));

    EXPECT_EQ(btc->formatAmount(BigInt(150000000)), "1.5");
    const Money parsed = c(8)->parseAmount("1.000000000000000001");
    EXPECT_EQ(parsed.amount(), BigInt("1000000000000000001"));
    EXPECT_EQ(parsed.currency(), c(8));
}
