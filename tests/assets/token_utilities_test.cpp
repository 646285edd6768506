// The token look-ups and lists over a real database: wallet records and built-in token rows written by the
// real lifecycle and the real EVM, Solana and Tron engines (every node a closed loopback port), the user's
// own tokens as those engines store them.

#include "assets/token_utilities.h"
#include "core/app_database.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"
#include "wallets/tron/proxy/tron_proxy_registration.h"

#include "installation_test.h"
#include "loopback_node.h"
#include "qstring_printer.h"
#include "run_task.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qv {
namespace {

using test::runTask;

constexpr WalletType kTypes[] = {WalletType::ethereum, WalletType::base, WalletType::solana,
                                 WalletType::tron};
// A contract the user added on Ethereum and on Base, and one on Base alone.
const QString kShared = QStringLiteral("0x5aFE00000000000000000000000000000000c0De");
const QString kBaseOnly = QStringLiteral("0xBA5E00000000000000000000000000000000BA5E");
const QString kMint = QStringLiteral("MiNtAbCdEfGhJkLmNpQrStUvWxYz123456789abcdef");

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Counts the statements the application database's connection runs.
class StatementCounter {
public:
    StatementCounter() {
        for (const QString& name : QSqlDatabase::connectionNames()) {
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.databaseName() == appDatabase().path())
                m_handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
        }
        if (m_handle)
            sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementCounter::onStatement, &m_count);
    }
    ~StatementCounter() {
        if (m_handle)
            sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
    }
    bool attached() const { return m_handle != nullptr; }
    int count() const { return m_count; }

private:
    static int onStatement(unsigned, void* count, void*, void*) {
        ++*static_cast<int*>(count);
        return 0;
    }
    sqlite3* m_handle = nullptr;
    int m_count = 0;
};

class TokenUtilitiesTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() {
        registerEvmProxy();
        registerSolanaProxy();
        registerTronProxy();
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        const quint16 port = closedPort();
        for (const WalletType type : kTypes)
            settings->saveCurrentNode(test::loopbackNode(port, type), type);
        for (const WalletType type : kTypes)
            ASSERT_NO_FATAL_FAILURE(create(type, enumName(type)));
    }
    void TearDown() override {
        for (const auto& wallet : m_wallets)
            runTask(wallet->close(true));
        InstallationTest::TearDown();
    }

    WalletServiceFactory services() override {
        return [](WalletType type) { return requireWalletServiceFor(type, {}); };
    }

    void create(WalletType type, const QString& name) {
        const auto vm = std::make_shared<WalletNewVM>(NewWalletArguments{type, std::nullopt, false}, appStore,
                                                      creationService(type), seedSettings());
        reactive::runInAction([&] { vm->name.set(name); });
        runTask(vm->create());
        ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        m_wallets.push_back(appStore->wallet.get());
    }

    // A user's token as the EVM engine stores it: lower-case contract, the chain's tag.
    static void addErc20(WalletType type, const QString& contract, const QString& symbol,
                         bool enabled = true) {
        Erc20Token::Args args;
        args.contractAddress = contract.toLower();
        args.decimal = 18;
        args.name = args.symbol = symbol;
        args.chainId = evm()->getChainIdByWalletType(type);
        args.tag = type == WalletType::base ? QStringLiteral("BASE") : QStringLiteral("ETH");
        args.walletName = enumName(type);
        args.enabled = enabled;
        Erc20Token(args).save();
    }
    static void addSpl(const QString& mint, const QString& symbol) {
        SPLToken::Args args;
        args.decimal = 6;
        args.mint = args.mintAddress = mint;
        args.name = args.symbol = symbol;
        args.walletName = enumName(WalletType::solana);
        SPLToken(args).save();
    }

    std::vector<std::shared_ptr<WalletBase>> m_wallets;
};

template <class List> int countWithAddress(const List& list, const QString& address) {
    int n = 0;
    for (const auto& currency : list) {
        const CryptoCurrency& c = *currency;
        if (const auto* e = dynamic_cast<const Erc20Token*>(&c);
            e && e->contractAddress().toLower() == address.toLower())
            ++n;
        if (const auto* s = dynamic_cast<const SPLToken*>(&c);
            s && s->mintAddress().toLower() == address.toLower())
            ++n;
    }
    return n;
}

TEST_F(TokenUtilitiesTest, FindsTokensOfANetworkByAddressInAnyCase) {
    addErc20(WalletType::ethereum, kShared, QStringLiteral("SAFE"));
    addErc20(WalletType::base, kShared, QStringLiteral("BSAFE"));
    addErc20(WalletType::ethereum, kBaseOnly, QStringLiteral("OFF"), false);
    addSpl(kMint, QStringLiteral("MNT"));
    const auto ethBuiltIn = evm()->getDefaultTokensByChainId(1).first();
    const auto tronUsdt = tron()->getDefaultTronTokens().first();

    struct Case {
        const char* what;
        QString address;
        WalletType type;
        std::optional<QString> symbol; // none: not found
        std::optional<int> chainId;
    };
    const Case cases[] = {
        {"the user's token, address upper-cased", kShared.toUpper().replace("0X", "0x"), WalletType::ethereum,
         QStringLiteral("SAFE"), 1},
        {"the same contract on Base is Base's", kShared.toLower(), WalletType::base, QStringLiteral("BSAFE"),
         8453},
        {"a disabled token", kBaseOnly, WalletType::ethereum, std::nullopt, std::nullopt},
        {"a built-in token, address lower-cased", ethBuiltIn->contractAddress().toLower(),
         WalletType::ethereum, ethBuiltIn->symbol(), 1},
        {"an SPL mint in other case", kMint.toLower(), WalletType::solana, QStringLiteral("MNT"),
         std::nullopt},
        {"a built-in TRC-20 token in other case", tronUsdt->contractAddress().toUpper(), WalletType::tron,
         tronUsdt->symbol(), std::nullopt},
        {"a type without tokens", kShared, WalletType::bitcoin, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CryptoCurrency::Ptr found = runTask(TokenUtilities::findTokenByAddress(c.address, c.type));
        ASSERT_EQ(found != nullptr, c.symbol.has_value());
        if (!found)
            continue;
        EXPECT_EQ(found->symbol(), *c.symbol);
        if (c.chainId) {
            EXPECT_EQ(std::dynamic_pointer_cast<const Erc20Token>(found)->chainId(), c.chainId);
        }
    }

    StatementCounter statements;
    ASSERT_TRUE(statements.attached());
    EXPECT_EQ(runTask(TokenUtilities::findTokenByAddress(QString(), WalletType::ethereum)), nullptr);
    EXPECT_EQ(statements.count(), 0) << "an empty address reads nothing";
    ASSERT_NE(runTask(TokenUtilities::findTokenByAddress(kShared, WalletType::ethereum)), nullptr);
    EXPECT_GT(statements.count(), 0);
}

TEST_F(TokenUtilitiesTest, TheSameContractOnTwoChainsIsTwoTokens) {
    addErc20(WalletType::ethereum, kShared, QStringLiteral("SAFE"));
    addErc20(WalletType::base, kShared, QStringLiteral("BSAFE"));

    const auto unique = runTask(TokenUtilities::loadAllUniqueEvmTokens());
    EXPECT_EQ(countWithAddress(unique, kShared), 2);
    EXPECT_EQ(countWithAddress(runTask(TokenUtilities::loadEvmTokensForSwap()), kShared), 2);
    EXPECT_EQ(
        countWithAddress(runTask(TokenUtilities::getAvailableTokensForNetwork(WalletType::base)), kShared),
        1);
    EXPECT_EQ(countWithAddress(runTask(TokenUtilities::getAvailableTokensForNetwork(WalletType::ethereum)),
                               kShared),
              1);
    // The engines' built-in rows are in too, each once although both wallets were stored with them.
    const auto ethBuiltIn = evm()->getDefaultTokensByChainId(1).first();
    EXPECT_EQ(countWithAddress(unique, ethBuiltIn->contractAddress()), 1);
}

TEST_F(TokenUtilitiesTest, NetworkListsHoldEachCurrencyOnce) {
    addSpl(kMint, QStringLiteral("MNT"));
    addSpl(kMint.toLower(), QStringLiteral("MNT2"));

    const auto sol = runTask(TokenUtilities::loadAllUniqueSolTokens());
    EXPECT_EQ(countWithAddress(sol, kMint), 1);
    const auto solana = runTask(TokenUtilities::getAvailableTokensForNetwork(WalletType::solana));
    EXPECT_EQ(countWithAddress(solana, kMint), 1);

    const QList<CryptoCurrency::Ptr> bitcoinList =
        runTask(TokenUtilities::getAvailableTokensForNetwork(WalletType::bitcoin));
    ASSERT_EQ(bitcoinList.size(), 1);
    EXPECT_EQ(bitcoinList.first(), walletTypeToCryptoCurrency(WalletType::bitcoin));

    // Ethereum: the native coin first, then no two elements of the same title and tag (the currency table's
    // USDT of the network is the built-in token already there).
    const auto ethereum = runTask(TokenUtilities::getAvailableTokensForNetwork(WalletType::ethereum));
    ASSERT_FALSE(ethereum.isEmpty());
    EXPECT_EQ(ethereum.first(), walletTypeToCryptoCurrency(WalletType::ethereum));
    QSet<QString> keys;
    for (const CryptoCurrency::Ptr& c : ethereum) {
        const QString key = c->title().toUpper() + u'|' + c->tag().value_or(QStringLiteral("-")).toUpper();
        EXPECT_FALSE(keys.contains(key)) << c->title().toStdString();
        keys.insert(key);
    }
}

TEST_F(TokenUtilitiesTest, FindsTheFirstOtherChainThatKnowsAContract) {
    addErc20(WalletType::ethereum, kShared, QStringLiteral("SAFE"));
    addErc20(WalletType::base, kShared, QStringLiteral("BSAFE"));
    addErc20(WalletType::base, kBaseOnly, QStringLiteral("BO"));
    struct Case {
        QString contract;
        int skip;
        std::optional<int> chain;
    };
    const Case cases[] = {{kShared, 0, 1},      {kShared.toUpper().replace("0X", "0x"), 1, 8453},
                          {kShared, 8453, 1},   {kBaseOnly, 8453, std::nullopt},
                          {kBaseOnly, 1, 8453}, {QString(), 0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contract.toStdString() + " skipping " + std::to_string(c.skip));
        EXPECT_EQ(runTask(TokenUtilities::findEvmChainIdForContract(c.contract, c.skip)), c.chain);
    }
}

TEST_F(TokenUtilitiesTest, ChainIdsOfCurrencies) {
    CryptoCurrency::Fields op;
    op.title = QStringLiteral("op");
    const auto optimism = std::make_shared<CryptoCurrency>(op);
    const auto pol = walletTypeToCryptoCurrency(WalletType::polygon);
    ASSERT_EQ(pol->title(), QStringLiteral("POL"));
    ASSERT_EQ(pol->tag(), QStringLiteral("POL"));
    struct Case {
        const char* what;
        CryptoCurrency::Ptr currency;
        int chainId;
        bool native;
    };
    const Case cases[] = {
        {"titled op", optimism, 10, false},
        {"a TRC-20 token", tron()->getDefaultTronTokens().first(), 1, false},
        {"Base's native coin", walletTypeToCryptoCurrency(WalletType::base), 8453, true},
        {"Polygon's native coin, through its tag", pol, 137, false},
        {"BNB", walletTypeToCryptoCurrency(WalletType::bsc), 56, true},
        {"Bitcoin", walletTypeToCryptoCurrency(WalletType::bitcoin), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TokenUtilities::getChainId(*c.currency), c.chainId);
        EXPECT_EQ(TokenUtilities::isNativeToken(*c.currency), c.native);
    }
}

// The currency table's entry of a title on a network.
CryptoCurrency::Ptr tableEntry(const char* title, const char* tag) {
    for (const CryptoCurrency::Ptr& entry : CryptoCurrency::all())
        if (entry->title() == QLatin1String(title) && entry->tag() == QLatin1String(tag))
            return entry;
    return nullptr;
}

TEST_F(TokenUtilitiesTest, FindsTheBuiltInTokenOfACurrency) {
    const auto ethUsdt = tableEntry("USDT", "ETH");
    const auto tronUsdt = tableEntry("USDT", "TRX");
    const auto solUsdc = tableEntry("USDC", "SOL");
    ASSERT_TRUE(ethUsdt && tronUsdt && solUsdc);
    const auto bitcoin = walletTypeToCryptoCurrency(WalletType::bitcoin);

    const auto erc20 = TokenUtilities::findErc20TokenForSwap(ethUsdt);
    ASSERT_NE(erc20, nullptr);
    EXPECT_EQ(erc20->contractAddress().toLower(),
              QStringLiteral("0xdac17f958d2ee523a2206206994597c13d831ec7"));
    EXPECT_EQ(TokenUtilities::findErc20TokenForSwap(erc20), erc20) << "a token is its own";
    EXPECT_EQ(TokenUtilities::findErc20TokenForSwap(bitcoin), nullptr);

    const auto tronTether = tron()->getDefaultTronTokens().first();
    EXPECT_EQ(TokenUtilities::findTronTokenContract(*tronUsdt), tronTether->contractAddress());
    EXPECT_EQ(TokenUtilities::findTronTokenContract(*tronTether), tronTether->contractAddress());
    EXPECT_EQ(TokenUtilities::findTronTokenContract(*ethUsdt), std::nullopt) << "another network's USDT";
    const auto mint = TokenUtilities::findSolanaTokenMint(*solUsdc);
    ASSERT_TRUE(mint.has_value());
    EXPECT_EQ(runTask(TokenUtilities::findTokenByAddress(*mint, WalletType::solana))->title(),
              QStringLiteral("USDC"));
    EXPECT_EQ(TokenUtilities::findSolanaTokenMint(*bitcoin), std::nullopt);

    // Among a wallet's balances, the first token of the currency's title and tag.
    WalletBase& ethereumWallet = *m_wallets.front();
    addErc20(WalletType::ethereum, kShared, QStringLiteral("SAFE"));
    const auto own = runTask(TokenUtilities::findTokenByAddress(kShared, WalletType::ethereum));
    const auto tether = std::dynamic_pointer_cast<const Erc20Token>(
        runTask(TokenUtilities::findTokenByAddress(erc20->contractAddress(), WalletType::ethereum)));
    ASSERT_TRUE(own && tether);
    reactive::runInAction([&] {
        for (const CryptoCurrency::Ptr& token : {own, CryptoCurrency::Ptr(tether)})
            ethereumWallet.balance.set(token,
                                       std::make_shared<Balance>(Money::zero(token), Money::zero(token)));
    });
    EXPECT_EQ(TokenUtilities::findErc20Token(ethUsdt, ethereumWallet), tether);
    EXPECT_EQ(TokenUtilities::findErc20Token(bitcoin, ethereumWallet), nullptr);
}

} // namespace
} // namespace qv
