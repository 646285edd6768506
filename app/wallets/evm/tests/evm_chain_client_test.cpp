#include "core/erc20_token.h"
#include "core_services/qova_tor_instance.h"
#include "evm_fixtures.h"
#include "ganache_node.h"
#include "http/fake_http_server.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "run_task.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "wallets/evm/clients/ethereum_client.h"
#include "wallets/evm/contract/erc20.h"
#include "wallets/evm/evm_chain_client_factory.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_chain_registry.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/utils/evm_address.h"

#include <QFile>

#include <gtest/gtest.h>

#include <typeinfo>

using namespace qv;
using namespace qv::evmchain;
using qv::test::fixtureTokenCode;
using qv::test::GanacheNode;
using qv::test::runTask;

namespace {

const QString kKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");
const QString kUsdcOnEthereum = QStringLiteral("0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48");
const BigInt kFunds("100000000000000000000"); // 100 coins

std::shared_ptr<EvmKeySigner> signer() {
    return std::make_shared<EvmKeySigner>(qvcommon::fromHex(kKey.toStdString()));
}

QString senderAddress() {
    return QString::fromStdString(toLowerAddress(signer()->address()));
}

GanacheNode::Options chainOptions(int chainId) {
    GanacheNode::Options options;
    options.chainId = chainId;
    options.accounts = {{kKey, QString::fromStdString(kFunds.str())}};
    return options;
}

Node nodeAt(const GanacheNode& ganache, WalletType type = WalletType::ethereum) {
    Node::Params params;
    params.uri = ganache.hostPort();
    params.type = type;
    params.useSSL = false;
    return Node(params);
}

BigInt quantity(const QJsonValue& value) {
    return parseQuantity(value);
}

BigInt balanceOn(GanacheNode& ganache, const QString& address) {
    return quantity(ganache.rpc(QStringLiteral("eth_getBalance"), {address, QStringLiteral("latest")}));
}

Money native(int chainId, const BigInt& wei) {
    return Money(wei, EvmChainRegistry::instance().getChainConfig(chainId)->nativeCurrency);
}

} // namespace

TEST(EvmChainRegistry, HoldsTheSixChainsInTheirOrder) {
    auto& registry = EvmChainRegistry::instance();
    struct Row {
        int chainId;
        WalletType type;
        const char* tag;
        const char* displayName;
        const char* shortName;
        int currencyRaw;
        const char* typeName;
    };
    const std::vector<Row> rows = {
        {1, WalletType::ethereum, "ETH", "Ethereum", "eth", 8, "EthereumClient"},
        {137, WalletType::polygon, "POL", "Polygon", "polygon", 50, "PolygonClient"},
        {8453, WalletType::base, "BASE", "Base", "base", 104, "BaseClient"},
        {42161, WalletType::arbitrum, "ARB", "Arbitrum", "arbitrum", 106, "ArbitrumClient"},
        {56, WalletType::bsc, "BSC", "BNB Smart Chain", "bsc", 3, "BSCClient"},
        {4663, WalletType::robinhood, "ROB", "Robinhood Chain", "robinhood", 111, "RobinhoodClient"},
    };
    const auto all = registry.getAllChains();
    ASSERT_EQ(all.size(), 6);
    const std::vector<int> rpcCounts = {6, 4, 4, 3, 6, 1};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.displayName);
        const ChainConfig* config = registry.getChainConfig(r.chainId);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(all[static_cast<qsizetype>(i)], config);
        EXPECT_EQ(registry.getRegisteredWalletTypes()[static_cast<qsizetype>(i)], r.type);
        EXPECT_EQ(config->displayName, QString::fromUtf8(r.displayName));
        EXPECT_EQ(config->shortName, QString::fromUtf8(r.shortName));
        EXPECT_EQ(config->caip2Id, QStringLiteral("eip155:%1").arg(r.chainId));
        EXPECT_EQ(config->nativeCurrency->raw(), r.currencyRaw);
        EXPECT_EQ(config->nativeCurrency->decimals(), 18);
        EXPECT_EQ(config->feeModel.nativeTransferGasLimit, 21000);
        EXPECT_EQ(config->defaultRpcUrls.size(), rpcCounts[i]);
        EXPECT_EQ(config->explorerUrls.size(), 1);
        EXPECT_EQ(config->capabilities.supportsEnsNames, r.chainId == 1);
        EXPECT_EQ(registry.getChainConfigByWalletType(r.type), config);
        EXPECT_EQ(registry.getChainConfigByTag(QString::fromUtf8(r.tag).toLower()), config);
        EXPECT_EQ(registry.getWalletTypeByChainId(r.chainId), r.type);
        auto client = EVMChainClientFactory::createClient(r.chainId);
        EXPECT_EQ(client->chainId(), r.chainId);
        EXPECT_NE(std::string(typeid(*client).name()).find(r.typeName), std::string::npos);
        EXPECT_EQ(client->getWeb3Client(), nullptr);
    }
    EXPECT_EQ(registry.getChainConfigByTag(QStringLiteral("BNB")), nullptr);
    EXPECT_EQ(registry.getChainConfig(10), nullptr);
    EXPECT_EQ(registry.getChainConfigByWalletType(WalletType::bitcoin), nullptr);
    EXPECT_EQ(registry.getWalletTypeByChainId(10), std::nullopt);
    registry.initialize();
    EXPECT_EQ(registry.getAllChains(), all);
    try {
        EVMChainClientFactory::createClient(10);
        ADD_FAILURE() << "a client for chain 10";
    } catch (const BadChainIdException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chain config not found for chainId: 10"));
    }
}

// Provider nodes need their account key in the path; without one no connection is made.
TEST(EvmChainClient, RefusesProviderNodesWithoutTheirKey) {
    EvmEndpoints endpoints = EvmEndpoints::current();
    endpoints.nowNodesDomain = QStringLiteral("nownodes.io");
    endpoints.alchemyDomain = QStringLiteral(".g.alchemy.com");
    EvmEndpoints::replace(endpoints);
    struct Case {
        const char* host;
        const char* path;
        bool connects;
    };
    const std::vector<Case> cases = {
        {"eth.nownodes.io", "", false},
        {"eth.nownodes.io", "/key", true},
        {"eth-mainnet.g.alchemy.com", "", false},
        {"eth-mainnet.g.alchemy.com", "/v2", false},
        {"eth-mainnet.g.alchemy.com", "/v2/", false},
        {"eth-mainnet.g.alchemy.com", "/v2/key", true},
        {"127.0.0.1:8545", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + c.path);
        Node::Params params;
        params.uri = QString::fromUtf8(c.host);
        params.path = QString::fromUtf8(c.path);
        params.type = WalletType::ethereum;
        EthereumClient client;
        EXPECT_EQ(client.connect(Node(params)), c.connects);
        EXPECT_EQ(client.getWeb3Client() != nullptr, c.connects);
    }
}

namespace {

// A node that answers with scripted bodies and keeps what it was asked.
class ScriptedNode : public qv::test::FakeHttpServer {
public:
    std::vector<QByteArray> answers;
    std::vector<qv::test::FakeHttpRequest> requests;

protected:
    void handle(const qv::test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        requests.push_back(request);
        const QByteArray body =
            requests.size() <= answers.size() ? answers[requests.size() - 1] : QByteArray();
        respond(200, "application/json", body);
    }
};

} // namespace

TEST(EvmChainClient, SpeaksJsonRpcAndRefusesHostileAnswers) {
    ScriptedNode fake;
    auto rpcAnswer = [](const QByteArray& result) {
        return QByteArray(R"({"jsonrpc":"2.0","id":1,"result":)") + result + "}";
    };
    fake.answers = {rpcAnswer(R"("0x10")"),
                    rpcAnswer(R"("0x3b9aca00")"),
                    R"({"jsonrpc":"2.0","id":3,"error":{"code":-32000,"message":"nonce too low"}})",
                    rpcAnswer(QByteArray("\"0x1") + QByteArray(64, '0') + "\""),
                    rpcAnswer("12"),
                    "not json",
                    R"([1,2])",
                    R"({"jsonrpc":"2.0","id":7})",
                    rpcAnswer(R"("0x5")")};
    Node::Params params;
    params.uri = QStringLiteral("127.0.0.1:%1").arg(fake.port());
    params.type = WalletType::ethereum;
    EthereumClient client;
    ASSERT_TRUE(client.connect(Node(params)));

    EXPECT_EQ(runTask(client.getBalance(kRecipient)), 16);
    EXPECT_EQ(runTask(client.getGasUnitPrice()), 1000000000);
    try {
        runTask(client.getBalance(kRecipient));
        ADD_FAILURE() << "an error answer read as a balance";
    } catch (const EvmRpcError& e) {
        EXPECT_EQ(e.code(), -32000);
        EXPECT_EQ(e.message(), QStringLiteral("nonce too low"));
    }
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(runTask(client.getBalance(kRecipient)), EvmAnswerException); // > 256 bits, number, ...
    }
    ASSERT_EQ(fake.requests.size(), 8u);
    for (std::size_t i = 0; i < fake.requests.size(); ++i) {
        const auto& request = fake.requests[i];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        EXPECT_EQ(body[QStringLiteral("jsonrpc")].toString(), QStringLiteral("2.0"));
        EXPECT_EQ(body[QStringLiteral("id")].toInteger(), static_cast<qint64>(i + 1));
    }
    const QJsonObject first = QJsonDocument::fromJson(fake.requests[0].body).object();
    EXPECT_EQ(first[QStringLiteral("method")].toString(), QStringLiteral("eth_getBalance"));
    EXPECT_EQ(first[QStringLiteral("params")].toArray(), (QJsonArray{kRecipient, QStringLiteral("latest")}));

    // A new connection counts its ids from 1 again.
    client.stop();
    EXPECT_EQ(client.getWeb3Client(), nullptr);
    EXPECT_THROW(runTask(client.getBalance(kRecipient)), NotConnectedException);
    EXPECT_EQ(runTask(client.getEstimatedGasUnitsForTransaction(kRecipient, kRecipient, 1)), 0);
    EXPECT_EQ(runTask(client.getGasBaseFee()), std::nullopt);
    ASSERT_TRUE(client.connect(Node(params)));
    EXPECT_EQ(runTask(client.getBalance(kRecipient)), 5);
    EXPECT_EQ(QJsonDocument::fromJson(fake.requests.back().body).object()[QStringLiteral("id")].toInteger(),
              1);
}

TEST(EvmChainClient, ReadsQuantitiesOfAtMost256Bits) {
    struct Case {
        QJsonValue value;
        std::optional<BigInt> expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("0x0"), BigInt(0)},
        {QStringLiteral("0xFf"), BigInt(255)},
        {QStringLiteral("0x") + QString(64, u'f'), (BigInt(1) << 256) - 1},
        {QStringLiteral("0x1") + QString(64, u'0'), std::nullopt},
        {QStringLiteral("0x"), std::nullopt},
        {QStringLiteral("ff"), std::nullopt},
        {QStringLiteral("0x12g"), std::nullopt},
        {QStringLiteral("0x-1"), std::nullopt},
        {QJsonValue(12), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        if (c.expected)
            EXPECT_EQ(parseQuantity(c.value), *c.expected);
        else
            EXPECT_THROW(parseQuantity(c.value), EvmAnswerException);
    }
    EXPECT_EQ(toQuantity(0), QStringLiteral("0x0"));
    EXPECT_EQ(toQuantity(BigInt(1) << 70), QStringLiteral("0x400000000000000000"));
}

// Each chain signs its own form, and a real node mines it: type 2 on Ethereum, EIP-155 elsewhere.
TEST(EvmChainClient, NativeTransfersAreMinedOnEveryChain) {
    const BigInt amount("10000000000000000"); // 0.01
    for (const ChainConfig* config : EvmChainRegistry::instance().getAllChains()) {
        SCOPED_TRACE(config->displayName.toStdString());
        GanacheNode ganache(chainOptions(config->chainId));
        auto client = EVMChainClientFactory::createClient(config->chainId);
        ASSERT_TRUE(client->connect(nodeAt(ganache)));
        EXPECT_EQ(runTask(client->getBalance(senderAddress())), kFunds);

        const BigInt gasPrice = runTask(client->getGasUnitPrice());
        const std::optional<BigInt> baseFee = runTask(client->getGasBaseFee());
        ASSERT_TRUE(baseFee);
        const BigInt maxFee = *baseFee * 2 + 2000000000;
        EXPECT_EQ(runTask(client->getEstimatedGasUnitsForTransaction(senderAddress(), kRecipient, amount)),
                  21000);
        auto pending = runTask(client->signTransaction(
            native(config->chainId, amount), std::nullopt, config->nativeCurrency, std::nullopt, 21000,
            native(config->chainId, gasPrice * 21000), gasPrice, maxFee,
            &EVMChainTransactionPriority::medium(), signer(), kRecipient, false));
        const std::uint8_t first = pending->signedBytes().at(0);
        if (config->chainId == 1)
            EXPECT_EQ(first, 0x02);
        else
            EXPECT_GE(first, 0xc0);
        EXPECT_EQ(pending->hex().left(4), QStringLiteral("0x%1").arg(first, 2, 16, QLatin1Char('0')));

        runTask(pending->commit());
        const QJsonObject receipt = ganache.receipt(pending->id());
        ASSERT_FALSE(receipt.isEmpty());
        EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
        EXPECT_EQ(receipt[QStringLiteral("transactionHash")].toString(), pending->id());
        EXPECT_EQ(receipt[QStringLiteral("type")].toString(),
                  config->chainId == 1 ? QStringLiteral("0x2") : QStringLiteral("0x0"));
        const BigInt spent = quantity(receipt[QStringLiteral("gasUsed")]) *
                             quantity(receipt[QStringLiteral("effectiveGasPrice")]);
        EXPECT_EQ(balanceOn(ganache, senderAddress()), kFunds - amount - spent);
        EXPECT_EQ(balanceOn(ganache, kRecipient), amount);
        // The tip of the medium priority: 2 gwei.
        if (config->chainId == 1) {
            const QJsonObject tx =
                ganache.rpc(QStringLiteral("eth_getTransactionByHash"), {pending->id()}).toObject();
            EXPECT_EQ(quantity(tx[QStringLiteral("maxPriorityFeePerGas")]), 2000000000);
            EXPECT_EQ(quantity(tx[QStringLiteral("maxFeePerGas")]), maxFee);
        }
    }
}

// A client of one chain signs nothing for a node of another: the node's chain ID is asked first, and
// the refusal names both.
TEST(EvmChainClient, NothingIsSignedForANodeOfAnotherChain) {
    GanacheNode ganache(chainOptions(1));
    auto bsc = EVMChainClientFactory::createClient(56);
    ASSERT_TRUE(bsc->connect(nodeAt(ganache)));
    const BigInt gasPrice = runTask(bsc->getGasUnitPrice());
    try {
        runTask(bsc->signTransaction(native(56, 1), std::nullopt, native(56, 1).currency(), std::nullopt,
                                     21000, native(56, 0), gasPrice, gasPrice, nullptr, signer(), kRecipient,
                                     false));
        ADD_FAILURE() << "a transaction of chain 56 was signed for a node of chain 1";
    } catch (const EvmWrongChainException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("This node is on chain ID 1, but the wallet is on chain ID 56 "
                                              "(BNB Smart Chain). Choose a node of BNB Smart Chain."));
    }
    EXPECT_FALSE(bsc->isChainIdVerified());
    EXPECT_EQ(balanceOn(ganache, kRecipient), 0);
    EXPECT_EQ(quantity(ganache.rpc(QStringLiteral("eth_getTransactionCount"),
                                   {senderAddress(), QStringLiteral("latest")})),
              0);
}

// A chain without a base fee and a zero gas price, as some legacy chains run.
TEST(EvmChainClient, ChainWithoutBaseFeeAndZeroGasPrice) {
    auto options = chainOptions(56);
    options.hardfork = QStringLiteral("berlin");
    options.zeroGasPrice = true;
    GanacheNode ganache(options);
    auto client = EVMChainClientFactory::createClient(56);
    ASSERT_TRUE(client->connect(nodeAt(ganache, WalletType::bsc)));
    EXPECT_EQ(runTask(client->getGasUnitPrice()), 0);
    EXPECT_EQ(runTask(client->getGasBaseFee()), std::nullopt);
    auto pending =
        runTask(client->signTransaction(native(56, 7), std::nullopt, native(56, 7).currency(), std::nullopt,
                                        21000, native(56, 0), 0, 0, nullptr, signer(), kRecipient, false));
    runTask(pending->commit());
    EXPECT_EQ(balanceOn(ganache, kRecipient), 7);
    EXPECT_EQ(balanceOn(ganache, senderAddress()), kFunds - 7);
}

TEST(EvmChainClient, TokenTransfersApprovalsAndCallDataOnANode) {
    GanacheNode ganache(chainOptions(1));
    ganache.rpc(QStringLiteral("evm_setAccountCode"), {kUsdcOnEthereum, fixtureTokenCode()});
    EthereumClient client;
    ASSERT_TRUE(client.connect(nodeAt(ganache)));
    const BigInt gasPrice = runTask(client.getGasUnitPrice());
    const BigInt maxFee = *runTask(client.getGasBaseFee()) * 2 + 1000000000;
    const Money noFee = native(1, 0);
    auto eth = EvmChainRegistry::instance().getChainConfig(1)->nativeCurrency;

    // A call-data transaction: the open mint of the fixture token gives the sender 5 USDC.
    const qvcommon::Bytes mint = qvcommon::abi::encodeCall(
        "mint(address,uint256)", {qvcommon::abi::Value::address(senderAddress().toStdString()),
                                  qvcommon::abi::Value::integer(5000000)});
    const QString mintHex = QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(mint));
    EXPECT_GT(runTask(client.getEstimatedGasUnitsForTransaction(senderAddress(), kUsdcOnEthereum, 0,
                                                                std::nullopt, mint)),
              21000);
    runTask(runTask(client.signTransaction(native(1, 0), std::nullopt, eth, mintHex, 100000, noFee, gasPrice,
                                           maxFee, nullptr, signer(), kUsdcOnEthereum, false))
                ->commit());
    ERC20 token(kUsdcOnEthereum, *client.getWeb3Client(), 1);
    EXPECT_EQ(runTask(token.balanceOf(senderAddress())), 5000000);

    Erc20Token::Args args;
    args.contractAddress = kUsdcOnEthereum;
    args.decimal = 6;
    args.name = QStringLiteral("USD Coin");
    args.symbol = QStringLiteral("USDC");
    args.chainId = 1;
    auto usdc = std::make_shared<Erc20Token>(args);
    EXPECT_GT(runTask(client.getEstimatedGasUnitsForTransaction(senderAddress(), kRecipient, 1500000,
                                                                kUsdcOnEthereum)),
              21000);
    auto transfer =
        runTask(client.signTransaction(Money(1500000, usdc), kUsdcOnEthereum, usdc, std::nullopt, 65000,
                                       noFee, gasPrice, maxFee, nullptr, signer(), kRecipient, false));
    runTask(transfer->commit());
    EXPECT_EQ(runTask(token.balanceOf(kRecipient)), 1500000);
    EXPECT_EQ(runTask(token.balanceOf(senderAddress())), 3500000);
    const QJsonObject sent =
        ganache.rpc(QStringLiteral("eth_getTransactionByHash"), {transfer->id()}).toObject();
    EXPECT_EQ(sent[QStringLiteral("to")].toString(), kUsdcOnEthereum);
    EXPECT_EQ(quantity(sent[QStringLiteral("value")]), 0);
    EXPECT_TRUE(sent[QStringLiteral("input")].toString().startsWith(QStringLiteral("0xa9059cbb")));

    const BigInt all = (BigInt(1) << 256) - 1;
    auto almost =
        runTask(client.signApprovalTransaction(Money(all - 1, usdc), kUsdcOnEthereum, 65000, noFee, gasPrice,
                                               maxFee, nullptr, signer(), kRecipient, false));
    EXPECT_FALSE(almost->isInfiniteApproval());
    EXPECT_NE(almost->amountFormatted(), QStringLiteral("∞"));
    auto approval =
        runTask(client.signApprovalTransaction(Money(all, usdc), kUsdcOnEthereum, 65000, noFee, gasPrice,
                                               maxFee, nullptr, signer(), kRecipient, false));
    EXPECT_TRUE(approval->isInfiniteApproval());
    EXPECT_EQ(approval->amountFormatted(), QStringLiteral("∞"));
    runTask(approval->commit());
    EXPECT_EQ(runTask(token.allowance(senderAddress(), kRecipient)), all);
    EXPECT_EQ(
        qvcommon::toHex(EVMChainClient::getEncodedDataForApprovalTransaction(kUsdcOnEthereum, kRecipient, 1))
            .substr(0, 8),
        "095ea7b3");

    // A call that fails on the node estimates as 0, not as an error.
    ganache.rpc(QStringLiteral("evm_setAccountCode"), {kRecipient, QStringLiteral("0xfe")});
    EXPECT_EQ(runTask(client.getEstimatedGasUnitsForTransaction(senderAddress(), kRecipient, 0, std::nullopt,
                                                                qvcommon::Bytes{1, 2, 3})),
              0);
}

// Token reads: a token's details and balance from its contract; a contract that is not there, and a node
// that is gone, each fail in their own way, never as a zero balance.
TEST(EvmChainClient, ReadsTokensFromTheirContracts) {
    auto ganache = std::make_unique<GanacheNode>(chainOptions(1));
    ganache->rpc(QStringLiteral("evm_setAccountCode"), {kUsdcOnEthereum, fixtureTokenCode()});
    ganache->rpc(
        QStringLiteral("eth_sendTransaction"),
        {QJsonObject{{QStringLiteral("from"), senderAddress()},
                     {QStringLiteral("to"), kUsdcOnEthereum},
                     {QStringLiteral("data"),
                      QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(qvcommon::abi::encodeCall(
                                                 "mint(address,uint256)",
                                                 {qvcommon::abi::Value::address(kRecipient.toStdString()),
                                                  qvcommon::abi::Value::integer(4200000)})))}}});
    EthereumClient client;
    ASSERT_TRUE(client.connect(nodeAt(*ganache)));

    const QString mixedCase = QStringLiteral("0xA0b86991c6218b36c1d19d4a2e9eB0cE3606eB48");
    const auto token = runTask(client.getErc20Token(mixedCase));
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->name(), QStringLiteral("USD Coin"));
    EXPECT_EQ(token->symbol(), QStringLiteral("USDC"));
    EXPECT_EQ(token->decimals(), 6);
    EXPECT_EQ(token->contractAddress().toLower(), kUsdcOnEthereum);
    const auto balance = runTask(client.fetchERC20Balances(kRecipient, token));
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->available().amount(), 4200000);
    EXPECT_EQ(balance->available().currency(), token);
    EXPECT_EQ(runTask(client.fetchERC20Balances(senderAddress(), token))->available().amount(), 0);

    // No code at the address: no token, and its balance read names the contract as wrong for the chain.
    const QString empty = QStringLiteral("0x00000000000000000000000000000000000000ee");
    EXPECT_EQ(runTask(client.getErc20Token(empty)), nullptr);
    Erc20Token::Args args;
    args.contractAddress = empty;
    args.decimal = 6;
    args.symbol = QStringLiteral("NONE");
    try {
        runTask(client.fetchERC20Balances(kRecipient, std::make_shared<Erc20Token>(args)));
        ADD_FAILURE() << "a balance of a contract that is not there";
    } catch (const BadCurrencyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid token contract for this network."));
    }

    // The node gone: a failure the caller can keep its old balance on, not a zero.
    ganache.reset();
    try {
        runTask(client.fetchERC20Balances(kRecipient, token));
        ADD_FAILURE() << "a balance from a node that is gone";
    } catch (const ServerResponseException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Could not fetch balances: ")))
            << e.message().toStdString();
    }
    EXPECT_EQ(runTask(client.getErc20Token(mixedCase)), nullptr);
}

// A contract's texts are hostile: a string answer is taken only as valid UTF-8 of a bounded length.
TEST(EvmChainClient, TokenTextsAreBoundedUtf8) {
    auto answer = [](const std::string& text) {
        return qvcommon::abi::encode({qvcommon::abi::Type::parse("string")},
                                     {qvcommon::abi::Value::text(text)});
    };
    EXPECT_EQ(ERC20::readText(answer("Tether USD")), QStringLiteral("Tether USD"));
    EXPECT_EQ(ERC20::readText(answer("Münze")), QStringLiteral("Münze"));
    EXPECT_EQ(ERC20::readText(answer(std::string(ERC20::kMaxTextBytes, 'a'))).size(),
              qsizetype(ERC20::kMaxTextBytes));
    for (const qvcommon::Bytes& bad :
         {answer(std::string(ERC20::kMaxTextBytes + 1, 'a')), answer("\xff\xfe"),
          answer(std::string("a\0b", 3)), qvcommon::Bytes{}, qvcommon::Bytes(31, 0)}) {
        EXPECT_THROW(ERC20::readText(bad), EvmAnswerException);
    }
}

TEST(EvmChainClient, HexToBytesAndAmountsInBaseUnits) {
    EXPECT_EQ(EVMChainClient::hexToBytes(QStringLiteral("0x0a0B")), (qvcommon::Bytes{0x0a, 0x0b}));
    EXPECT_EQ(EVMChainClient::hexToBytes(QStringLiteral("")), qvcommon::Bytes{});
    EXPECT_THROW(EVMChainClient::hexToBytes(QStringLiteral("0xabc")), FormatException);
    EXPECT_THROW(EVMChainClient::hexToBytes(QStringLiteral("zz")), FormatException);
    auto eth = EvmChainRegistry::instance().getChainConfig(1)->nativeCurrency;
    EXPECT_EQ(baseUnits(Money(15, eth, 1), 18), BigInt("1500000000000000000"));
    EXPECT_EQ(baseUnits(Money(BigInt("1000000000000000000000"), eth, 21), 18), BigInt("1000000000000000000"));
    EXPECT_THROW(baseUnits(Money(BigInt("1000000000000000000001"), eth, 21), 18), ArgumentException);
}

// While Tor runs, the node is asked through its SOCKS port only, by name: the fake proxy is the one way
// to the node, so an answer proves the route.
TEST(EvmChainClient, GoesThroughTheSocksProxyWhileTorRuns) {
    GanacheNode ganache(chainOptions(1));
    qv::test::FakeSocks5Server socks;
    const QString host = QStringLiteral("evm-node.example");
    socks.route(host, quint16(ganache.port()));
    const auto previousTor = sharedTorInstance();
    setSharedTorInstance(std::make_shared<qv::test::StartedTor>(socks.port()));
    Node::Params params;
    params.uri = host + QStringLiteral(":%1").arg(ganache.port());
    params.type = WalletType::ethereum;
    EthereumClient client;
    const bool connected = client.connect(Node(params));
    std::optional<BigInt> balance;
    std::optional<std::string> failure;
    try {
        balance = runTask(client.getBalance(senderAddress()));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    setSharedTorInstance(previousTor);
    ASSERT_TRUE(connected);
    ASSERT_FALSE(failure) << *failure;
    EXPECT_EQ(balance, kFunds);
    ASSERT_GE(socks.requests.size(), 1);
    for (const auto& request : socks.requests)
        EXPECT_EQ(request.host, host);
}
