#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/transaction_exceptions.h"
#include "core_services/xchacha20_file_utils.h"
#include "evm_engine_test.h"
#include "evm_fixtures.h"
#include "ganache_node.h"
#include "qstring_printer.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/contract/oft.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/usdt0/usdt0_config.h"
#include "wallets/evm/usdt0/usdt0_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;
using qv::test::GanacheNode;
using qv::test::runTask;
namespace qabi = qvcommon::abi;

namespace {

const QString kKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");
const BigInt kFee("1000000000000000"); // the mock's quote
const BigInt kAmount(2500000);         // 2.5 of a 6-decimal token

QString word(const BigInt& value) {
    return QString::fromStdString(
        qvcommon::toHex(qabi::encode({qabi::Type::parse("uint256")}, {qabi::Value::integer(value)})));
}

QString addressWord(const QString& address) {
    return QString(24, u'0') + address.mid(2).toLower();
}

class EvmUsdt0Test : public test::EvmEngineTest {
protected:
    // A node of the chain with the mock OFT and the fixture token at the chain's USDT0 addresses, the
    // wallet's key funded with `coin` wei and holding `tokens`.
    std::unique_ptr<GanacheNode> node(int chainId, const BigInt& coin, const BigInt& tokens) {
        GanacheNode::Options options;
        options.chainId = chainId;
        options.accounts = {
            {kKey, QString::fromStdString(coin.str())},
            {QStringLiteral("0x") + QString(63, u'0') + u'7', QStringLiteral("1000000000000000000")}};
        auto ganache = std::make_unique<GanacheNode>(options);
        ganache->rpc(QStringLiteral("evm_setAccountCode"),
                     {EVMChainWallet::usdcContractAddress(chainId), test::fixtureTokenCode()});
        ganache->rpc(QStringLiteral("evm_setAccountCode"),
                     {*USDT0Config::getOftContractAddress(chainId),
                      test::fixtureContractCode(QStringLiteral("MockOft"))});
        const QString token = *USDT0Config::getUsdt0TokenAddress(chainId);
        ganache->rpc(QStringLiteral("evm_setAccountCode"), {token, test::fixtureTokenCode()});
        // mint(owner, tokens), paid by the second account.
        const QString owner = ownerAddress(*ganache);
        ganache->rpc(QStringLiteral("eth_sendTransaction"),
                     {QJsonObject{{QStringLiteral("from"), helper(*ganache)},
                                  {QStringLiteral("to"), token},
                                  {QStringLiteral("data"),
                                   QStringLiteral("0x40c10f19") + addressWord(owner) + word(tokens)}}});
        return ganache;
    }
    static QString helper(GanacheNode& ganache) {
        return ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(1).toString();
    }
    static QString ownerAddress(GanacheNode& ganache) {
        return ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
    }
    BigInt read(GanacheNode& ganache, const QString& contract, const QString& data) {
        return parseQuantity(
            ganache.rpc(QStringLiteral("eth_call"),
                        {QJsonObject{{QStringLiteral("to"), contract}, {QStringLiteral("data"), data}},
                         QStringLiteral("latest")}));
    }

    EVMChainWallet& wallet(GanacheNode& ganache, int chainId, WalletType type) {
        return keyWallet(QStringLiteral("usdt0_%1").arg(chainId), kKey, ganache, chainId, type);
    }
    static std::shared_ptr<const Erc20Token> usdt0Of(EVMChainWallet& wallet) {
        for (const auto& token : wallet.erc20Currencies()) {
            if (USDT0Config::isUSDT0Token(*token, wallet.selectedChainId.get()))
                return token;
        }
        return nullptr;
    }
};

} // namespace

TEST(EvmUsdt0, TablesAddressWordsAndTheEncodedSend) {
    EXPECT_EQ(USDT0Config::getEndpointId(42161), 30110u);
    EXPECT_EQ(USDT0Config::getEndpointId(137), 30109u);
    EXPECT_EQ(USDT0Config::getEndpointId(56), std::nullopt);
    EXPECT_EQ(USDT0Config::getOftContractAddress(8453), std::nullopt);
    Erc20Token::Args args;
    args.contractAddress = QStringLiteral("0xFD086BC7CD5C481DCC9C85EBE478A1C0B69FCBB9");
    args.decimal = 6;
    args.name = QStringLiteral("USD₮0");
    args.symbol = QStringLiteral("USDT0");
    const Erc20Token arbitrum(args);
    EXPECT_TRUE(USDT0Config::isUSDT0Token(arbitrum, 42161));
    args.contractAddress = args.contractAddress.toLower();
    EXPECT_TRUE(USDT0Config::isUSDT0Token(Erc20Token(args), 42161));
    EXPECT_FALSE(USDT0Config::isUSDT0Token(arbitrum, 1));
    EXPECT_FALSE(USDT0Config::isUSDT0Token(arbitrum, 56));
    EXPECT_FALSE(USDT0Config::isUSDT0Token(*CryptoCurrency::deserialize(106), 42161)); // the chain's coin

    const qvcommon::Bytes word = OFT::addressToBytes32(kRecipient);
    EXPECT_EQ(qvcommon::toHex(word),
              std::string(24, '0') + std::string(40, '0').replace(0, 40, kRecipient.mid(2).toStdString()));
    EXPECT_EQ(OFT::addressToBytes32(kRecipient.mid(2)), word);
    for (const QString& bad :
         {kRecipient.left(41), kRecipient + u'5', QStringLiteral("0x") + QString(40, u'g')}) {
        try {
            OFT::addressToBytes32(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid address length"));
        }
    }

    const OFT::EncodedSend send = OFT::encodeSend(kAmount, 30110, 3, 0, kFee, kRecipient, word);
    EXPECT_EQ(send.value, kFee);
    const qvcommon::Bytes data = qvcommon::fromHex(send.callData.mid(2).toStdString());
    ASSERT_EQ(qvcommon::Bytes(data.begin(), data.begin() + 4), qabi::selector(OFT::kSend));
    const auto values =
        qabi::decode(qabi::Type::parseList(std::string("(") + std::string(OFT::kSendParam) + "," +
                                           std::string(OFT::kMessagingFee) + ",address)"),
                     qvcommon::ByteView(data.data() + 4, data.size() - 4));
    const auto& param = values[0].asList();
    EXPECT_EQ(param[0].asInteger(), 30110);
    EXPECT_EQ(param[1].asBytes(), word);
    EXPECT_EQ(param[2].asInteger(), kAmount);
    EXPECT_EQ(param[3].asInteger(), 0);
    EXPECT_TRUE(param[4].asBytes().empty() && param[5].asBytes().empty() && param[6].asBytes().empty());
    EXPECT_EQ(values[1].asList()[0].asInteger(), kFee);
    EXPECT_EQ(values[1].asList()[1].asInteger(), 3);
    EXPECT_EQ(qvcommon::toHex(values[2].asBytes()), kRecipient.mid(2).toStdString());
}

TEST_F(EvmUsdt0Test, PolygonToArbitrumSendsWithoutApprovalAndUnsupportedChainsFail) {
    auto ganache = node(137, BigInt("10000000000000000000"), kAmount);
    EVMChainWallet& w = wallet(*ganache, 137, WalletType::polygon);
    JsonRpcClient& rpc = *w.client()->getWeb3Client();
    const USDT0Quote quote =
        runTask(USDT0Service::quoteCrossChainTransfer(kAmount, rpc, 42161, kRecipient, 137));
    EXPECT_EQ(quote, (USDT0Quote{kFee, 0}));
    EXPECT_EQ(quote.toString(), QStringLiteral("USDT0Quote(nativeFee: 1000000000000000, lzTokenFee: 0)"));
    for (auto [from, to] : {std::pair{137, 56}, std::pair{56, 137}, std::pair{8453, 1}}) {
        try {
            runTask(USDT0Service::quoteCrossChainTransfer(kAmount, rpc, to, kRecipient, from));
            ADD_FAILURE() << from << " to " << to;
        } catch (const BadChainIdException& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("USDT0 not supported for chain %1").arg(from == 137 ? to : from));
        }
    }
    EXPECT_THROW(runTask(USDT0Service::executeCrossChainTransfer(kAmount, 56, quote, kRecipient, 137,
                                                                 usdt0Of(w), false, w)),
                 BadChainIdException);

    const QString owner = ownerAddress(*ganache);
    const BigInt nonce = parseQuantity(
        ganache->rpc(QStringLiteral("eth_getTransactionCount"), {owner, QStringLiteral("latest")}));
    auto token = usdt0Of(w);
    ASSERT_TRUE(token);
    auto pending = runTask(
        USDT0Service::executeCrossChainTransfer(kAmount, 42161, quote, kRecipient, 137, token, false, w));
    // Nothing was sent for it: no approval on this chain.
    EXPECT_EQ(parseQuantity(
                  ganache->rpc(QStringLiteral("eth_getTransactionCount"), {owner, QStringLiteral("latest")})),
              nonce);
    runTask(pending->commit());
    ASSERT_EQ(ganache->receipt(pending->id())[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    const QJsonObject mined =
        ganache->rpc(QStringLiteral("eth_getTransactionByHash"), {pending->id()}).toObject();
    EXPECT_EQ(parseQuantity(mined[QStringLiteral("value")]), kFee);
    EXPECT_EQ(mined[QStringLiteral("to")].toString(), USDT0Config::getOftContractAddress(137)->toLower());
    const QString oft = *USDT0Config::getOftContractAddress(137);
    EXPECT_EQ(
        read(*ganache, oft, QString::fromStdString("0x" + qvcommon::toHex(qabi::selector("lastDstEid()")))),
        30110);
    EXPECT_EQ(
        read(*ganache, oft, QString::fromStdString("0x" + qvcommon::toHex(qabi::selector("lastAmount()")))),
        kAmount);
}

TEST_F(EvmUsdt0Test, FromEthereumTheApprovalIsMinedBeforeTheSendIsBuilt) {
    auto ganache = node(1, BigInt("10000000000000000000"), kAmount);
    EVMChainWallet& w = wallet(*ganache, 1, WalletType::ethereum);
    auto token = usdt0Of(w);
    ASSERT_TRUE(token);
    const QString owner = ownerAddress(*ganache);
    const QString oft = *USDT0Config::getOftContractAddress(1);
    const QString allowanceCall =
        QString::fromStdString("0x" + qvcommon::toHex(qabi::selector("allowance(address,address)"))) +
        addressWord(owner) + addressWord(oft);
    ASSERT_EQ(read(*ganache, token->contractAddress(), allowanceCall), 0);
    const QJsonArray latest{owner, QStringLiteral("latest")};
    const BigInt nonce = parseQuantity(ganache->rpc(QStringLiteral("eth_getTransactionCount"), latest));

    ganache->rpc(QStringLiteral("miner_stop"));
    struct Outcome {
        bool done = false;
        std::shared_ptr<PendingEVMChainTransaction> pending;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto drive = [](std::shared_ptr<Outcome> out,
                    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>> task) -> QCoro::Task<void> {
        try {
            out->pending = co_await task;
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    };
    USDT0Service::ApprovalWait quick{std::chrono::milliseconds(50), std::chrono::milliseconds(60000)};
    QCoro::Task<void> running =
        drive(outcome, USDT0Service::executeCrossChainTransfer(kAmount, 137, USDT0Quote{kFee, 0}, kRecipient,
                                                               1, token, false, w, quick));
    // The approval waits in the pool, and the send with it.
    ASSERT_TRUE(test::waitUntil([&] {
        return ganache->rpc(QStringLiteral("txpool_content"))
                   .toObject()[QStringLiteral("pending")]
                   .toObject()
                   .size() == 1;
    }));
    // Built now, the send would be estimated without the allowance; it waits instead.
    EXPECT_FALSE(test::waitUntil([&] { return outcome->done; }, 1000));
    ganache->rpc(QStringLiteral("miner_start"));
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }, 60000));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    // The approval is mined, for everything.
    EXPECT_EQ(parseQuantity(ganache->rpc(QStringLiteral("eth_getTransactionCount"), latest)), nonce + 1);
    EXPECT_EQ(read(*ganache, token->contractAddress(), allowanceCall), (BigInt(1) << 256) - 1);

    runTask(outcome->pending->commit());
    ASSERT_EQ(ganache->receipt(outcome->pending->id())[QStringLiteral("status")].toString(),
              QStringLiteral("0x1"));
    const QJsonObject mined =
        ganache->rpc(QStringLiteral("eth_getTransactionByHash"), {outcome->pending->id()}).toObject();
    EXPECT_EQ(parseQuantity(mined[QStringLiteral("value")]), kFee);
    const QString balanceOf =
        QString::fromStdString("0x" + qvcommon::toHex(qabi::selector("balanceOf(address)")));
    EXPECT_EQ(read(*ganache, token->contractAddress(), balanceOf + addressWord(oft)), kAmount);
    EXPECT_EQ(read(*ganache, token->contractAddress(), balanceOf + addressWord(owner)), 0);

    // With the allowance in place, no second approval.
    runTask(w.updateBalance());
    EXPECT_FALSE(runTask(USDT0Service::isApprovalRequired(kAmount, token, w)));
}

TEST_F(EvmUsdt0Test, TheCoinMustCoverTheFeeSentAsValueAndTheNetworkFee) {
    // Enough for the LayerZero fee alone, not with the network fee on top.
    auto ganache = node(137, kFee + 1000, kAmount);
    EVMChainWallet& w = wallet(*ganache, 137, WalletType::polygon);
    auto token = usdt0Of(w);
    ASSERT_TRUE(token);
    const QJsonArray latest{ownerAddress(*ganache), QStringLiteral("latest")};
    const BigInt nonce = parseQuantity(ganache->rpc(QStringLiteral("eth_getTransactionCount"), latest));
    for (const BigInt& fee : {kFee, BigInt(kFee * 2)}) {
        try {
            runTask(USDT0Service::executeCrossChainTransfer(kAmount, 42161, USDT0Quote{fee, 0}, kRecipient,
                                                            137, token, false, w));
            ADD_FAILURE() << "a fee the balance cannot pay: " << fee;
        } catch (const TransactionGenerationException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not enough POL to cover value and fees."));
        }
    }
    EXPECT_EQ(parseQuantity(ganache->rpc(QStringLiteral("eth_getTransactionCount"), latest)), nonce);
}

TEST_F(EvmUsdt0Test, AnApprovalThatIsNotMinedStopsTheTransfer) {
    auto ganache = node(1, BigInt("10000000000000000000"), kAmount);
    EVMChainWallet& w = wallet(*ganache, 1, WalletType::ethereum);
    auto token = usdt0Of(w);
    ASSERT_TRUE(token);
    ganache->rpc(QStringLiteral("miner_stop"));
    USDT0Service::ApprovalWait brief{std::chrono::milliseconds(50), std::chrono::milliseconds(300)};
    try {
        runTask(USDT0Service::executeCrossChainTransfer(kAmount, 137, USDT0Quote{kFee, 0}, kRecipient, 1,
                                                        token, false, w, brief));
        ADD_FAILURE() << "an unmined approval";
    } catch (const TransactionCommitFailed& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("was not confirmed"))) << e.message().toStdString();
    }
    // Only the approval went out.
    const QJsonObject pool =
        ganache->rpc(QStringLiteral("txpool_content")).toObject()[QStringLiteral("pending")].toObject();
    ASSERT_EQ(pool.size(), 1);
    EXPECT_EQ(pool.begin()->toObject().size(), 1);
}
