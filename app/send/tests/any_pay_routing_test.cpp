#include "send/pay_routing/any_pay_parser.h"
#include "send/pay_routing/any_pay_resolver.h"
#include "send/pay_routing/any_pay_router.h"

#include "core/erc20_token.h"
#include "core/qova_exception.h"
#include "core/tron_token.h"

#include "qstring_printer.h"
#include "run_task.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

namespace cr = currency_raw;
using test::runTask;

QString rep(const char* unit, int count) {
    return QString::fromLatin1(unit).repeated(count);
}

const QString evmAddress = QStringLiteral("0x") + rep("c3", 20);
const QString usdc = QStringLiteral("0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48");
const QString btcAddress = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
const QString silentPayment = QStringLiteral("sp1") + rep("q", 113);
const QString mweb = QStringLiteral("ltcmweb1q") + rep("q", 100);
const QString solAddress = QStringLiteral("7") + rep("x", 43);
const QString tronAddress = QStringLiteral("T") + rep("R", 33);

std::shared_ptr<Erc20Token> erc20(const QString& contract, int chainId, int decimals = 6) {
    Erc20Token::Args args;
    args.contractAddress = contract;
    args.decimal = decimals;
    args.name = QStringLiteral("USD Coin");
    args.symbol = QStringLiteral("USDC");
    args.chainId = chainId;
    return std::make_shared<Erc20Token>(args);
}

std::shared_ptr<TronToken> trc20(const QString& contract) {
    TronToken::Args args;
    args.contractAddress = contract;
    args.decimal = 6;
    args.name = QStringLiteral("Tether");
    args.symbol = QStringLiteral("USDT");
    return std::make_shared<TronToken>(args);
}

// The snapshot of a user with one wallet of each of a few types, the EVM registry's chains, and the
// given wallet open.
WalletSnapshot snapshotOf(WalletType current, std::optional<int> chainId = std::nullopt, bool evm = true,
                          bool solana = true, bool tron = true) {
    WalletSnapshot snapshot;
    snapshot.currentWalletType = current;
    snapshot.currentIsEvm = isEvmWalletType(current);
    snapshot.currentEvmChainId = chainId;
    for (const auto& [name, type] :
         std::initializer_list<std::pair<const char*, WalletType>>{{"Savings", WalletType::bitcoin},
                                                                   {"Cold", WalletType::bitcoin},
                                                                   {"Silver", WalletType::litecoin},
                                                                   {"Matic", WalletType::polygon}}) {
        snapshot.wallets.append(test::walletInfoFor(QString::fromLatin1(name), type));
    }
    if (evm) {
        snapshot.evmChainIdToWalletType = {{1, WalletType::ethereum}, {137, WalletType::polygon},
                                           {8453, WalletType::base},  {42161, WalletType::arbitrum},
                                           {56, WalletType::bsc},     {4663, WalletType::robinhood}};
    }
    snapshot.hasEvm = evm;
    snapshot.hasSolana = solana;
    snapshot.hasTron = tron;
    return snapshot;
}

QStringList namesOf(const QList<std::shared_ptr<WalletInfo>>& wallets) {
    QStringList names;
    for (const auto& info : wallets)
        names << info->name;
    return names;
}

// Tokens by lower-case contract and wallet type; the other-chain search answers `otherChain`.
class TableLookup : public TokenLookup {
public:
    std::map<std::pair<QString, WalletType>, CryptoCurrency::Ptr> tokens;
    std::optional<int> otherChain;
    bool fail = false;
    QList<QPair<QString, int>> searches;

    QCoro::Task<CryptoCurrency::Ptr> findTokenByAddress(QString address, WalletType type) override {
        if (fail)
            throw QovaException(QStringLiteral("token list unreadable"));
        const auto found = tokens.find({address.toLower(), type});
        co_return found == tokens.end() ? nullptr : found->second;
    }
    QCoro::Task<std::optional<int>> findEvmChainIdForContract(QString contract, int skipChainId) override {
        searches.append({contract, skipChainId});
        co_return otherChain;
    }
};

TEST(AnyPayParser, BindsRequestsToTheirEvmChain) {
    struct Case {
        QString text;
        ChainBinding binding;
    };
    const Case cases[] = {
        {QStringLiteral("ethereum:") + evmAddress + QStringLiteral("@137"), ExplicitEvmChain{137}},
        {QStringLiteral("ethereum:") + evmAddress + QStringLiteral("@10?value=1"), ExplicitEvmChain{10}},
        {QStringLiteral("ethereum:") + evmAddress, ChainlessEvm{}},
        {QStringLiteral("polygon:") + evmAddress, ExplicitEvmChain{137}},
        {QStringLiteral("base:") + evmAddress, ExplicitEvmChain{8453}},
        {QStringLiteral("bsc:") + evmAddress, ExplicitEvmChain{56}},
        {QStringLiteral("binance:") + evmAddress, ExplicitEvmChain{56}},
        {QStringLiteral("bitcoin:") + btcAddress, NoEvmBinding{}},
        {QStringLiteral("foocoin:abc"), NoEvmBinding{}},
        {evmAddress, NoEvmBinding{}},
    };
    for (const Case& c : cases) {
        const AnyPayRequest request = AnyPayParser::fromRaw(c.text);
        EXPECT_EQ(request.binding, c.binding) << c.text.toStdString();
        EXPECT_EQ(request.rawInput, c.text);
        EXPECT_EQ(request.paymentRequest, PaymentRequest::fromString(c.text));
    }
}

TEST(AnyPayParser, RebuildsTheTextOfAPaymentRequest) {
    PaymentRequest bare;
    bare.address = btcAddress;
    EXPECT_EQ(AnyPayParser::rawTextOf(bare), btcAddress);

    PaymentRequest withAmount = bare;
    withAmount.scheme = QStringLiteral("Bitcoin");
    withAmount.amount = QStringLiteral("0.25");
    EXPECT_EQ(AnyPayParser::rawTextOf(withAmount), QStringLiteral("bitcoin:") + btcAddress + "?amount=0.25");
    withAmount.amount.clear();
    EXPECT_EQ(AnyPayParser::rawTextOf(withAmount), QStringLiteral("bitcoin:") + btcAddress);

    const QString invoice = QStringLiteral("lnbc1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg9c3szv");
    const AnyPayRequest lightning = AnyPayParser::fromPaymentRequest(PaymentRequest::fromBolt11(invoice));
    EXPECT_EQ(lightning.rawInput, invoice);
    EXPECT_TRUE(lightning.isLightning());

    // A token request on Polygon, rebuilt as EIP-681 and recognised by its chain.
    PaymentRequest token;
    token.scheme = QStringLiteral("ethereum");
    token.address = evmAddress;
    token.contractAddress = usdc;
    token.rawAmount = QStringLiteral("2500000");
    token.chainId = 137;
    const AnyPayRequest rebuilt = AnyPayParser::fromPaymentRequest(token);
    EXPECT_EQ(rebuilt.rawInput, QStringLiteral("ethereum:") + usdc +
                                    QStringLiteral("@137/transfer?address=") + evmAddress +
                                    QStringLiteral("&uint256=2500000"));
    EXPECT_EQ(rebuilt.detection.currency->raw(), cr::maticpoly);
    EXPECT_EQ(rebuilt.binding, ChainBinding(ExplicitEvmChain{137}));
    EXPECT_TRUE(rebuilt.hasContract());
    EXPECT_EQ(rebuilt.paymentRequest, token);
    token.chainId.reset();
    EXPECT_TRUE(AnyPayParser::rawTextOf(token).startsWith(QStringLiteral("ethereum:") + usdc + "@1/"));
    token.contractAddress = QString();
    EXPECT_FALSE(AnyPayParser::fromPaymentRequest(token).hasContract());
}

TEST(AnyPayResolver, FindsTheRequestedTokenOnItsNetwork) {
    auto lookup = std::make_shared<TableLookup>();
    const auto usdtTron = trc20(QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"));
    const auto usdcPolygon = erc20(usdc, 137);
    const auto usdcBase = erc20(usdc, 8453);
    lookup->tokens[{usdtTron->contractAddress().toLower(), WalletType::tron}] = usdtTron;
    lookup->tokens[{usdc.toLower(), WalletType::polygon}] = usdcPolygon;
    const AnyPayResolver resolver(lookup);
    const auto resolve = [&](const QString& text, const WalletSnapshot& snapshot) {
        return runTask(resolver.resolve(AnyPayParser::fromRaw(text), snapshot));
    };

    EXPECT_TRUE(std::holds_alternative<NoTokenRequested>(
        resolve(QStringLiteral("tron:") + tronAddress + "?amount=5&token=", snapshotOf(WalletType::tron))));

    const auto tron = resolve(QStringLiteral("tron:") + tronAddress +
                                  "?amount=5&token=" + usdtTron->contractAddress().toLower(),
                              snapshotOf(WalletType::bitcoin));
    ASSERT_TRUE(std::holds_alternative<TokenResolved>(tron));
    EXPECT_EQ(std::get<TokenResolved>(tron).token, usdtTron);
    EXPECT_FALSE(std::get<TokenResolved>(tron).chainId);
    EXPECT_EQ(std::get<TokenResolved>(tron).tokenAmount, QStringLiteral("5"));

    const auto unknownTron =
        resolve(QStringLiteral("tron:") + tronAddress + "?token=TUnknown", snapshotOf(WalletType::tron));
    ASSERT_TRUE(std::holds_alternative<TokenUnknown>(unknownTron));
    EXPECT_EQ(std::get<TokenUnknown>(unknownTron).contractAddress, QStringLiteral("TUnknown"));

    const QString transfer =
        QStringLiteral("/transfer?address=") + evmAddress + QStringLiteral("&uint256=2500000");
    // Named chain.
    const auto polygon =
        resolve(QStringLiteral("ethereum:") + usdc + "@137" + transfer, snapshotOf(WalletType::bitcoin));
    ASSERT_TRUE(std::holds_alternative<TokenResolved>(polygon));
    EXPECT_EQ(std::get<TokenResolved>(polygon).chainId, 137);
    EXPECT_EQ(std::get<TokenResolved>(polygon).tokenAmount, QStringLiteral("2.5"));

    // No chain: the open wallet's chain first, then the first other chain that knows the contract.
    lookup->tokens[{usdc.toLower(), WalletType::base}] = usdcBase;
    lookup->otherChain = 137;
    const auto onOpenChain =
        resolve(QStringLiteral("ethereum:") + usdc + transfer, snapshotOf(WalletType::base, 8453));
    EXPECT_EQ(std::get<TokenResolved>(onOpenChain).token, usdcBase);
    EXPECT_EQ(std::get<TokenResolved>(onOpenChain).chainId, 8453);
    EXPECT_TRUE(lookup->searches.isEmpty());

    const auto elsewhere =
        resolve(QStringLiteral("ethereum:") + usdc + transfer, snapshotOf(WalletType::ethereum, 1));
    ASSERT_TRUE(std::holds_alternative<TokenResolved>(elsewhere));
    EXPECT_EQ(std::get<TokenResolved>(elsewhere).token, usdcPolygon);
    EXPECT_EQ(std::get<TokenResolved>(elsewhere).chainId, 137);
    ASSERT_EQ(lookup->searches.size(), 1);
    EXPECT_EQ(lookup->searches[0], qMakePair(usdc, 1));

    // A request that names its chain is not searched for elsewhere.
    const auto named =
        resolve(QStringLiteral("ethereum:") + usdc + "@1" + transfer, snapshotOf(WalletType::ethereum, 1));
    EXPECT_TRUE(std::holds_alternative<TokenUnknown>(named));
    EXPECT_EQ(lookup->searches.size(), 1);

    // Without the EVM proxy nothing maps and the search answers none.
    lookup->otherChain.reset();
    EXPECT_TRUE(
        std::holds_alternative<TokenUnknown>(resolve(QStringLiteral("ethereum:") + usdc + transfer,
                                                     snapshotOf(WalletType::bitcoin, std::nullopt, false))));

    lookup->fail = true;
    EXPECT_THROW(
        resolve(QStringLiteral("ethereum:") + usdc + "@137" + transfer, snapshotOf(WalletType::bitcoin)),
        QovaException);
}

// What a decision is, in one line, for the routing table.
QString describe(const AnyPayDecision& decision) {
    const auto currency = [](const CryptoCurrency::Ptr& c) { return c ? c->title() : QStringLiteral("-"); };
    return std::visit(
        [&](const auto& d) -> QString {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, AnyPayEmptyInput>)
                return QStringLiteral("empty");
            else if constexpr (std::is_same_v<D, AnyPayApplyToCurrentWallet>)
                return QStringLiteral("current token=%1 amount=%2 request=%3")
                    .arg(currency(d.token), d.tokenAmount.value_or("-"), currency(d.requestCurrency));
            else if constexpr (std::is_same_v<D, AnyPayEvmNetworkChoice>)
                return QStringLiteral("choose network");
            else if constexpr (std::is_same_v<D, AnyPayUnsupportedNetwork>)
                return QStringLiteral("unsupported network %1").arg(d.chainId);
            else if constexpr (std::is_same_v<D, AnyPayUnsupportedToken>)
                return QStringLiteral("unsupported token");
            else
                return QStringLiteral("cross %1 chain=%2 wallets=%3 token=%4 amount=%5 swap=%6")
                    .arg(walletTypeToDisplayName(d.walletType),
                         d.chainId ? QString::number(*d.chainId) : QStringLiteral("-"),
                         namesOf(d.compatibleWallets).join(QLatin1Char(',')), currency(d.token),
                         d.tokenAmount.value_or("-"),
                         d.canSwap ? QStringLiteral("yes") : QStringLiteral("no"));
        },
        decision);
}

TEST(AnyPayRouter, RoutesEachKindOfRequest) {
    const auto usdcPolygon = erc20(usdc, 137);
    const AnyPayResolution none = NoTokenRequested{};
    const AnyPayResolution onPolygon = TokenResolved{usdcPolygon, 137, QStringLiteral("2.5")};
    const AnyPayResolution unknown = TokenUnknown{usdc};
    const auto usdtTron = trc20(QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"));
    const AnyPayResolution tronToken = TokenResolved{usdtTron, std::nullopt, QStringLiteral("5")};
    const QString transfer =
        QStringLiteral("/transfer?address=") + evmAddress + QStringLiteral("&uint256=2500000");

    struct Case {
        const char* name;
        QString text;
        WalletSnapshot snapshot;
        AnyPayResolution resolution;
        QString expected;
    };
    const Case cases[] = {
        {"blank", QStringLiteral(" \t"), snapshotOf(WalletType::bitcoin), none, "empty"},
        {"nothing recognised", QStringLiteral("hello"), snapshotOf(WalletType::bitcoin), none,
         "current token=- amount=- request=-"},
        {"EVM address, Bitcoin open", evmAddress, snapshotOf(WalletType::bitcoin), none, "choose network"},
        {"EVM address, Ethereum open", evmAddress, snapshotOf(WalletType::ethereum, 1), none,
         "current token=- amount=- request=-"},
        {"EVM address without the EVM proxy", evmAddress,
         snapshotOf(WalletType::bitcoin, std::nullopt, false), none, "current token=- amount=- request=-"},
        {"chain 10", QStringLiteral("ethereum:") + evmAddress + "@10", snapshotOf(WalletType::ethereum, 1),
         none, "unsupported network 10"},
        {"chain 137 from chain 1", QStringLiteral("ethereum:") + evmAddress + "@137?value=1e18",
         snapshotOf(WalletType::ethereum, 1), none,
         "cross Polygon chain=137 wallets=Matic token=- amount=- swap=yes"},
        {"chain 137 on chain 137", QStringLiteral("ethereum:") + evmAddress + "@137?value=1e18",
         snapshotOf(WalletType::polygon, 137), none, "current token=- amount=- request=POL"},
        {"chainless from Polygon", QStringLiteral("ethereum:") + evmAddress,
         snapshotOf(WalletType::polygon, 137), none, "current token=- amount=- request=-"},
        {"chainless from Bitcoin", QStringLiteral("ethereum:") + evmAddress + "?value=2e18",
         snapshotOf(WalletType::bitcoin), none, "cross Ethereum chain=1 wallets= token=- amount=- swap=yes"},
        {"chainless token found on Polygon", QStringLiteral("ethereum:") + usdc + transfer,
         snapshotOf(WalletType::ethereum, 1), onPolygon,
         "cross Polygon chain=137 wallets=Matic token=USDC amount=2.5 swap=yes"},
        {"token on the open chain", QStringLiteral("ethereum:") + usdc + "@137" + transfer,
         snapshotOf(WalletType::polygon, 137), onPolygon, "current token=USDC amount=2.5 request=-"},
        {"unknown EVM token", QStringLiteral("ethereum:") + usdc + "@1" + transfer,
         snapshotOf(WalletType::ethereum, 1), unknown, "unsupported token"},
        {"bitcoin with amount", QStringLiteral("bitcoin:") + btcAddress + "?amount=0.1",
         snapshotOf(WalletType::bitcoin), none, "current token=- amount=- request=BTC"},
        {"bitcoin without amount", QStringLiteral("bitcoin:") + btcAddress, snapshotOf(WalletType::bitcoin),
         none, "current token=- amount=- request=-"},
        {"bare address has no scheme", btcAddress, snapshotOf(WalletType::bitcoin), none,
         "current token=- amount=- request=-"},
        {"Bitcoin from Litecoin", btcAddress, snapshotOf(WalletType::litecoin), none,
         "cross Bitcoin chain=- wallets=Savings,Cold token=- amount=- swap=yes"},
        {"silent payment from Litecoin", silentPayment, snapshotOf(WalletType::litecoin), none,
         "cross Bitcoin chain=- wallets=Savings,Cold token=- amount=- swap=no"},
        {"MWEB from Bitcoin", mweb, snapshotOf(WalletType::bitcoin), none,
         "cross Litecoin chain=- wallets=Silver token=- amount=- swap=no"},
        {"Solana without its proxy", solAddress, snapshotOf(WalletType::bitcoin, std::nullopt, true, false),
         none, "current token=- amount=- request=-"},
        {"Solana with its proxy", solAddress, snapshotOf(WalletType::bitcoin), none,
         "cross Solana chain=- wallets= token=- amount=- swap=yes"},
        {"Tron without its proxy", tronAddress,
         snapshotOf(WalletType::bitcoin, std::nullopt, true, true, false), none,
         "current token=- amount=- request=-"},
        {"Tron token on Tron",
         QStringLiteral("tron:") + tronAddress + "?token=" + usdtTron->contractAddress(),
         snapshotOf(WalletType::tron), tronToken, "current token=USDT amount=5 request=-"},
        {"unknown Tron token", QStringLiteral("tron:") + tronAddress + "?token=TUnknown",
         snapshotOf(WalletType::tron), TokenUnknown{QStringLiteral("TUnknown")}, "unsupported token"},
    };
    for (const Case& c : cases) {
        const AnyPayDecision decision =
            AnyPayRouter::route(AnyPayParser::fromRaw(c.text), c.snapshot, c.resolution);
        EXPECT_EQ(describe(decision), c.expected) << c.name;
    }

    // Blank input wins over a request that is not empty.
    AnyPayRequest blank = AnyPayParser::fromRaw(btcAddress);
    blank.rawInput = QStringLiteral("  ");
    EXPECT_TRUE(std::holds_alternative<AnyPayEmptyInput>(
        AnyPayRouter::route(blank, snapshotOf(WalletType::bitcoin), none)));
    const auto cross = std::get<AnyPayCrossChainPayment>(
        AnyPayRouter::route(AnyPayParser::fromRaw(solAddress), snapshotOf(WalletType::bitcoin), none));
    EXPECT_FALSE(cross.hasCompatibleWallet());
}

} // namespace
} // namespace qv
