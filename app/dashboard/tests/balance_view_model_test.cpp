#include "dashboard/balance_view_model.h"

#include "core/amount_text.h"
#include "core/erc20_token.h"
#include "core/tron_token.h"
#include "core/wallet_info.h"
#include "dashboard_test_proxies.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

CryptoCurrency::Ptr table(int raw) {
    return CryptoCurrency::deserialize(raw);
}

std::shared_ptr<const CryptoCurrency> erc20(const char* symbol, const char* contract, bool scam = false) {
    Erc20Token::Args args;
    args.contractAddress = QString::fromLatin1(contract);
    args.decimal = 6;
    args.name = QString::fromLatin1(symbol);
    args.symbol = QString::fromLatin1(symbol);
    args.chainId = 1;
    args.isPotentialScam = scam;
    args.tag = QStringLiteral("ETH");
    return std::make_shared<const Erc20Token>(args);
}

std::shared_ptr<const CryptoCurrency> tronBtc() {
    TronToken::Args args;
    args.contractAddress = QStringLiteral("TBtcContract");
    args.decimal = 8;
    args.name = QStringLiteral("Bitcoin on Tron");
    args.symbol = QStringLiteral("BTC");
    return std::make_shared<const TronToken>(args);
}

std::shared_ptr<Balance> balance(const CryptoCurrency::Ptr& currency, const char* available,
                                 const char* additional = "0",
                                 std::optional<const char*> second = std::nullopt) {
    std::optional<Money> secondAmount;
    if (second)
        secondAmount = Money::parse(QString::fromLatin1(*second), currency);
    return std::make_shared<Balance>(Money::parse(QString::fromLatin1(available), currency),
                                     Money::parse(QString::fromLatin1(additional), currency), std::nullopt,
                                     secondAmount);
}

class BalanceViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::registerDashboardProxies();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<FiatConversionStore>();
        // Whole coins everywhere, Lightning included, in English.
        set(settings->displayAmountsInSatoshi, &BitcoinAmountDisplayMode::bitcoin());
        set(settings->languageCode, QStringLiteral("en"));
    }

    std::shared_ptr<test::StubWallet> open(WalletType type) {
        auto wallet = std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("w"), type),
                                                         nullptr, type, std::nullopt);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        return wallet;
    }
    void put(test::StubWallet& wallet, const CryptoCurrency::Ptr& currency, std::shared_ptr<Balance> b) {
        wallet.setBalance(currency, std::move(b));
    }
    void price(const CryptoCurrency::Ptr& currency, double value) {
        reactive::runInAction([&] { fiat->prices.set(currency, value); });
    }
    void set(auto& field, auto value) {
        reactive::runInAction([&] { field.set(value); });
    }
    std::shared_ptr<BalanceViewModel> model() {
        return std::make_shared<BalanceViewModel>(appStore, fiat, settings);
    }
    static const BalanceRecord& recordOf(const std::vector<BalanceRecord>& records,
                                         const CryptoCurrency::Ptr& c) {
        for (const BalanceRecord& r : records) {
            if (r.asset == c)
                return r;
        }
        throw std::logic_error("no record");
    }
    static QStringList titles(const std::vector<BalanceRecord>& records) {
        QStringList out;
        for (const BalanceRecord& r : records)
            out.append(r.asset->title() + QLatin1Char(':') + r.balance->available().toString());
        return out;
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
};

TEST_F(BalanceViewModelTest, NeedsACurrentWallet) {
    EXPECT_THROW(model(), QovaException);
}

TEST_F(BalanceViewModelTest, RecordTextsByModeCurrencyAndLanguage) {
    auto wallet = open(WalletType::bitcoin);
    const auto btc = table(currency_raw::btc);
    const auto lightning = table(currency_raw::btcln);
    const auto scam = erc20("SCAM", "0xscam", true);
    const auto tbtc = tronBtc();
    put(*wallet, btc, balance(btc, "1234.5", "0", "0.25"));
    put(*wallet, scam, balance(scam, "1000"));
    put(*wallet, lightning, balance(lightning, "0.5"));
    put(*wallet, tbtc, balance(tbtc, "0.1"));
    price(btc, 20000);
    price(scam, 3); // a price is there, and still not shown
    price(lightning, 1);
    const auto vm = model();

    struct Expect {
        CryptoCurrency::Ptr currency;
        const char* available[3]; // en, de, ru
        const char* fiat;
        const char* title;
    };
    const QString nbsp = QString(QChar(0x00a0));
    const std::vector<Expect> shown = {
        {btc, {"1,234.5", "1.234,5", "1 234,5"}, "24690000.00", "BTC"},
        {scam, {"1,000", "1.000", "1 000"}, "\u2014", "SCAM"}, // never valued: no known value
        {lightning, {"0.5", "0,5", "0,5"}, "10000.00", "BTC"},
        {tbtc, {"0.1", "0,1", "0,1"}, "2000.00", "BTC"},
    };
    const char* languages[] = {"en", "de", "ru"};
    for (int l = 0; l < 3; ++l) {
        set(settings->languageCode, QString::fromLatin1(languages[l]));
        for (const Expect& e : shown) {
            const BalanceRecord& r = recordOf(vm->balances.get(), e.currency);
            EXPECT_EQ(r.availableBalance, QString::fromUtf8(e.available[l]).replace(QLatin1Char(' '), nbsp))
                << e.title << " " << languages[l];
            EXPECT_EQ(r.fiatAvailableAmount, QString::fromUtf8(e.fiat)) << e.title;
            EXPECT_EQ(r.formattedAssetTitle, QLatin1String(e.title));
            EXPECT_EQ(r.languageCode, std::optional<QString>(QString::fromLatin1(languages[l])));
            EXPECT_EQ(r.fiatCurrency, settings->fiatCurrency.get());
        }
    }
    const BalanceRecord& own = recordOf(vm->balances.get(), btc);
    EXPECT_EQ(own.fiatSecondAvailableAmount, QStringLiteral("5000.00"));
    EXPECT_EQ(own.secondAvailableBalance, QStringLiteral("0,25"));
    EXPECT_EQ(recordOf(vm->balances.get(), scam).fiatSecondAvailableAmount, QStringLiteral("0.00"));
    EXPECT_TRUE(recordOf(vm->balances.get(), scam).secondAvailableBalance.isEmpty());

    // Fiat off: no fiat texts, no fiat currency.
    set(settings->fiatApiMode, &FiatApiMode::disabled());
    for (const Expect& e : shown) {
        const BalanceRecord& r = recordOf(vm->balances.get(), e.currency);
        EXPECT_TRUE(r.fiatAvailableAmount.isEmpty()) << e.title;
        EXPECT_TRUE(r.fiatSecondAvailableAmount.isEmpty());
        EXPECT_EQ(r.fiatCurrency, nullptr);
        EXPECT_FALSE(r.availableBalance.isEmpty());
    }
    EXPECT_EQ(vm->accountFiatBalance(Money::parse(QStringLiteral("1"), btc)), std::nullopt);

    // Hidden, with fiat off or on: the masks alone.
    for (const FiatApiMode* mode : {&FiatApiMode::disabled(), &FiatApiMode::enabled()}) {
        set(settings->fiatApiMode, mode);
        set(settings->balanceDisplayMode, &BalanceDisplayMode::hiddenBalance());
        for (const Expect& e : shown) {
            const BalanceRecord& r = recordOf(vm->balances.get(), e.currency);
            EXPECT_EQ(r.availableBalance, QStringLiteral("●●●●●●")) << e.title;
            EXPECT_EQ(r.secondAvailableBalance, QStringLiteral("●●●●●●"));
            EXPECT_EQ(r.fiatAvailableAmount, QStringLiteral("●●●●●"));
            EXPECT_EQ(r.fiatSecondAvailableAmount, QStringLiteral("●●●●●"));
            EXPECT_EQ(r.languageCode, std::nullopt);
            EXPECT_EQ(r.fiatCurrency == nullptr, mode == &FiatApiMode::disabled());
        }
        EXPECT_EQ(vm->availableBalanceLabel.get(), QStringLiteral("Long Press to Show Balance"));
        EXPECT_EQ(vm->combinedFiatBalance.get(), QStringLiteral("●●●●●"));
        EXPECT_TRUE(vm->additionalBalance(btc).isZero());
    }
}

TEST_F(BalanceViewModelTest, SortOrdersCompareAmountsNotTexts) {
    auto wallet = open(WalletType::ethereum);
    const auto eth = table(currency_raw::eth);
    const auto big = erc20("BIG", "0xbig");
    const auto small = erc20("SMALL", "0xsmall");
    const auto empty1 = erc20("AAA", "0xaaa");
    const auto empty2 = erc20("ZZZ", "0xzzz");
    put(*wallet, empty2, balance(empty2, "0"));
    put(*wallet, small, balance(small, "0.5"));
    put(*wallet, eth, balance(eth, "2"));
    put(*wallet, big, balance(big, "1234.5"));
    put(*wallet, empty1, balance(empty1, "0"));
    price(eth, 1000);
    price(small, 10000);
    price(big, 1);
    price(empty2, 5);
    set(settings->languageCode, QStringLiteral("de")); // "1.234,5" and "0,5" must not read as 0
    const auto vm = model();

    // The two empty tokens are equal by amount and by value: only their place after the others counts.
    const auto sorted = [&] {
        QStringList list = titles(vm->formattedBalances.get());
        std::sort(list.begin() + 3, list.end());
        return list;
    };
    set(settings->sortBalanceBy, SortBalanceBy::GrossBalance);
    set(settings->pinNativeTokenAtTop, false);
    EXPECT_EQ(sorted(), (QStringList{"BIG:1234.5", "ETH:2", "SMALL:0.5", "AAA:0", "ZZZ:0"}));
    set(settings->sortBalanceBy, SortBalanceBy::FiatBalance);
    EXPECT_EQ(sorted(), (QStringList{"SMALL:0.5", "ETH:2", "BIG:1234.5", "AAA:0", "ZZZ:0"}));
    set(settings->pinNativeTokenAtTop, true);
    EXPECT_EQ(sorted(), (QStringList{"ETH:2", "SMALL:0.5", "BIG:1234.5", "AAA:0", "ZZZ:0"}));
    set(settings->sortBalanceBy, SortBalanceBy::Alphabetical);
    EXPECT_EQ(titles(vm->formattedBalances.get()),
              (QStringList{"ETH:2", "BIG:1234.5", "SMALL:0.5", "AAA:0", "ZZZ:0"}));
    EXPECT_EQ(vm->getMainBalanceRecord(false)->asset, eth);
    EXPECT_EQ(vm->getMainBalanceRecord(true)->asset, big);

    // The favourite token is found wherever it sorts; an unknown one falls back to the first.
    wallet->walletInfo()->favoriteTokenAddress = QStringLiteral("0xsmall");
    EXPECT_EQ(vm->getMainBalanceRecord(false)->asset, small);
    wallet->walletInfo()->favoriteTokenAddress = QStringLiteral("0xnone");
    EXPECT_EQ(vm->getMainBalanceRecord(false)->asset, eth);
    EXPECT_EQ(vm->getTokenAddressBasedOnWallet(big), std::optional<QString>(QStringLiteral("0xbig")));
    EXPECT_EQ(vm->getTokenAddressBasedOnWallet(eth), std::nullopt);
}

TEST_F(BalanceViewModelTest, TokenAddressesPerFamily) {
    // Tron: the coin has no address, the favourite token is found although the coin sorts first.
    auto tronWallet = open(WalletType::tron);
    const auto trx = table(currency_raw::trx);
    const auto tbtc = tronBtc();
    put(*tronWallet, trx, balance(trx, "100"));
    put(*tronWallet, tbtc, balance(tbtc, "0.001"));
    price(trx, 1);
    set(settings->pinNativeTokenAtTop, true);
    tronWallet->walletInfo()->favoriteTokenAddress = QStringLiteral("TBtcContract");
    const auto vm = model();
    EXPECT_EQ(vm->formattedBalances.get().front().asset, trx);
    EXPECT_EQ(vm->getMainBalanceRecord(false)->asset, tbtc);
    EXPECT_EQ(vm->getTokenAddressBasedOnWallet(trx), std::nullopt);
    EXPECT_EQ(vm->asset.get(), QStringLiteral("Tron"));

    // Solana asks its proxy, for the coin too.
    auto sol = open(WalletType::solana);
    put(*sol, table(currency_raw::sol), balance(table(currency_raw::sol), "1"));
    test::solanaDouble()->tokenAddress = [](const CryptoCurrency& c) {
        return QStringLiteral("mint-") + c.title();
    };
    EXPECT_EQ(vm->getTokenAddressBasedOnWallet(table(currency_raw::sol)), std::optional<QString>("mint-SOL"));
    test::solanaDouble()->tokenAddress = nullptr;
}

TEST_F(BalanceViewModelTest, ALightningBalanceSortsByItsOwnPrice) {
    auto wallet = open(WalletType::bitcoin);
    const auto btc = table(currency_raw::btc);
    const auto lightning = table(currency_raw::btcln);
    put(*wallet, btc, balance(btc, "0.01"));
    put(*wallet, lightning, balance(lightning, "1"));
    price(btc, 50000);
    const auto vm = model();
    set(settings->sortBalanceBy, SortBalanceBy::FiatBalance);
    set(settings->pinNativeTokenAtTop, false);
    // Shown at BTC's price, but without a price of its own it sorts as nothing.
    EXPECT_EQ(recordOf(vm->balances.get(), lightning).fiatAvailableAmount, QStringLiteral("50000.00"));
    EXPECT_EQ(titles(vm->formattedBalances.get()), (QStringList{"BTC:0.01", "BTC:1"}));
    EXPECT_FALSE(vm->showCombinedBalance.get()); // never on Bitcoin
    EXPECT_TRUE(vm->hasSecondAvailableBalance.get());
}

TEST_F(BalanceViewModelTest, CombinedValueLabelsAndAdditionalBalances) {
    auto wallet = open(WalletType::monero);
    const auto xmr = table(currency_raw::xmr);
    put(*wallet, xmr, balance(xmr, "1000", "0.5"));
    price(xmr, 150.25);
    const auto vm = model();
    EXPECT_FALSE(vm->showCombinedBalance.get()); // a single entry
    EXPECT_EQ(vm->combinedFiatBalance.get(), QStringLiteral("150,250.00"));
    EXPECT_EQ(vm->additionalBalanceLabel.get(), QStringLiteral("Unconfirmed Balance"));
    EXPECT_EQ(vm->asset.get(), QStringLiteral("Monero"));
    EXPECT_EQ(vm->price.get(), 150.25);
    EXPECT_EQ(vm->additionalBalance(xmr).toString(), QStringLiteral("0.5"));
    EXPECT_TRUE(vm->hasAdditionalBalance(xmr));
    EXPECT_EQ(vm->accountFiatBalance(Money::parse(QStringLiteral("2"), xmr)),
              std::optional<QString>("300.50 USD"));
    try {
        (void)vm->additionalBalance(table(currency_raw::btc));
        ADD_FAILURE();
    } catch (const QovaException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No balance for XMR"));
    }

    // The wallet follows the app store; a second entry brings the combined value.
    auto eth = open(WalletType::ethereum);
    put(*eth, table(currency_raw::eth), balance(table(currency_raw::eth), "1"));
    const auto usdt = erc20("USDT", "0xusdt");
    put(*eth, usdt, balance(usdt, "0.004"));
    price(table(currency_raw::eth), 2000);
    price(usdt, 1);
    EXPECT_EQ(vm->wallet.get(), eth);
    EXPECT_TRUE(vm->showCombinedBalance.get());
    EXPECT_EQ(vm->combinedFiatBalance.get(), QStringLiteral("2,000.00")); // "< 0.01" adds nothing
    EXPECT_EQ(vm->additionalBalanceLabel.get(), QStringLiteral("Full Balance"));
    EXPECT_FALSE(vm->hasAdditionalBalance(table(currency_raw::eth)));
}

// With no price the fiat texts say the value is unknown, never 0.00, and a card whose total is in fiat
// shows the coin's amount until everything held has a price.
TEST_F(BalanceViewModelTest, AValueWithoutAPriceIsUnknownNotZero) {
    auto eth = open(WalletType::ethereum);
    const auto ether = table(currency_raw::eth);
    const auto usdc = erc20("USDC", "0xusdc");
    put(*eth, ether, balance(ether, "1.5"));
    put(*eth, usdc, balance(usdc, "0"));
    const auto vm = model();
    const QString unknown = unknownValueText();
    EXPECT_EQ(recordOf(vm->balances.get(), ether).fiatAvailableAmount, unknown);
    EXPECT_EQ(recordOf(vm->balances.get(), usdc).fiatAvailableAmount, unknown);
    EXPECT_EQ(vm->combinedFiatBalance.get(), unknown);
    EXPECT_FALSE(vm->showCombinedBalance.get());
    EXPECT_EQ(vm->accountFiatBalance(Money::parse(QStringLiteral("1"), ether)),
              std::optional<QString>(unknown + QStringLiteral(" USD")));
    // The front record is the coin's, 1.5 ETH, which the card shows instead of a total.
    const std::optional<BalanceRecord> front = vm->getMainBalanceRecord(false);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->availableBalance, QStringLiteral("1.5"));

    // The coin's price known: a token that holds nothing adds nothing, so the total is known.
    price(ether, 2000);
    EXPECT_EQ(vm->combinedFiatBalance.get(), QStringLiteral("3,000.00"));
    EXPECT_TRUE(vm->showCombinedBalance.get());
    EXPECT_EQ(recordOf(vm->balances.get(), usdc).fiatAvailableAmount, unknown);
    // A token held without a price leaves the total unknown again.
    put(*eth, usdc, balance(usdc, "10"));
    EXPECT_EQ(vm->combinedFiatBalance.get(), unknown);
    EXPECT_FALSE(vm->showCombinedBalance.get());
    price(usdc, 1);
    EXPECT_EQ(vm->combinedFiatBalance.get(), QStringLiteral("3,010.00"));
    EXPECT_TRUE(vm->showCombinedBalance.get());
}

TEST_F(BalanceViewModelTest, SwitchingTheBalanceCountsOnlyHiding) {
    auto wallet = open(WalletType::bitcoin);
    put(*wallet, table(currency_raw::btc), balance(table(currency_raw::btc), "1"));
    const auto vm = model();
    for (const BalanceDisplayMode* start :
         {&BalanceDisplayMode::fullBalance(), &BalanceDisplayMode::availableBalance()}) {
        set(settings->balanceDisplayMode, start);
        const qint64 counter = settings->balanceHideCounter.get();
        vm->switchBalanceValue();
        EXPECT_EQ(settings->balanceDisplayMode.get(), &BalanceDisplayMode::displayableBalance());
        EXPECT_EQ(settings->balanceHideCounter.get(), counter);
    }
    const qint64 counter = settings->balanceHideCounter.get();
    vm->switchBalanceValue();
    EXPECT_EQ(settings->balanceDisplayMode.get(), &BalanceDisplayMode::hiddenBalance());
    EXPECT_EQ(settings->balanceHideCounter.get(), counter + 1);
}

} // namespace
} // namespace qv
