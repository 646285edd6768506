// Signed transfers of SOL, SPL tokens and NFTs, checked before signing and then executed by the local node.
#include "run_task.h"
#include "solana_svm_node.h"
#include "solana_test_parties.h"

#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/solana/solana_exceptions.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

#include "solana_web3_fixtures.inc"

using namespace qv;
namespace sc = qv::solanachain;
using qv::test::nodeAt;
using qv::test::Party;
using qv::test::runTask;
using qv::test::SolanaSvmNode;
using qv::test::text;
using qv::test::tokenOf;

sc::Transaction decoded(const PendingSolanaTransaction& pending) {
    return sc::deserializeTransaction(qvcommon::base58Decode(pending.serializedTransaction().toStdString()));
}

template <class E> QString failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

class SolanaTransferSigningTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(client.connect(nodeAt(node.hostPort()))); }
    std::shared_ptr<PendingSolanaTransaction> sign(const QString& to, const Money& amount,
                                                   bool sendAll = false,
                                                   std::optional<QString> mint = std::nullopt,
                                                   bool close = false) {
        return runTask(client.signSolanaTransaction(to, amount, sendAll, wallet.secret,
                                                    lamports(node.lamports(wallet.address)), mint, close));
    }

    SolanaSvmNode node;
    SolanaWalletClient client{QStringList{}};
    Party wallet{7};
    Party other{9};
};

TEST_F(SolanaTransferSigningTest, ASolSendMovesAmountAndFeeAndCommitGivesTheSignature) {
    node.fund(wallet.address, 2'000'000'000);
    const auto pending = sign(other.address, lamports(300'000'000));
    EXPECT_EQ(pending->amount(), lamports(300'000'000));
    EXPECT_EQ(pending->fee(), lamports(5000));
    EXPECT_FALSE(pending->recipientAccountRent());
    EXPECT_EQ(decoded(*pending).message.version, sc::MessageVersion::v0);
    EXPECT_EQ(pending->id(), QString());
    runTask(pending->commit());
    EXPECT_EQ(pending->id().toStdString(), qvcommon::base58Encode(decoded(*pending).signatures.at(0)));
    EXPECT_EQ(node.lamports(wallet.address), 2'000'000'000 - 300'000'000 - 5000);
    EXPECT_EQ(node.lamports(other.address), 300'000'000);
    // The same bytes again are refused by the node, and the refusal leaves the id as it was.
    const auto twice = std::make_shared<PendingSolanaTransaction>(
        pending->amount(), pending->fee(), pending->serializedTransaction(),
        [&] { return client.sendTransaction(pending->serializedTransaction()); });
    EXPECT_THROW(runTask(twice->commit()), SolanaRpcException);
    EXPECT_EQ(twice->id(), QString());
}

TEST_F(SolanaTransferSigningTest, SendAllSendsTheBalanceLessTheFeeAndShowsTheBalance) {
    node.fund(wallet.address, 50'000'000);
    const auto pending = sign(other.address, lamports(50'000'000), true);
    EXPECT_EQ(pending->amount(), lamports(50'000'000));
    runTask(pending->commit());
    EXPECT_EQ(node.lamports(other.address), 50'000'000 - 5000);
    EXPECT_EQ(node.lamports(wallet.address), 0);

    // Nothing above the fee: refused before signing.
    Party poor{21};
    EXPECT_EQ(failureOf<SolanaTransactionWrongBalanceException>([&] {
                  (void)runTask(client.signSolanaTransaction(other.address, lamports(5000), true, poor.secret,
                                                             lamports(5000), std::nullopt));
              }),
              QStringLiteral("Wrong balance. Not enough SOL on your balance."));
}

TEST_F(SolanaTransferSigningTest, LeavingExactlyTheTokenAccountRentIsRefusedOneLamportMorePasses) {
    const qint64 balance = 1'000'000'000;
    node.fund(wallet.address, balance);
    const qint64 rent = node.rentExemption(165);
    EXPECT_EQ(
        failureOf<SolanaSignNativeTokenTransactionRentException>(
            [&] { (void)sign(other.address, lamports(balance - 5000 - rent)); }),
        QStringLiteral("Transaction cannot be completed. Insufficient SOL left for rent after transaction. "
                       "Kindly top up your SOL balance or reduce the amount of SOL you are sending."));
    const auto pending = sign(other.address, lamports(balance - 5000 - rent - 1));
    runTask(pending->commit());
    EXPECT_EQ(node.lamports(wallet.address), rent + 1);
}

TEST_F(SolanaTransferSigningTest, TokenSendsCreateTheRecipientAccountOnlyWhenMissing) {
    node.fund(wallet.address, 1'000'000'000);
    for (const QString& programName : {QStringLiteral("token"), QStringLiteral("token2022")}) {
        SCOPED_TRACE(programName.toStdString());
        const QString mint = node.createMint(6, programName);
        const QString source = node.mintTo(mint, wallet.address, QStringLiteral("10000000"));
        const auto token = tokenOf(mint, 6);
        const int accountSize = programName == QStringLiteral("token") ? 165 : 170;

        const auto first = sign(other.address, Money::fromInt(4'000'000, token), false, mint);
        ASSERT_TRUE(first->recipientAccountRent());
        EXPECT_EQ(*first->recipientAccountRent(), lamports(node.rentExemption(accountSize)));
        const auto firstMessage = decoded(*first).message;
        ASSERT_EQ(firstMessage.instructions.size(), 2u);
        EXPECT_EQ(
            text(sc::encodeAddress(firstMessage.accountKeys.at(firstMessage.instructions[0].programIdIndex))),
            text(std::string(sc::kAssociatedTokenProgram)));
        runTask(first->commit());
        const QString target = text(sc::encodeAddress(sc::associatedTokenAddress(
            other.key, solanaKey(mint),
            sc::programKey(programName == QStringLiteral("token") ? sc::kTokenProgram
                                                                  : sc::kToken2022Program))));
        EXPECT_EQ(node.tokenAmount(target), QStringLiteral("4000000"));

        const auto second = sign(other.address, Money::fromInt(1'000'000, token), false, mint);
        EXPECT_FALSE(second->recipientAccountRent());
        EXPECT_EQ(decoded(*second).message.instructions.size(), 1u);
        runTask(second->commit());
        EXPECT_EQ(node.tokenAmount(target), QStringLiteral("5000000"));
        EXPECT_EQ(node.tokenAmount(source), QStringLiteral("5000000"));
    }
}

TEST_F(SolanaTransferSigningTest, AnNftSendClosesTheEmptiedSenderAccount) {
    node.fund(wallet.address, 1'000'000'000);
    const QJsonObject nft = node.createNft(wallet.address, QStringLiteral("Ape"), QStringLiteral("APE"),
                                           QStringLiteral("https://127.0.0.1/ape.json"));
    const QString mint = nft.value(QStringLiteral("mint")).toString();
    const qint64 before = node.lamports(wallet.address);
    const auto pending = sign(other.address, Money::fromInt(1, tokenOf(mint, 0)), false, mint, true);
    EXPECT_EQ(decoded(*pending).message.instructions.size(), 3u);
    runTask(pending->commit());
    EXPECT_EQ(node.rpc(QStringLiteral("getAccountInfo"), {nft.value(QStringLiteral("account")).toString()}),
              QJsonValue(QJsonValue::Null));
    // The new account's rent paid, the closed one's returned.
    EXPECT_EQ(node.lamports(wallet.address), before - 5000);
}

TEST_F(SolanaTransferSigningTest, TokenSendsAreRefusedBeforeSigning) {
    node.fund(wallet.address, 1'000'000'000);
    const QString mint = node.createMint(6);
    const auto token = tokenOf(mint, 6);
    EXPECT_EQ(failureOf<SolanaNoAssociatedTokenAccountException>(
                  [&] { (void)sign(other.address, Money::fromInt(1, token), false, mint); }),
              QStringLiteral("There is no associated token account for this address."));
    node.mintTo(mint, wallet.address, QStringLiteral("10"));

    // Never reduced modulo 2^64: 2^64 + 5 would otherwise send 5.
    const BigInt tooMuch = (BigInt(1) << 64) + 5;
    EXPECT_THROW((void)sign(other.address, Money::fromInt(tooMuch, token), false, mint),
                 SolanaTransactionCreationException);
    EXPECT_THROW((void)sign(other.address, lamports(tooMuch)), SolanaTransactionCreationException);

    // A recipient account that some other program owns, and a recipient off the curve.
    const QString target = text(sc::encodeAddress(
        sc::associatedTokenAddress(other.key, solanaKey(mint), sc::programKey(sc::kTokenProgram))));
    node.rpc(QStringLiteral("svm_setAccount"), {target, text(std::string(sc::kSystemProgram)), QString()});
    EXPECT_EQ(
        failureOf<SolanaCreateAssociatedTokenAccountException>(
            [&] { (void)sign(other.address, Money::fromInt(1, token), false, mint); }),
        QStringLiteral("Error creating associated token account for receipient address. Recipient token "
                       "account is owned by 11111111111111111111111111111111"));
    EXPECT_EQ(
        failureOf<SolanaCreateAssociatedTokenAccountException>(
            [&] { (void)sign(target, Money::fromInt(1, token), false, mint); }),
        QStringLiteral("Error creating associated token account for receipient address. Public key address "
                       "is not valid on the curve."));

    // After the new account's rent and the fee exactly one more rent would be left: not strictly more.
    Party poor{23};
    const Party fresh{25};
    const qint64 rent = node.rentExemption(165);
    node.fund(poor.address, 2 * rent + 5000);
    node.mintTo(mint, poor.address, QStringLiteral("10"));
    EXPECT_EQ(
        failureOf<SolanaSignSPLTokenTransactionRentException>([&] {
            (void)runTask(client.signSolanaTransaction(fresh.address, Money::fromInt(1, token), false,
                                                       poor.secret, lamports(2 * rent + 5000), mint));
        }),
        QStringLiteral("Transaction cannot be completed. Insufficient SOL left for rent after transaction. "
                       "Kindly top up your SOL balance."));
}

TEST_F(SolanaTransferSigningTest, SignedBytesEqualTheFixturesForAFixedBlockhash) {
    const Party fixtureWallet(7);
    ASSERT_EQ(fixtureWallet.address, QString::fromLatin1(kFixtureWalletAddress));
    node.fund(fixtureWallet.address, 1'000'000'000);
    const QString mint = node.createMint(6, QStringLiteral("token"), QString::fromLatin1(kFixtureMint));
    node.mintTo(mint, fixtureWallet.address, QStringLiteral("10000000"));
    const QJsonObject fixed{{QStringLiteral("blockhash"), QString::fromLatin1(kFixtureBlockhash)},
                            {QStringLiteral("lastValidBlockHeight"), 100}};
    const auto fixture = [](std::string_view name) {
        for (const auto& f : kWeb3Fixtures)
            if (name == f.name)
                return text(qvcommon::base58Encode(qvcommon::fromHex(f.transaction)));
        return QString();
    };

    node.answerWith(QStringLiteral("getLatestBlockhash"), fixed, 2);
    const auto sol = sign(QString::fromLatin1(kFixtureDestination), lamports(123456789));
    EXPECT_EQ(sol->serializedTransaction(), fixture("solTransferV0"));

    node.answerWith(QStringLiteral("getLatestBlockhash"), fixed, 1);
    const auto spl = sign(QString::fromLatin1(kFixtureDestination),
                          Money::fromInt(2'500'000, tokenOf(mint, 6)), false, mint);
    EXPECT_EQ(spl->serializedTransaction(), fixture("tokenTransferToNewAccount"));
}

} // namespace
