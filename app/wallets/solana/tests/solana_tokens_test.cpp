// The wallet's SPL tokens: the built-in list, the scam rules, adding, deleting, the one-time checks, the
// balance refresh and discovery, against the local Solana node and the token-service fake.
#include "app_directory_scope.h"
#include "run_task.h"
#include "solana_svm_node.h"
#include "solana_test_parties.h"
#include "solana_web_apis/fake_solana_web_api.h"

#include "core/app_database.h"
#include "core/node_password.h"
#include "core/wallet_directories.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/solana/client/solana_endpoints.h"
#include "wallets/solana/tokens/default_spl_tokens.h"
#include "wallets/solana/tokens/solana_tokens.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace qv;
using qv::test::nodeAt;
using qv::test::Party;
using qv::test::runTask;
using qv::test::SolanaSvmNode;

const QString kUsdcMint = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");

std::shared_ptr<SPLToken> token(const QString& symbol, const QString& mintAddress, int decimals = 6,
                                bool enabled = true, const QString& name = QString(), bool scam = false,
                                std::optional<QString> walletName = std::nullopt) {
    SPLToken::Args args;
    args.decimal = decimals;
    args.mint = symbol.toLower();
    args.mintAddress = mintAddress;
    args.name = name.isEmpty() ? symbol : name;
    args.symbol = symbol;
    args.enabled = enabled;
    args.isPotentialScam = scam;
    args.walletName = std::move(walletName);
    return std::make_shared<SPLToken>(std::move(args));
}

TEST(DefaultSPLTokensTest, ListedEntriesAreTaggedDistinctTrustedAndPassTheRules) {
    const DefaultSPLTokens defaults;
    const auto tokens = defaults.initialSPLTokens();
    const QStringList unlisted = DefaultSPLTokens::unlistedStockSymbols();
    EXPECT_EQ(DefaultSPLTokens::stockNamesAndSymbols().size(), 64);
    EXPECT_EQ(tokens.size(), 13 + 64 - unlisted.size());
    QStringList enabled;
    for (const auto& t : tokens) {
        EXPECT_EQ(t->tag(), QStringLiteral("SOL")) << t->symbol().toStdString();
        EXPECT_FALSE(isTokenPropertiesSuspicious(*t)) << t->symbol().toStdString();
        if (t->enabled())
            enabled << t->symbol();
    }
    EXPECT_EQ(enabled, (QStringList{QStringLiteral("USDT"), QStringLiteral("USDC")}));
    EXPECT_EQ(defaults.symbolsUpper().size(), tokens.size());
    EXPECT_EQ(defaults.mintAddresses().size(), tokens.size());
    // Unlisted stocks must pass the rules too once their mints are known.
    for (const auto& [name, symbol] : DefaultSPLTokens::stockNamesAndSymbols()) {
        EXPECT_FALSE(hasSuspiciousSolanaTokenText(name)) << name.toStdString();
        EXPECT_FALSE(hasSuspiciousSolanaTokenText(symbol)) << symbol.toStdString();
        EXPECT_FALSE(defaults.symbolsUpper().contains(symbol.toUpper())) << symbol.toStdString();
    }

    // Own icons stay; without one the currency table's icon of the symbol, or none.
    EXPECT_EQ(tokens.at(2)->iconPath(), QStringLiteral("assets/images/bonk_icon.png"));
    for (const auto& t : tokens) {
        if (t->symbol() != QLatin1String("PYTH") && t->symbol() != QLatin1String("USDC"))
            continue;
        std::optional<QString> expected;
        for (const auto& currency : CryptoCurrency::all())
            if (!expected && currency->title().toUpper() == t->symbol().toUpper())
                expected = currency->iconPath();
        EXPECT_EQ(t->iconPath(), expected) << t->symbol().toStdString();
    }
    // The entry itself, not a copy; every holder builds its own.
    EXPECT_EQ(defaults.usdc(), defaults.usdc());
    EXPECT_EQ(defaults.usdc()->mintAddress(), kUsdcMint);
    EXPECT_NE(DefaultSPLTokens().usdc(), defaults.usdc());
}

TEST(SolanaScamRules, MarkLuresLookAlikesAndBorrowedSymbols) {
    const QString other = Party(3).address;
    struct Case {
        const char* what;
        std::shared_ptr<SPLToken> token;
        bool suspicious;
    };
    const Case cases[] = {
        {"a whole-word lure in the name",
         token(QStringLiteral("FREE"), other, 6, true, QStringLiteral("Claim now")), true},
        {"a word that only contains a lure",
         token(QStringLiteral("RWD"), other, 6, true, QStringLiteral("rewards")), false},
        {"a link", token(QStringLiteral("GIFT"), other, 6, true, QStringLiteral("visit x.xyz")), true},
        {"a gift sign",
         token(QStringLiteral("G"), other, 6, true, QString::fromUtf8("Free \xF0\x9F\x8E\x81")), true},
        {"SOL with a Cyrillic O", token(QString::fromUtf8("S\xD0\x9EL"), other), true},
        {"a built-in symbol on another mint", token(QStringLiteral("usdc"), other), true},
        {"the built-in USDC", token(QStringLiteral("USDC"), kUsdcMint), false},
        {"a major coin on another mint", token(QStringLiteral("ETH"), other), true},
        {"the built-in BTC",
         token(QStringLiteral("BTC"), QStringLiteral("9n4nbM75f5Ui33ZbPYXn59EwSgE8CGsHtAeTH5YFeJ9E")), false},
        {"BTC on another mint", token(QStringLiteral("BTC"), other), true},
        {"an ordinary token", token(QStringLiteral("ORCA"), other, 6, true, QStringLiteral("Orca")), false},
        {"a lure on a built-in mint",
         token(QStringLiteral("USDC"), kUsdcMint, 6, true, QStringLiteral("USDC airdrop")), true},
    };
    const auto sets = SolanaScamCheckSets::fromDefaults();
    for (const Case& c : cases) {
        EXPECT_EQ(isTokenPropertiesSuspicious(*c.token), c.suspicious) << c.what;
        EXPECT_EQ(isTokenPropertiesSuspicious(*c.token, sets), c.suspicious) << c.what;
    }
}

class SolanaTokensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        setNodePasswordKeyStore(std::make_shared<InMemoryNodePasswordKeyStore>());
        initDb();
        QDir().mkpath(pathForWalletDir(info->name, info->type));
        ASSERT_TRUE(client.connect(nodeAt(node.hostPort())));
        m_endpoints = SolanaEndpoints::current();
        SolanaEndpoints::replace({api.host(), api.key(), api.host()});
    }
    void TearDown() override {
        SolanaEndpoints::replace(m_endpoints);
        closeAppDatabase();
        setNodePasswordKeyStore(nullptr);
        test::leaveAppDirectory();
    }

    SolanaTokens::Hooks hooks() {
        SolanaTokens::Hooks h;
        h.readPreference = [this](const QString& key) -> std::optional<bool> {
            const auto found = preferences.find(key);
            return found == preferences.end() ? std::nullopt : std::optional<bool>(found->second);
        };
        h.writePreference = [this](const QString& key, bool value) { preferences[key] = value; };
        h.clearLastSyncedSignature = [this](const QString& source) { cleared << source; };
        h.save = [this]() -> QCoro::Task<void> {
            ++saves;
            co_return;
        };
        return h;
    }
    std::unique_ptr<SolanaTokens> tokens() {
        auto t =
            std::make_unique<SolanaTokens>([this] { return info->name; }, [this] { return wallet.address; },
                                           client, balance, history, hooks());
        t->load();
        return t;
    }
    BigInt held(const CryptoCurrency::Ptr& currency) {
        const auto entry = balance.get(currency);
        return entry ? (*entry)->available().amount() : BigInt(-1);
    }
    void record(const QString& id, const Money& amount) {
        history->addOne(std::make_shared<SolanaTransactionInfo>(
            id, amount, lamports(5000), TransactionDirection::incoming, QDateTime::currentDateTime(), false));
    }

    QTemporaryDir m_dir;
    SolanaSvmNode node;
    test::FakeSolanaWebApi api;
    SolanaEndpoints m_endpoints;
    SolanaWalletClient client{QStringList{}};
    Party wallet{21};
    std::shared_ptr<WalletInfo> info =
        WalletInfo::external(QStringLiteral("solana:t"), QStringLiteral("t"), WalletType::solana, false, 0,
                             QDateTime::currentDateTime(), QString(), QString(), false);
    std::shared_ptr<SolanaTransactionHistory> history =
        std::make_shared<SolanaTransactionHistory>(info, QStringLiteral("pw"), encryptionFileUtilsFor(false));
    WalletBase::BalanceMap balance;
    std::map<QString, bool> preferences;
    QStringList cleared;
    int saves = 0;
};

TEST_F(SolanaTokensTest, OpeningRewritesTheBuiltInRowsKeepingOnlyTheEnabledChoice) {
    const QString own = Party(30).address;
    token(QStringLiteral("MINE"), own, 6, true, QString(), false, info->name)->save();
    // A stored built-in row the user switched off, with a name changed behind the wallet's back.
    token(QStringLiteral("USDC"), kUsdcMint, 6, false, QStringLiteral("Renamed"), false, info->name)->save();

    auto t = tokens();
    t->addInitialTokens();
    const auto list = t->splTokenCurrencies();
    const auto builtIn = DefaultSPLTokens().initialSPLTokens();
    ASSERT_EQ(list.size(), builtIn.size() + 1);
    EXPECT_EQ(list.first()->mintAddress(), own);
    for (qsizetype i = 0; i < builtIn.size(); ++i)
        EXPECT_EQ(list.at(i + 1)->mintAddress(), builtIn.at(i)->mintAddress());

    const auto stored = SPLToken::getByMint(info->name, kUsdcMint);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), QStringLiteral("USD Coin"));
    EXPECT_FALSE(stored->enabled());
    EXPECT_EQ(SPLToken::getAllForWallet(info->name).size(), builtIn.size() + 1);
    EXPECT_EQ(t->splTokenBySymbol(QStringLiteral("USDT"))->mintAddress(), builtIn.first()->mintAddress());
    EXPECT_FALSE(t->splTokenBySymbol(QStringLiteral("usdt")));
}

TEST_F(SolanaTokensTest, AddingMarksSuspectsKeepsMarksAndReadsTheBalance) {
    node.fund(wallet.address, 1'000'000'000);
    const QString mint = node.createMint(6);
    node.mintTo(mint, wallet.address, QStringLiteral("1234"));
    auto t = tokens();

    runTask(t->addSPLToken(token(QStringLiteral("GOOD"), mint, 6, true, QStringLiteral("Good"), true)));
    const auto stored = SPLToken::getByMint(info->name, mint);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isPotentialScam()) << "a mark is never taken back";
    EXPECT_EQ(held(stored), BigInt(1234));

    const QString lure = node.createMint(6);
    runTask(t->addSPLToken(token(QStringLiteral("FREE"), lure, 6, true, QStringLiteral("claim here"))));
    EXPECT_TRUE(SPLToken::getByMint(info->name, lure)->isPotentialScam());
    EXPECT_EQ(held(SPLToken::getByMint(info->name, lure)), BigInt(0)) << "no account: zero";

    runTask(t->addSPLToken(token(QStringLiteral("GOOD"), mint, 6, false, QStringLiteral("Good"))));
    EXPECT_FALSE(balance.contains(stored));
    EXPECT_EQ(t->splTokenCurrencies().size(), 2);
}

TEST_F(SolanaTokensTest, TheStoredTokensAreCheckedOncePerWalletName) {
    const QString fake = Party(31).address;
    token(QStringLiteral("ETH"), fake, 6, true, QString(), false, info->name)->save();
    token(QStringLiteral("ORCA"), Party(32).address, 6, true, QString(), false, info->name)->save();
    tokens()->_checkForExistingScamTokens();
    EXPECT_TRUE(SPLToken::getByMint(info->name, fake)->isPotentialScam());
    EXPECT_FALSE(SPLToken::getByMint(info->name, Party(32).address)->isPotentialScam());
    EXPECT_TRUE(preferences.at(SolanaTokens::scamCheckKey(info->name)));

    const QString later = Party(33).address;
    token(QStringLiteral("BNB"), later, 6, true, QString(), false, info->name)->save();
    tokens()->_checkForExistingScamTokens();
    EXPECT_FALSE(SPLToken::getByMint(info->name, later)->isPotentialScam());
}

TEST_F(SolanaTokensTest, BalancesRunInGroupsAndATokenWithoutAccountsReadsZero) {
    node.fund(wallet.address, 2'000'000'000);
    QStringList mints;
    for (int i = 0; i < 12; ++i) {
        mints << node.createMint(6);
        node.mintTo(mints.last(), wallet.address, QString::number(100 + i));
        token(QStringLiteral("T%1").arg(i), mints.last(), 6, true, QString(), false, info->name)->save();
    }
    token(QStringLiteral("OFF"), node.createMint(6), 6, false, QString(), false, info->name)->save();
    auto t = tokens();
    // With each answer held back, a group's requests all arrive before any of its answers returns.
    node.setLatency(200);
    (void)node.requests();
    runTask(t->updateTokenBalance());
    node.setLatency(0);
    EXPECT_EQ(saves, 1);
    // Three groups of 5, 5 and 2: a group's account listings go out together, and the next group's only
    // once every read of the group has ended.
    QStringList order;
    for (const QJsonValue& r : node.requests()) {
        const QString method = r.toObject().value(QStringLiteral("method")).toString();
        if (method != QLatin1String("getBalance"))
            order << (method == QLatin1String("getTokenAccountsByOwner") ? QStringLiteral("L")
                                                                         : QStringLiteral("B"));
    }
    EXPECT_EQ(order.join(QString()), QStringLiteral("LLLLLBBBBBLLLLLBBBBBLLBB"));
    EXPECT_EQ(held(solCurrency()), BigInt(2'000'000'000));
    const auto list = t->splTokenCurrencies();
    for (const auto& tk : list)
        if (tk->enabled()) {
            EXPECT_EQ(held(tk), BigInt(100 + tk->symbol().mid(1).toInt())) << tk->symbol().toStdString();
        }
    EXPECT_EQ(balance.size(), 13u);

    // The first token's accounts are gone; the second one's read fails: zero, and the last value.
    const auto first = t->splTokenBySymbol(QStringLiteral("T0"));
    const auto second = t->splTokenBySymbol(QStringLiteral("T1"));
    (void)node.requests();
    node.answerWith(QStringLiteral("getTokenAccountsByOwner"), QJsonArray{});
    runTask(t->updateTokenBalance(QStringList{first->mintAddress()}));
    EXPECT_EQ(held(first), BigInt(0));
    node.fail(QStringLiteral("getTokenAccountsByOwner"), 1, -32005, QStringLiteral("busy"));
    runTask(t->updateTokenBalance(QStringList{second->mintAddress()}));
    EXPECT_EQ(held(second), BigInt(101));

    // A filter that matches nothing reads SOL only; an empty one reads every enabled token.
    (void)node.requests();
    runTask(t->updateTokenBalance(QStringList{Party(40).address}));
    const auto methods = [&] {
        QStringList out;
        for (const QJsonValue& r : node.requests())
            out << r.toObject().value(QStringLiteral("method")).toString();
        return out;
    };
    EXPECT_EQ(methods(), QStringList{QStringLiteral("getBalance")});
    runTask(t->updateTokenBalance(QStringList{}));
    EXPECT_EQ(methods().count(QStringLiteral("getTokenAccountsByOwner")), 12);
    EXPECT_EQ(saves, 5);
}

TEST_F(SolanaTokensTest, DeletingATokenCalledSolForgetsTheNativeHistoryToo) {
    const QString fakeSol = Party(34).address;
    const QString twin = Party(35).address;
    token(QStringLiteral("SOL"), fakeSol, 9, true, QString(), true, info->name)->save();
    token(QStringLiteral("SOL"), twin, 9, false, QString(), true, info->name)->save();
    auto t = tokens();
    record(QStringLiteral("native1"), lamports(5'000'000));
    record(QStringLiteral("usdc1"), Money::fromInt(7, CryptoCurrency::deserialize(currency_raw::usdcsol)));
    runTask(t->deleteSPLToken(t->splTokenBySymbol(QStringLiteral("SOL"))));

    EXPECT_FALSE(SPLToken::getByMint(info->name, fakeSol));
    EXPECT_TRUE(SPLToken::getByMint(info->name, twin));
    EXPECT_FALSE(history->transactions.contains(QStringLiteral("native1")));
    EXPECT_TRUE(history->transactions.contains(QStringLiteral("usdc1")));
    EXPECT_EQ(cleared, (QStringList{fakeSol, QStringLiteral("native"), twin}));
    EXPECT_EQ(saves, 1);
    // The records are gone from the file as well.
    SolanaTransactionHistory reread(info, QStringLiteral("pw"), encryptionFileUtilsFor(false));
    runTask(reread.init());
    EXPECT_EQ(reread.transactions.size(), 1u);
}

TEST_F(SolanaTokensTest, RowsOfUnknownTokensClearTheNativePositionOnlyOnce) {
    auto t = tokens();
    t->_reparseUnresolvedTokenTransactionsOnce();
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_TRUE(preferences.at(SolanaTokens::reparseKey(info->name)));

    preferences.clear();
    record(QStringLiteral("unknown"),
           Money::fromInt(5, SolanaWalletClient::currencyForRawAmount(nullptr, 2)));
    t->_reparseUnresolvedTokenTransactionsOnce();
    t->_reparseUnresolvedTokenTransactionsOnce();
    EXPECT_EQ(cleared, QStringList{QStringLiteral("native")});

    // The wallet's own tokens are what history parsing names them by.
    t->addInitialTokens();
    t->_seedTokenInfoCache();
    EXPECT_EQ(client.tokenInfoCache.value(kUsdcMint)->name(), QStringLiteral("USD Coin"));
}

TEST_F(SolanaTokensTest, DiscoveryOffersNewTokensAndRevivesOnlyHeldBuiltInOnes) {
    const QString known = node.createMint(4);
    const QString unknown = Party(36).address;
    const QString ownOff = Party(37).address;
    api.metadata[known] = QJsonObject{{QStringLiteral("symbol"), QStringLiteral("$KNW")},
                                      {QStringLiteral("name"), QStringLiteral("Known")},
                                      {QStringLiteral("decimals"), QStringLiteral("4")},
                                      {QStringLiteral("logo"), QStringLiteral("https://logo.test/k.png")}};
    const auto holding = [](const QString& mint, double amount) {
        return QJsonObject{{QStringLiteral("mint"), mint},
                           {QStringLiteral("amount"), QString::number(amount)}};
    };
    api.walletTokens[wallet.address] =
        QJsonArray{holding(kUsdcMint, 2), holding(ownOff, 3), holding(known, 1.5), holding(unknown, 9)};
    token(QStringLiteral("USDC"), kUsdcMint, 6, false, QStringLiteral("USD Coin"), false, info->name)->save();
    token(QStringLiteral("OWN"), ownOff, 6, false, QString(), false, info->name)->save();
    auto t = tokens();

    const auto result = runTask(t->discoverTokensFromMoralis());
    ASSERT_EQ(result.tokens.size(), 1);
    const auto& found = result.tokens.first();
    EXPECT_EQ(found.token->mintAddress(), known);
    EXPECT_EQ(found.token->symbol(), QStringLiteral("KNW"));
    EXPECT_EQ(found.token->mint(), QStringLiteral("$KNW"));
    EXPECT_EQ(found.token->decimal(), 4);
    EXPECT_TRUE(found.token->enabled());
    EXPECT_FALSE(found.token->isPotentialScam());
    EXPECT_EQ(found.token->tag(), QStringLiteral("SOL"));
    EXPECT_DOUBLE_EQ(found.amount, 1.5);
    EXPECT_TRUE(SPLToken::getByMint(info->name, kUsdcMint)->enabled());
    EXPECT_FALSE(SPLToken::getByMint(info->name, ownOff)->enabled());
    EXPECT_FALSE(SPLToken::getByMint(info->name, known)) << "discovery itself adds nothing";

    // Without a key nothing is asked and nothing found.
    SolanaEndpoints::replace({api.host(), QString(), api.host()});
    const auto before = api.requests.size();
    EXPECT_TRUE(runTask(t->discoverTokensFromMoralis()).tokens.isEmpty());
    EXPECT_EQ(api.requests.size(), before);
}

} // namespace
