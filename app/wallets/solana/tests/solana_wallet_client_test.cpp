// The node client against the local Solana node: what it asks (ids, parameters, members left out) and
// what it makes of the answers, refusals and failures.
#include "run_task.h"
#include "solana_svm_node.h"
#include "solana_test_parties.h"

#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_wallet_client.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace qv;
namespace sc = qv::solanachain;
using qv::test::nodeAt;
using qv::test::Party;
using qv::test::runTask;
using qv::test::SolanaSvmNode;
using qv::test::text;
using qv::test::tokenOf;

class SolanaWalletClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(client.connect(nodeAt(node.hostPort()))); }

    SolanaSvmNode node;
    SolanaWalletClient client{{QStringLiteral("rpc.example-provider.test")}};
    Party wallet{7};
    Party other{9};
};

TEST_F(SolanaWalletClientTest, ConnectBuildsTheUrlAndKeepsTheProviderWhenTheNodeHasNoAddress) {
    SolanaWalletClient c({QStringLiteral("rpc.example-provider.test")});
    EXPECT_FALSE(c.provider());
    ASSERT_TRUE(c.connect(nodeAt(QStringLiteral("127.0.0.1:8899"))));
    EXPECT_EQ(c.provider()->url(), QStringLiteral("http://127.0.0.1:8899"));
    ASSERT_TRUE(c.connect(nodeAt(QStringLiteral("rpc.example-provider.test"), true)));
    EXPECT_EQ(c.provider()->url(), QStringLiteral("https://rpc.example-provider.test/"));
    ASSERT_TRUE(c.connect(nodeAt(QStringLiteral("rpc.example-provider.test/v1/key"), true)));
    EXPECT_EQ(c.provider()->url(), QStringLiteral("https://rpc.example-provider.test/v1/key"));
    c.stop();
    EXPECT_TRUE(c.isStopped());
    const auto kept = c.provider();
    EXPECT_FALSE(c.connect(Node()));
    EXPECT_EQ(c.provider(), kept);
    EXPECT_FALSE(c.isStopped());
}

TEST_F(SolanaWalletClientTest, RequestsCountFromOneAndLeaveAbsentMembersOut) {
    node.fund(wallet.address, 3'000'000'000);
    (void)node.requests();
    EXPECT_EQ(runTask(client.getBalance(wallet.address)), lamports(3'000'000'000));
    EXPECT_EQ(runTask(client.getBalance(other.address)), lamports(0));
    const QJsonArray requests = node.requests();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject first = requests.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("id")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("jsonrpc")).toString(), QStringLiteral("2.0"));
    // No commitment: the node's default, and no empty configuration object.
    EXPECT_EQ(first.value(QStringLiteral("params")).toArray(), QJsonArray{wallet.address});
    EXPECT_EQ(requests.at(1).toObject().value(QStringLiteral("id")).toInt(), 2);

    // A new connection counts from 1 again.
    ASSERT_TRUE(client.connect(nodeAt(node.hostPort())));
    (void)runTask(client._getLatestBlockhash());
    const QJsonObject again = node.requests().at(0).toObject();
    EXPECT_EQ(again.value(QStringLiteral("id")).toInt(), 1);
    EXPECT_EQ(again.value(QStringLiteral("params")).toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("commitment"), QStringLiteral("finalized")}}}));
}

TEST_F(SolanaWalletClientTest, ErrorAnswersRaiseWithTheNodesCodeMessageAndData) {
    node.fail(QStringLiteral("getBalance"), 1, -32002, QStringLiteral("slow down"));
    try {
        (void)runTask(client.getBalance(wallet.address));
        ADD_FAILURE() << "no error";
    } catch (const SolanaRpcException& e) {
        EXPECT_EQ(e.code(), -32002);
        EXPECT_EQ(e.message(), QStringLiteral("slow down"));
    }
    // An error without a readable code counts 0; an answer without result nor error is no answer.
    node.answerWith(QStringLiteral("getBalance"),
                    QJsonObject{{QStringLiteral("context"), QJsonObject{}}, {QStringLiteral("value"), 5000}});
    EXPECT_EQ(runTask(client.getBalance(wallet.address)), lamports(5000));
    node.answerWith(QStringLiteral("getBalance"), QStringLiteral("lots"));
    EXPECT_THROW((void)runTask(client.getBalance(wallet.address)), std::invalid_argument);
    EXPECT_THROW((void)runTask(client.getBalance(QStringLiteral("not-an-address"))), ArgumentException);
}

TEST_F(SolanaWalletClientTest, FeesBlockhashAndTheStrictRentCheck) {
    const QString blockhash = runTask(client._getLatestBlockhash());
    EXPECT_EQ(blockhash, node.latestBlockhash());
    EXPECT_EQ(runTask(client.getEstimatedFee(wallet.key)), lamports(5000));
    const QJsonObject feeRequest = node.requests().last().toObject();
    EXPECT_EQ(feeRequest.value(QStringLiteral("method")).toString(), QStringLiteral("getFeeForMessage"));
    EXPECT_EQ(feeRequest.value(QStringLiteral("params")).toArray().at(1).toObject(),
              (QJsonObject{{QStringLiteral("commitment"), QStringLiteral("confirmed")}}));

    // The fee message's blockhash expired: the node quotes none, which counts 0; so does a failure.
    const sc::Instruction transfer = sc::systemTransfer(wallet.key, other.key, 1);
    const sc::Message message = sc::compileMessage(wallet.key, std::span(&transfer, 1), solanaKey(blockhash),
                                                   sc::MessageVersion::legacy);
    EXPECT_EQ(runTask(client._getFeeFromCompiledMessage(message)), lamports(5000));
    node.expireBlockhash();
    EXPECT_EQ(runTask(client._getFeeFromCompiledMessage(message)), lamports(0));
    node.fail(QStringLiteral("getFeeForMessage"), 1, -32000, QStringLiteral("down"));
    EXPECT_EQ(runTask(client.getFeeForMessage(QStringLiteral("AAAA"))), lamports(0));

    const qint64 rent = node.rentExemption(165);
    EXPECT_EQ(runTask(client._getRentExemptionAmount(165)), lamports(rent));
    const Money balance = lamports(1'000'000'000);
    EXPECT_FALSE(runTask(client.hasSufficientFundsLeftForRent(balance, lamports(1'000'000'000 - rent))));
    EXPECT_TRUE(runTask(client.hasSufficientFundsLeftForRent(balance, lamports(1'000'000'000 - rent - 1))));
    node.fail(QStringLiteral("getMinimumBalanceForRentExemption"), 1, -32000, QStringLiteral("down"));
    EXPECT_THROW((void)runTask(client.hasSufficientFundsLeftForRent(balance, lamports(1))),
                 SolanaRpcException);
}

TEST_F(SolanaWalletClientTest, TokenBalancesProgramsAndAssociatedAccounts) {
    node.fund(wallet.address, 1'000'000'000);
    const QString classic = node.createMint(6);
    const QString extended = node.createMint(2, QStringLiteral("token2022"));
    const QString missing = other.address; // no account at all

    // Without an account: absent, not zero.
    EXPECT_FALSE(runTask(client.getSplTokenBalance(tokenOf(classic, 6), wallet.address)));
    EXPECT_FALSE(runTask(client.getSPLTokenAccounts(classic, wallet.address))->size());
    const QString account = node.mintTo(classic, wallet.address, QStringLiteral("1234567"));
    const auto balance = runTask(client.getSplTokenBalance(tokenOf(classic, 6), wallet.address));
    ASSERT_TRUE(balance);
    EXPECT_EQ(balance->balance().amount(), BigInt(1234567));
    EXPECT_EQ(balance->frozen().amount(), BigInt(0));
    const auto accounts = runTask(client.getSPLTokenAccounts(classic, wallet.address));
    ASSERT_TRUE(accounts && accounts->size() == 1);
    EXPECT_EQ(accounts->at(0).address, account);
    EXPECT_EQ(accounts->at(0).account.amount, 1234567u);

    // A failing request: absent, or raised when asked to.
    node.fail(QStringLiteral("getTokenAccountsByOwner"), 2, -32000, QStringLiteral("down"));
    EXPECT_FALSE(runTask(client.getSplTokenBalance(tokenOf(classic, 6), wallet.address)));
    EXPECT_THROW((void)runTask(client.getSplTokenBalance(tokenOf(classic, 6), wallet.address, true)),
                 SolanaRpcException);
    node.fail(QStringLiteral("getTokenAccountsByOwner"), 1, -32000, QStringLiteral("down"));
    EXPECT_FALSE(runTask(client.getSPLTokenAccounts(classic, wallet.address)));

    const QString token = text(std::string(sc::kTokenProgram));
    const QString token2022 = text(std::string(sc::kToken2022Program));
    EXPECT_EQ(runTask(client._getTokenProgramId(classic)), token);
    EXPECT_EQ(runTask(client._getTokenProgramId(extended)), token2022);
    EXPECT_EQ(runTask(client._getTokenProgramId(missing)), token);
    node.fail(QStringLiteral("getAccountInfo"), 1, -32000, QStringLiteral("down"));
    EXPECT_EQ(runTask(client._getTokenProgramId(extended)), token);

    EXPECT_EQ(runTask(client._findAssociatedTokenAccount(classic, wallet.address)), account);
    EXPECT_FALSE(runTask(client._findAssociatedTokenAccount(extended, wallet.address)));
    const QString extendedAccount = node.mintTo(extended, wallet.address, QStringLiteral("5"));
    EXPECT_EQ(runTask(client._findAssociatedTokenAccount(extended, wallet.address)), extendedAccount);
    EXPECT_FALSE(runTask(client._findAssociatedTokenAccount(classic, other.address)));
    // An owner off the curve (a derived address) cannot own an associated account.
    EXPECT_THROW((void)runTask(client._findAssociatedTokenAccount(classic, account)), std::exception);
}

TEST_F(SolanaWalletClientTest, BroadcastGivesTheSignatureAndPassesTheRefusalOn) {
    node.fund(wallet.address, 1'000'000'000);
    const auto signedText = [&](std::uint64_t amount) {
        const sc::Instruction transfer = sc::systemTransfer(wallet.key, other.key, amount);
        const sc::Message message = sc::compileMessage(
            wallet.key, std::span(&transfer, 1), solanaKey(node.latestBlockhash()), sc::MessageVersion::v0);
        return text(
            qvcommon::base58Encode(sc::serializeTransaction(sc::signMessageWith(message, wallet.secret))));
    };
    const QString signature = runTask(client.sendTransaction(signedText(100'000'000)));
    EXPECT_EQ(node.requests().last().toObject().value(QStringLiteral("params")).toArray().at(1).toObject(),
              (QJsonObject{{QStringLiteral("encoding"), QStringLiteral("base58")},
                           {QStringLiteral("skipPreflight"), false},
                           {QStringLiteral("preflightCommitment"), QStringLiteral("confirmed")}}));
    EXPECT_EQ(node.rpc(QStringLiteral("getSignaturesForAddress"), {other.address})
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("signature"))
                  .toString(),
              signature);
    try {
        (void)runTask(client.sendTransaction(signedText(5'000'000'000)));
        ADD_FAILURE() << "accepted";
    } catch (const SolanaRpcException& e) {
        EXPECT_EQ(e.code(), -32002);
        EXPECT_TRUE(e.data().toObject().contains(QStringLiteral("logs")));
    }
}

} // namespace
