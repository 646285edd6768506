#include "dashboard/transaction_list_item.h"

#include "core/wallet_info.h"
#include "dashboard_test_proxies.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

class TransactionListItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::registerDashboardProxies();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<FiatConversionStore>();
        reactive::runInAction([&] {
            settings->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
            settings->languageCode.set(QStringLiteral("en"));
        });
    }

    void open(WalletType type) {
        wallet = std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("w"), type), nullptr,
                                                    type, std::nullopt);
        const CryptoCurrency::Ptr coin = wallet->currency();
        wallet->setBalance(coin, std::make_shared<Balance>(Money::zero(coin), Money::zero(coin)));
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        if (!balances)
            balances = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
    }
    std::shared_ptr<TransactionListItem> item(const char* amount, TransactionDirection direction,
                                              bool pending, int confirmations, QVariantMap info = {}) {
        auto tx = std::make_shared<TransactionInfo>();
        tx->setId(QStringLiteral("tx%1").arg(++m_count));
        tx->setAmount(Money::parse(QString::fromLatin1(amount), wallet->currency()));
        tx->setDirection(direction);
        tx->setIsPending(pending);
        tx->setConfirmations(confirmations);
        tx->setDate(QDateTime::fromMSecsSinceEpoch(1000));
        tx->additionalInfo() = std::move(info);
        return std::make_shared<TransactionListItem>(tx, balances, appStore,
                                                     TransactionListItem::keyFor(wallet->type(), tx->id()));
    }
    void set(auto& field, auto value) {
        reactive::runInAction([&] { field.set(value); });
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
    std::shared_ptr<test::StubWallet> wallet;
    std::shared_ptr<BalanceViewModel> balances;
    int m_count = 0;
};

TEST_F(TransactionListItemTest, TitlesAndStatusesPerWalletType) {
    using D = TransactionDirection;
    struct Case {
        WalletType type;
        D direction;
        bool pending;
        int confirmations;
        QVariantMap info;
        const char* status;
        const char* title;
        int needed;
    };
    const QVariantMap pegOut{{QStringLiteral("isPegOut"), true}};
    const QVariantMap pegIn{{QStringLiteral("isPegIn"), true}};
    const QVariantMap fromPegOut{{QStringLiteral("fromPegOut"), true}};
    const std::vector<Case> cases = {
        {WalletType::monero, D::incoming, true, 4, {}, " (4/10)", "Receiving  (4/10)", 10},
        {WalletType::monero, D::incoming, false, 10, {}, "", "Received", 10},
        {WalletType::wownero, D::outgoing, true, 2, {}, " (2/3)", "Sending  (2/3)", 3},
        {WalletType::bitcoin, D::outgoing, true, 0, {}, "", "Sending...", 0},
        {WalletType::bitcoin, D::outgoing, false, 3, {}, "", "Sent", 0},
        {WalletType::litecoin, D::outgoing, true, 2, pegOut, " (2/6) (Unmask)", "Sending  (2/6) (Unmask)", 6},
        {WalletType::litecoin, D::incoming, true, 0, pegIn, " (pending) (Mask)",
         "Receiving  (pending) (Mask)", 0},
        {WalletType::litecoin, D::incoming, true, 0, {}, " (pending)", "Receiving  (pending)", 0},
        {WalletType::litecoin, D::incoming, true, 7, fromPegOut, "", "Receiving...", 6},
        {WalletType::zcash,
         D::incoming,
         true,
         0,
         {{QStringLiteral("isAutoShield"), true}},
         "",
         "Autoshield...",
         0},
        {WalletType::zcash,
         D::incoming,
         false,
         5,
         {{QStringLiteral("isAutoShield"), true}},
         "",
         "Autoshield",
         0},
        {WalletType::zcash,
         D::incoming,
         false,
         5,
         {{QStringLiteral("isIronwoodMigration"), true}},
         "",
         "Migration",
         0},
    };
    for (const Case& c : cases) {
        open(c.type);
        const auto row = item("1", c.direction, c.pending, c.confirmations, c.info);
        EXPECT_EQ(row->formattedStatus(), QString::fromUtf8(c.status)) << c.title;
        EXPECT_EQ(row->formattedTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(row->neededConfirmations(), c.needed) << c.title;
    }
    EXPECT_EQ(item("1", D::incoming, false, 0)->key,
              QStringLiteral("zcash_transaction_history_item_tx13_key"));
}

TEST_F(TransactionListItemTest, EvmCallTitlesFollowTheLanguage) {
    open(WalletType::ethereum);
    const auto row = item("1", TransactionDirection::outgoing, false, 3);
    struct Case {
        const char* signature;
        const char* english;
        const char* russian;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"approval", "Token approval", "Разрешение токена"},
                                     {"contractInteraction", "Contract interaction", "Вызов контракта"},
                                     {"corvaneReward", "Corvane reward", "Награда Corvane"}}) {
        row->transaction->setEvmSignatureName(QString::fromLatin1(c.signature));
        set(settings->languageCode, QStringLiteral("ru-RU"));
        EXPECT_EQ(row->formattedTitle(), QString::fromUtf8(c.russian));
        set(settings->languageCode, QStringLiteral("de"));
        EXPECT_EQ(row->formattedTitle(), QString::fromUtf8(c.english));
    }
    EXPECT_TRUE(row->hasTokens());
}

TEST_F(TransactionListItemTest, TokenRowsArePricedByTheAssetTheyMoved) {
    struct Family {
        WalletType type;
        test::TokenFamilyScript* (*script)();
    };
    for (const Family& f :
         {Family{WalletType::ethereum, test::evmDouble}, Family{WalletType::solana, test::solanaDouble},
          Family{WalletType::tron, test::tronDouble}}) {
        open(f.type);
        test::TokenFamilyScript* script = f.script();
        ASSERT_NE(script, nullptr);
        const auto row = item("2", TransactionDirection::incoming, false, 1);
        // A lookup that fails (a token the wallet no longer holds) leaves the row without asset or price.
        script->assetOfTransaction = nullptr;
        EXPECT_EQ(row->assetOfTransaction(), nullptr);
        EXPECT_EQ(row->formattedFiatAmount(), QStringLiteral("USD \u2014"));
        const CryptoCurrency::Ptr usdt = CryptoCurrency::deserialize(currency_raw::usdt);
        script->assetOfTransaction = [usdt](WalletBase&, const TransactionInfo&) { return usdt; };
        EXPECT_EQ(row->assetOfTransaction(), usdt);
        EXPECT_EQ(row->formattedFiatAmount(), QStringLiteral("USD \u2014")); // no price for it yet: unknown
        reactive::runInAction([&] { fiat->prices.set(usdt, 1.5); });
        EXPECT_EQ(row->formattedFiatAmount(), QStringLiteral("USD 3.00"));
        // The coin's own price does not count for a token row.
        reactive::runInAction([&] { fiat->prices.set(wallet->currency(), 1000.0); });
        EXPECT_EQ(row->formattedFiatAmount(), QStringLiteral("USD 3.00"));
        script->assetOfTransaction = nullptr;
        reactive::runInAction([&] { fiat->prices.clear(); });
    }
}

TEST_F(TransactionListItemTest, AmountsHiddenTinyAndUnpriced) {
    open(WalletType::monero);
    const auto row = item("1", TransactionDirection::incoming, false, 12);
    EXPECT_EQ(row->formattedFiatAmount(), QStringLiteral("USD \u2014")); // no price: unknown, not zero
    EXPECT_EQ(row->formattedCryptoAmount(), QStringLiteral("1 XMR"));
    reactive::runInAction([&] { fiat->prices.set(wallet->currency(), 0.01); });
    EXPECT_EQ(row->formattedFiatAmount(), QStringLiteral("USD < 0.01"));
    reactive::runInAction([&] { fiat->prices.set(wallet->currency(), 0.0); });
    EXPECT_EQ(row->formattedFiatAmount(), QStringLiteral("USD \u2014")); // a zero price is none
    reactive::runInAction([&] { fiat->prices.set(wallet->currency(), 1234.5); });
    set(settings->languageCode, QStringLiteral("de"));
    EXPECT_EQ(row->formattedFiatAmount(), QStringLiteral("USD 1.234,50"));
    EXPECT_EQ(row->transaction->fiatAmount(), QStringLiteral("1.234,50"));

    set(settings->balanceDisplayMode, &BalanceDisplayMode::hiddenBalance());
    EXPECT_EQ(row->formattedCryptoAmount(), QStringLiteral("---"));
    EXPECT_EQ(row->formattedFiatAmount(), QStringLiteral("---"));

    // Bitcoin amounts follow the display unit and the language.
    set(settings->balanceDisplayMode, &BalanceDisplayMode::displayableBalance());
    open(WalletType::bitcoin);
    const auto btc = item("1234.5", TransactionDirection::outgoing, false, 1);
    EXPECT_EQ(btc->formattedCryptoAmount(), QStringLiteral("1.234,5 BTC"));
    set(settings->displayAmountsInSatoshi, &BitcoinAmountDisplayMode::sats());
    EXPECT_EQ(btc->formattedCryptoAmount(), QStringLiteral("123.450.000.000 sats"));
}

TEST_F(TransactionListItemTest, RowsOfTheSameTransactionStateAreEqual) {
    open(WalletType::bitcoin);
    const auto a = item("1", TransactionDirection::incoming, true, 0);
    auto copy = std::make_shared<TransactionInfo>(*a->transaction);
    const TransactionListItem b(copy, balances, appStore, QStringLiteral("another key"));
    EXPECT_TRUE(a->equals(b));
    copy->setConfirmations(1);
    EXPECT_FALSE(a->equals(b));
    Trade trade;
    EXPECT_FALSE(a->equals(TradeListItem(trade)));

    a->transaction->setIsReplaced(true);
    EXPECT_EQ(getTransactionType(*wallet, *a->transaction), QStringLiteral(" (replaced)"));
    copy->setEvmSignatureName(QStringLiteral("approval"));
    EXPECT_EQ(getTransactionType(*wallet, *copy), QString()); // chain 1 only
    // A sent transaction followed to its end says how it ended.
    copy->additionalInfo().insert(QStringLiteral("isDropped"), true);
    EXPECT_EQ(getTransactionType(*wallet, *copy), QStringLiteral(" (dropped)"));
    copy->additionalInfo().insert(QStringLiteral("isFailed"), true);
    EXPECT_EQ(getTransactionType(*wallet, *copy), QStringLiteral(" (failed)"));
}

} // namespace
} // namespace qv
