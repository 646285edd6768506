// The token list settings over stub wallets and the proxy doubles: order, search, the favourite kept in
// the wallet record, and reactions that end with the view model.
#include "assets/home_settings_view_model.h"

#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/erc20_token.h"
#include "core/wallet_info.h"
#include "proxy_doubles.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

std::shared_ptr<Erc20Token> erc20(const QString& symbol, const QString& name, const QString& contract,
                                  bool enabled) {
    Erc20Token::Args args;
    args.contractAddress = contract;
    args.decimal = 6;
    args.name = name;
    args.symbol = symbol;
    args.chainId = 1;
    args.enabled = enabled;
    args.tag = QStringLiteral("ETH");
    return std::make_shared<Erc20Token>(args);
}

QString contractNo(int n) {
    return QStringLiteral("0x%1").arg(n, 40, 10, QChar(u'0'));
}

class HomeSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool registered = [] {
            test::registerProxyDoubles({WalletType::ethereum, WalletType::solana, WalletType::tron});
            return true;
        }();
        (void)registered;
    }
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        initDb();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        m_previousScheduler = reactive::setDefaultScheduler(&clock);
        test::evmDouble()->walletTokens = [this](WalletBase& w) { return walletTokens[&w]; };
        test::evmDouble()->walletTokenReads = 0;
    }
    void TearDown() override {
        test::evmDouble()->walletTokens = nullptr;
        reactive::setDefaultScheduler(m_previousScheduler);
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    std::shared_ptr<test::StubWallet> open(const QString& name, WalletType type, bool current = true) {
        auto info = test::walletInfoFor(name, type);
        info->save();
        auto w = std::make_shared<test::StubWallet>(info, nullptr, type, std::nullopt);
        if (current)
            reactive::runInAction([&] { appStore->wallet.set(w); });
        return w;
    }
    // A token of the wallet, with a balance record unless it has none.
    std::shared_ptr<Erc20Token> hold(test::StubWallet& w, std::shared_ptr<Erc20Token> token,
                                     std::optional<const char*> amount) {
        Erc20Token::Changes row;
        row.walletName = w.walletInfo()->name;
        row.chainId = 1;
        auto stored = token->copyWith(row);
        stored->save();
        walletTokens[&w] << stored;
        if (amount)
            w.setBalance(stored, std::make_shared<Balance>(Money::parse(QString::fromLatin1(*amount), stored),
                                                           Money::zero(stored)));
        return stored;
    }
    std::shared_ptr<HomeSettingsViewModel> model() {
        balances =
            std::make_shared<BalanceViewModel>(appStore, std::make_shared<FiatConversionStore>(), settings);
        auto made = std::make_shared<HomeSettingsViewModel>(settings, balances, nullptr);
        QCoreApplication::processEvents();
        return made;
    }
    static QStringList titles(const HomeSettingsViewModel& vm) {
        QStringList out;
        for (const CryptoCurrency::Ptr& token : vm.tokens.values())
            out << token->title();
        return out;
    }

    QTemporaryDir m_dir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<BalanceViewModel> balances;
    reactive::ManualScheduler clock;
    std::map<const WalletBase*, QList<CryptoCurrency::Ptr>> walletTokens;

private:
    reactive::Scheduler* m_previousScheduler = nullptr;
};

// Enabled tokens in the dashboard's balance order (one without a balance record before all), then the
// disabled ones by name, capitals first; the order follows the chosen sort.
TEST_F(HomeSettingsTest, OrdersEnabledTokensByBalanceAndDisabledOnesByName) {
    auto w = open(QStringLiteral("w"), WalletType::ethereum);
    hold(*w, erc20(QStringLiteral("AAA"), QStringLiteral("Small"), contractNo(1), true), "5");
    hold(*w, erc20(QStringLiteral("BBB"), QStringLiteral("Large"), contractNo(2), true), "10");
    hold(*w, erc20(QStringLiteral("CCC"), QStringLiteral("Unlisted"), contractNo(3), true), std::nullopt);
    hold(*w, erc20(QStringLiteral("LOW"), QStringLiteral("beta"), contractNo(4), false), std::nullopt);
    hold(*w, erc20(QStringLiteral("CAP"), QStringLiteral("Zeta"), contractNo(5), false), std::nullopt);
    hold(*w, erc20(QStringLiteral("ALF"), QStringLiteral("Alpha"), contractNo(6), false), std::nullopt);
    reactive::runInAction([&] { settings->sortBalanceBy.set(SortBalanceBy::GrossBalance); });
    auto vm = model();
    EXPECT_EQ(titles(*vm), (QStringList{"CCC", "BBB", "AAA", "ALF", "CAP", "LOW"}));
    QStringList enabled;
    for (const CryptoCurrency::Ptr& c : vm->enabledTokens.get())
        enabled << c->title();
    EXPECT_EQ(enabled, (QStringList{"ETH", "CCC", "BBB", "AAA"}));

    vm->setSortBalanceBy(SortBalanceBy::Alphabetical);
    EXPECT_EQ(settings->sortBalanceBy.get(), SortBalanceBy::Alphabetical);
    EXPECT_EQ(titles(*vm), (QStringList{"CCC", "AAA", "BBB", "ALF", "CAP", "LOW"}));

    // A switch flips in place and the list is published again; the next rebuild moves the token.
    const CryptoCurrency::Ptr large = vm->tokens.values()[2];
    int published = 0;
    auto watch = reactive::autorun([&] {
        (void)vm->tokens.values();
        ++published;
    });
    published = 0;
    test::evmDouble()->walletTokenReads = 0;
    vm->changeTokenAvailability(large, false);
    EXPECT_FALSE(large->enabled());
    EXPECT_GE(published, 1);
    vm->changeSearchText(QString());
    EXPECT_EQ(titles(*vm), (QStringList{"CCC", "AAA", "ALF", "BBB", "CAP", "LOW"}));
}

TEST_F(HomeSettingsTest, SearchesTitlesAndNamesAndTakesAnAddressOnlyAsWritten) {
    auto w = open(QStringLiteral("w"), WalletType::ethereum);
    const QString mixed = QStringLiteral("0xAbCdEf0000000000000000000000000000000001");
    hold(*w, erc20(QStringLiteral("USDT"), QStringLiteral("Tether"), contractNo(1), true), "1");
    hold(*w, erc20(QStringLiteral("DAI"), QStringLiteral("Dai USD Stable"), contractNo(2), true), "1");
    hold(*w, erc20(QStringLiteral("XYZ"), QStringLiteral("Other"), mixed, true), "1");
    auto vm = model();
    struct Case {
        QString search;
        QStringList found;
    };
    const std::vector<Case> cases{
        {QString(), {"USDT", "DAI", "XYZ"}},
        {QStringLiteral("usd"), {"USDT", "DAI"}},
        {QStringLiteral("Tether"), {"USDT"}},
        {mixed, {"XYZ"}},
        {mixed.toLower(), {}},
        {contractNo(2).toUpper(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        vm->changeSearchText(c.search);
        QStringList found = titles(*vm);
        found.sort();
        QStringList wanted = c.found;
        wanted.sort();
        EXPECT_EQ(found, wanted);
    }
}

// The native currency as favourite stores no address; a token stores its own, and a page opened later
// shows it; an address that resolves to nothing shows the native currency.
TEST_F(HomeSettingsTest, KeepsTheFavouriteInTheWalletRecord) {
    auto w = open(QStringLiteral("fav"), WalletType::ethereum);
    auto token =
        hold(*w, erc20(QStringLiteral("FAV"), QStringLiteral("Favourite"), contractNo(7), true), "1");
    auto vm = model();
    EXPECT_EQ(vm->favoriteToken.get(), w->currency());

    test::runTask(vm->setFavoriteToken(token));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("fav"), WalletType::ethereum)->favoriteTokenAddress,
              contractNo(7));
    EXPECT_TRUE(test::waitUntil([&] { return vm->favoriteToken.get() != w->currency(); }));
    EXPECT_EQ(vm->favoriteToken.get()->title(), QStringLiteral("FAV"));
    vm.reset();
    auto reopened = model();
    EXPECT_TRUE(
        test::waitUntil([&] { return reopened->favoriteToken.get()->title() == QStringLiteral("FAV"); }));

    test::runTask(reopened->setFavoriteToken(w->currency()));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("fav"), WalletType::ethereum)->favoriteTokenAddress,
              std::nullopt);
    reopened.reset();
    auto native = model();
    QCoreApplication::processEvents();
    EXPECT_EQ(native->favoriteToken.get(), w->currency());

    // An address no token has any more.
    w->walletInfo()->favoriteTokenAddress = contractNo(99);
    w->walletInfo()->save();
    native.reset();
    auto gone = model();
    QCoreApplication::processEvents();
    EXPECT_EQ(gone->favoriteToken.get(), w->currency());

    gone->setShowCombinedBalance(false);
    EXPECT_FALSE(gone->showCombinedBalance.get());
    EXPECT_FALSE(WalletInfo::get(QStringLiteral("fav"), WalletType::ethereum)->showCombinedBalance);
}

// A wallet switch rebuilds at once, a change of the chain or of the token count 200 ms later; once the
// view model is gone neither runs.
TEST_F(HomeSettingsTest, ItsReactionsEndWithIt) {
    auto first = open(QStringLiteral("one"), WalletType::ethereum);
    hold(*first, erc20(QStringLiteral("ONE"), QStringLiteral("One"), contractNo(1), true), "1");
    auto vm = model();
    int& reads = test::evmDouble()->walletTokenReads;

    auto second = open(QStringLiteral("two"), WalletType::ethereum, false);
    hold(*second, erc20(QStringLiteral("TWO"), QStringLiteral("Two"), contractNo(2), true), std::nullopt);
    reactive::runInAction([&] { appStore->wallet.set(second); });
    ASSERT_EQ(balances->wallet.get(), second);
    EXPECT_EQ(titles(*vm), QStringList{"TWO"});

    hold(*second, erc20(QStringLiteral("NEW"), QStringLiteral("New"), contractNo(3), true), "2");
    clock.advance(std::chrono::milliseconds(199));
    EXPECT_EQ(titles(*vm), QStringList{"TWO"});
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(titles(*vm).size(), 2);

    reactive::runInAction([&] { test::evmChainScript()->selectedChainId.set(137); });
    const int beforeChain = reads;
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_GT(reads, beforeChain);

    vm.reset();
    const int afterGone = reads;
    reactive::runInAction([&] { balances->wallet.set(first); });
    hold(*first, erc20(QStringLiteral("MORE"), QStringLiteral("More"), contractNo(4), true), "3");
    reactive::runInAction([&] { test::evmChainScript()->selectedChainId.set(1); });
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(reads, afterGone);
    reactive::runInAction([&] { test::evmChainScript()->selectedChainId.set(std::nullopt); });
}

// A wallet without tokens lists none, looks nothing up and flags nothing.
TEST_F(HomeSettingsTest, AWalletWithoutTokensAnswersNothing) {
    auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    auto vm = model();
    EXPECT_TRUE(vm->tokens.values().empty());
    EXPECT_EQ(test::runTask(vm->getToken(contractNo(1))), nullptr);
    EXPECT_EQ(vm->getTokenAddressBasedOnWallet(*w->currency()), std::nullopt);
    EXPECT_EQ(test::runTask(vm->checkIfTokenIsVerifiedOnJupiter(contractNo(1))), std::nullopt);
    EXPECT_FALSE(vm->checkIfTokenIsAlreadyAdded(contractNo(1)));
    EXPECT_FALSE(vm->checkIfTokenIsWhitelisted(contractNo(1)));
    EXPECT_FALSE(vm->checkIfTokenSymbolMatchesDefaultToken(QStringLiteral("USDT")));
    EXPECT_FALSE(test::runTask(vm->checkIfERC20TokenContractAddressIsAPotentialScamAddress(contractNo(1))));
    EXPECT_FALSE(vm->isValidatingContractAddress.get());
}

} // namespace
} // namespace qv
