#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core_services/xchacha20_file_utils.h"
#include "evm_engine_test.h"
#include "evm_fixtures.h"
#include "ganache_node.h"
#include "qstring_printer.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "run_task.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/deuro/deuro.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;
using qv::test::GanacheNode;
using qv::test::runTask;
namespace qabi = qvcommon::abi;

namespace {

const QString kKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kPoorKey = QStringLiteral("0x0000000000000000000000000000000000000000000000000000000000000009");
const QString kHelperKey =
    QStringLiteral("0x0000000000000000000000000000000000000000000000000000000000000007");
const BigInt kE18("1000000000000000000");

QString callData(std::string_view signature, const std::vector<qabi::Value>& args) {
    return QString::fromStdString("0x" + qvcommon::toHex(qabi::encodeCall(signature, args)));
}

class EvmDeuroTest : public test::EvmEngineTest {
protected:
    void SetUp() override {
        EvmEngineTest::SetUp();
        GanacheNode::Options options;
        options.accounts = {{kKey, QStringLiteral("10000000000000000000")},
                            {kHelperKey, QStringLiteral("10000000000000000000")},
                            {kPoorKey, QStringLiteral("1000")}};
        m_ganache = std::make_unique<GanacheNode>(options);
        place(EVMChainWallet::usdcContractAddress(1), QStringLiteral("FixtureToken"));
        place(QString::fromLatin1(DEuro::kTokenAddress), QStringLiteral("FixtureToken"));
        place(QString::fromLatin1(DEuro::kSavingsAddress), QStringLiteral("MockSavings"));
        place(QString::fromLatin1(DEuro::kGatewayAddress), QStringLiteral("MockSavingsGateway"));
    }
    void TearDown() override {
        EvmEngineTest::TearDown();
        m_ganache.reset();
    }

    void place(const QString& address, const QString& contract) {
        m_ganache->rpc(QStringLiteral("evm_setAccountCode"), {address, test::fixtureContractCode(contract)});
    }
    QString account(int index) {
        return m_ganache->rpc(QStringLiteral("eth_accounts")).toArray().at(index).toString();
    }
    // A write by the helper account, mined at once.
    void helperCall(const QString& to, const QString& data) {
        m_ganache->rpc(QStringLiteral("eth_sendTransaction"),
                       {QJsonObject{{QStringLiteral("from"), account(1)},
                                    {QStringLiteral("to"), to},
                                    {QStringLiteral("data"), data}}});
    }
    std::vector<qabi::Value> read(const QString& contract, const QString& data, std::string_view types) {
        const QString answer =
            m_ganache
                ->rpc(QStringLiteral("eth_call"),
                      {QJsonObject{{QStringLiteral("to"), contract}, {QStringLiteral("data"), data}},
                       QStringLiteral("latest")})
                .toString();
        return qabi::decode(qabi::Type::parseList(types), qvcommon::fromHex(answer.mid(2).toStdString()));
    }
    BigInt saved(const char* contract, const QString& owner) {
        return read(QString::fromLatin1(contract),
                    callData("savings(address)", {qabi::Value::address(owner.toStdString())}),
                    "(uint192,uint64)")[0]
            .asInteger();
    }

    EVMChainWallet& wallet(const QString& name, const QString& key) {
        return keyWallet(name, key, *m_ganache);
    }

    std::unique_ptr<GanacheNode> m_ganache;
};

} // namespace

TEST(EvmDeuroText, TheGasShortfallNamesBothAmountsWithEightDecimals) {
    EXPECT_EQ(
        InsufficientGasFeeException(BigInt("123456789012345678"), BigInt(5000000000)).message(),
        QStringLiteral("Insufficient ETH for gas fees. Required: ~0.12345679 ETH, Available: 0.00000001 ETH. "
                       "Please add ETH to your wallet to cover transaction fees."));
    EXPECT_EQ(InsufficientGasFeeException(BigInt("21000000000000000000"), 0).message(),
              QStringLiteral(
                  "Insufficient ETH for gas fees. Required: ~21.00000000 ETH, Available: 0.00000000 ETH. "
                  "Please add ETH to your wallet to cover transaction fees."));
    EXPECT_EQ(InsufficientGasFeeException(std::nullopt, 0).message(),
              QStringLiteral(
                  "Insufficient ETH for gas fees. Please add ETH to your wallet to cover transaction fees."));
}

TEST_F(EvmDeuroTest, ReadsAndTheFivePreparedTransactionsReachTheContracts) {
    const QString owner = account(0);
    const auto ownerArg = qabi::Value::address(owner.toStdString());
    helperCall(QString::fromLatin1(DEuro::kTokenAddress),
               callData("mint(address,uint256)", {ownerArg, qabi::Value::integer(kE18 * 10)}));
    helperCall(QString::fromLatin1(DEuro::kSavingsAddress),
               callData("setInterest(address,uint192)", {ownerArg, qabi::Value::integer(kE18 / 2)}));
    helperCall(QString::fromLatin1(DEuro::kGatewayAddress),
               callData("setSaved(address,uint192)", {ownerArg, qabi::Value::integer(kE18 * 3)}));
    EVMChainWallet& w = wallet(QStringLiteral("saver"), kKey);
    DEuro deuro(w);

    EXPECT_EQ(runTask(deuro.savingsBalance()).amount(), 0);
    EXPECT_EQ(runTask(deuro.savingsBalance()).currency()->title(), QStringLiteral("DEURO"));
    EXPECT_EQ(runTask(deuro.savingsBalanceV1()).amount(), kE18 * 3);
    EXPECT_EQ(runTask(deuro.accruedInterest()).amount(), kE18 / 2);
    EXPECT_EQ(runTask(deuro.interestRate()), 37500);
    EXPECT_EQ(runTask(deuro.approvedBalance()), 0);

    const auto* medium = &EVMChainTransactionPriority::medium();
    auto enable = runTask(deuro.enableSavings(medium));
    EXPECT_EQ(enable->amountFormatted(), QStringLiteral("∞"));
    runTask(enable->commit());
    EXPECT_EQ(runTask(deuro.approvedBalance()), (BigInt(1) << 256) - 1);

    auto deposit = runTask(deuro.depositSavings(kE18 * 4, medium));
    EXPECT_EQ(deposit->amount().amount(), kE18 * 4);
    EXPECT_EQ(deposit->amount().currency()->title(), QStringLiteral("DEURO"));
    EXPECT_EQ(deposit->fee().currency()->title(), QStringLiteral("ETH"));
    EXPECT_GT(deposit->fee().amount(), 0);
    // Prepared, not sent.
    EXPECT_EQ(saved(DEuro::kSavingsAddress, owner), 0);
    runTask(deposit->commit());
    EXPECT_EQ(m_ganache->receipt(deposit->id())[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(saved(DEuro::kSavingsAddress, owner), kE18 * 4);

    auto withdraw = runTask(deuro.withdrawSavings(kE18, medium));
    runTask(withdraw->commit());
    EXPECT_EQ(saved(DEuro::kSavingsAddress, owner), kE18 * 3);
    EXPECT_EQ(read(QString::fromLatin1(DEuro::kTokenAddress), callData("balanceOf(address)", {ownerArg}),
                   "(uint256)")[0]
                  .asInteger(),
              kE18 * 7);

    auto reinvest = runTask(deuro.reinvestInterest(medium));
    EXPECT_EQ(reinvest->amount().amount(), 0);
    runTask(reinvest->commit());
    EXPECT_EQ(saved(DEuro::kSavingsAddress, owner), kE18 * 3 + kE18 / 2);

    auto v1 = runTask(deuro.withdrawSavingsV1(medium));
    EXPECT_EQ(v1->amount().amount(), kE18 * 3);
    runTask(v1->commit());
    EXPECT_EQ(m_ganache->receipt(v1->id())[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(saved(DEuro::kGatewayAddress, owner), 0);
    const auto code =
        read(QString::fromLatin1(DEuro::kGatewayAddress), callData("lastFrontendCode()", {}), "(bytes32)")[0]
            .asBytes();
    EXPECT_EQ(code, DEuro::frontendCode());
    // An empty version 1 savings still gives its transaction, of nothing.
    EXPECT_EQ(runTask(deuro.withdrawSavingsV1(medium))->amount().amount(), 0);
}

TEST_F(EvmDeuroTest, ACoinBalanceBelowTheFeeRefusesEveryTransactionBeforeSigning) {
    EVMChainWallet& w = wallet(QStringLiteral("poor"), kPoorKey);
    DEuro deuro(w);
    const auto* fast = &EVMChainTransactionPriority::fast();
    static const QRegularExpression text(QStringLiteral(
        R"(^Insufficient ETH for gas fees\. Required: ~0\.\d{8} ETH, Available: 0\.00000000 ETH\. Please add ETH to your wallet to cover transaction fees\.$)"));
    std::vector<std::function<QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>()>> transactions{
        [&] { return deuro.enableSavings(fast); },         [&] { return deuro.depositSavings(kE18, fast); },
        [&] { return deuro.withdrawSavings(kE18, fast); }, [&] { return deuro.reinvestInterest(fast); },
        [&] { return deuro.withdrawSavingsV1(fast); },
    };
    const QJsonArray latest{account(2), QStringLiteral("latest")};
    for (std::size_t k = 0; k < transactions.size(); ++k) {
        try {
            runTask(transactions[k]());
            ADD_FAILURE() << "transaction " << k << " was built";
        } catch (const InsufficientGasFeeException& e) {
            EXPECT_TRUE(text.match(e.message()).hasMatch()) << e.message().toStdString();
        }
    }
    EXPECT_EQ(parseQuantity(m_ganache->rpc(QStringLiteral("eth_getTransactionCount"), latest)), 0);
}
