// Transactions of our codec executed by the local Solana runtime (litesvm): it checks the signatures, runs
// the System, SPL Token, Token-2022 and associated-token-account programs, and refuses as a node's preflight
// does.
#include "solana_svm_node.h"

#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_message.h"
#include "wallets/solana/chain/solana_programs.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <vector>

namespace {

using namespace qv::solanachain;
using qv::test::SolanaSvmNode;

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

struct Party {
    explicit Party(std::uint8_t fill)
        : secret(32, fill), key(publicKeyOf(secret)), address(text(encodeAddress(key))) {}
    Bytes secret;
    Bytes key;
    QString address;
};

class SolanaSvmNodeTest : public ::testing::Test {
protected:
    // Signs with `payer` (the only signer) over the node's current blockhash and sends it as base58.
    QString send(const Party& payer, const std::vector<Instruction>& instructions,
                 MessageVersion version = MessageVersion::legacy) {
        const Message message = compileMessage(payer.key, instructions,
                                               *parseAddress(node.latestBlockhash().toStdString()), version);
        const Bytes wire = serializeTransaction(signMessageWith(message, payer.secret));
        return node
            .rpc(QStringLiteral("sendTransaction"),
                 {text(qvcommon::base58Encode(wire)),
                  QJsonObject{{QStringLiteral("encoding"), QStringLiteral("base58")},
                              {QStringLiteral("skipPreflight"), false},
                              {QStringLiteral("preflightCommitment"), QStringLiteral("confirmed")}}})
            .toString();
    }

    SolanaSvmNode node;
    Party wallet{7};
    Party destination{9};
};

TEST_F(SolanaSvmNodeTest, AVersion0SolTransferMovesTheAmountAndTheFeeAndIsRecorded) {
    node.fund(wallet.address, 2'000'000'000);
    const QString signature =
        send(wallet, {systemTransfer(wallet.key, destination.key, 500'000'000)}, MessageVersion::v0);
    EXPECT_EQ(node.lamports(wallet.address), 2'000'000'000 - 500'000'000 - 5000);
    EXPECT_EQ(node.lamports(destination.address), 500'000'000);

    const QJsonArray listed =
        node.rpc(QStringLiteral("getSignaturesForAddress"), {destination.address}).toArray();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.at(0).toObject().value(QStringLiteral("signature")).toString(), signature);
    const QJsonObject answer =
        node.rpc(QStringLiteral("getTransaction"),
                 {signature, QJsonObject{{QStringLiteral("maxSupportedTransactionVersion"), 1}}})
            .toObject();
    const QJsonObject meta = answer.value(QStringLiteral("meta")).toObject();
    EXPECT_EQ(meta.value(QStringLiteral("fee")).toInt(), 5000);
    EXPECT_EQ(meta.value(QStringLiteral("preBalances")).toArray().at(0).toInteger(), 2'000'000'000);
    EXPECT_EQ(meta.value(QStringLiteral("postBalances")).toArray().at(1).toInteger(), 500'000'000);
    EXPECT_EQ(answer.value(QStringLiteral("version")).toInt(-1), 0);
    // A client that knows only legacy transactions is refused this one, as by a node.
    try {
        node.rpc(QStringLiteral("getTransaction"), {signature});
        ADD_FAILURE() << "answered a version-0 transaction to a legacy client";
    } catch (const SolanaSvmNode::RpcError& e) {
        EXPECT_EQ(e.code, -32015);
    }
}

TEST_F(SolanaSvmNodeTest, TokenTransfersCreateTheRecipientAccountUnderEitherTokenProgram) {
    node.fund(wallet.address, 1'000'000'000);
    for (const QString& programName : {QStringLiteral("token"), QStringLiteral("token2022")}) {
        SCOPED_TRACE(programName.toStdString());
        const Bytes program =
            programKey(programName == QStringLiteral("token") ? kTokenProgram : kToken2022Program);
        const QString mintAddress = node.createMint(6, programName);
        const Bytes mint = *parseAddress(mintAddress.toStdString());
        const QString source = node.mintTo(mintAddress, wallet.address, QStringLiteral("10000000"));
        EXPECT_EQ(source.toStdString(), encodeAddress(associatedTokenAddress(wallet.key, mint, program)));
        const Bytes target = associatedTokenAddress(destination.key, mint, program);
        const Bytes sourceKey = *parseAddress(source.toStdString());

        send(wallet,
             {createAssociatedTokenAccountIdempotent(wallet.key, target, destination.key, mint, program),
              transferChecked(program, sourceKey, mint, target, wallet.key, 2'500'000, 6)});
        const QString targetAddress = text(encodeAddress(target));
        EXPECT_EQ(node.tokenAmount(targetAddress), QStringLiteral("2500000"));
        // The account exists now: the transfer alone is enough.
        send(wallet, {transferChecked(program, sourceKey, mint, target, wallet.key, 500'000, 6)});
        EXPECT_EQ(node.tokenAmount(targetAddress), QStringLiteral("3000000"));
        EXPECT_EQ(node.tokenAmount(source), QStringLiteral("7000000"));
    }
}

TEST_F(SolanaSvmNodeTest, AnNftSendClosesTheEmptiedAccountAndReturnsItsRent) {
    node.fund(wallet.address, 1'000'000'000);
    const QJsonObject nft = node.createNft(wallet.address, QStringLiteral("Ape"), QStringLiteral("APE"),
                                           QStringLiteral("https://127.0.0.1/ape.json"));
    const Bytes mint = *parseAddress(nft.value(QStringLiteral("mint")).toString().toStdString());
    const Bytes token = programKey(kTokenProgram);
    const Bytes source = associatedTokenAddress(wallet.key, mint, token);
    const Bytes target = associatedTokenAddress(destination.key, mint, token);
    const qint64 before = node.lamports(wallet.address);
    const qint64 rent = node.rentExemption(static_cast<int>(kTokenAccountSize));
    send(wallet, {createAssociatedTokenAccountIdempotent(wallet.key, target, destination.key, mint, token),
                  transferChecked(token, source, mint, target, wallet.key, 1, 0),
                  closeAccount(token, source, wallet.key, wallet.key)});
    EXPECT_EQ(node.tokenAmount(text(encodeAddress(target))), QStringLiteral("1"));
    EXPECT_EQ(node.rpc(QStringLiteral("getAccountInfo"), {text(encodeAddress(source))}),
              QJsonValue(QJsonValue::Null));
    // The new account's rent out, the closed one's back: only the fee remains.
    EXPECT_EQ(node.lamports(wallet.address), before - 5000);
    EXPECT_GT(rent, 0);
}

TEST_F(SolanaSvmNodeTest, RefusalsComeAsANodesPreflightErrors) {
    node.fund(wallet.address, 1'000'000'000);
    const qint64 rent = node.rentExemption(0);
    const struct {
        const char* name;
        std::function<void()> send;
        int code;
        QString message;
    } cases[] = {
        {"more than the balance",
         [&] { send(wallet, {systemTransfer(wallet.key, destination.key, 2'000'000'000)}); }, -32002,
         QStringLiteral(
             "Transaction simulation failed: Error processing Instruction 0: custom program error: 0x1")},
        {"a new account left below its rent",
         [&] { send(wallet, {systemTransfer(wallet.key, destination.key, rent - 1)}); }, -32002,
         QStringLiteral(
             "Transaction simulation failed: Transaction results in an account (1) with insufficient "
             "funds for rent")},
        {"a payer the chain has never seen",
         [&] { send(destination, {systemTransfer(destination.key, wallet.key, 1000)}); }, -32002,
         QStringLiteral(
             "Transaction simulation failed: Attempt to debit an account but found no record of a prior "
             "credit.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.send();
            ADD_FAILURE() << "accepted";
        } catch (const SolanaSvmNode::RpcError& e) {
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message);
        }
    }

    // A signature over other bytes, and an expired blockhash.
    Message message =
        compileMessage(wallet.key, std::vector{systemTransfer(wallet.key, destination.key, rent)},
                       *parseAddress(node.latestBlockhash().toStdString()), MessageVersion::legacy);
    Transaction tampered = signMessageWith(message, wallet.secret);
    tampered.signatures[0][5] ^= 1;
    const QString expiredWire =
        text(qvcommon::base58Encode(serializeTransaction(signMessageWith(message, wallet.secret))));
    const auto refusal = [&](const QString& wire) {
        try {
            node.rpc(QStringLiteral("sendTransaction"),
                     {wire, QJsonObject{{QStringLiteral("encoding"), QStringLiteral("base58")}}});
        } catch (const SolanaSvmNode::RpcError& e) {
            return QStringLiteral("%1 %2").arg(e.code).arg(QString::fromUtf8(e.what()));
        }
        return QStringLiteral("accepted");
    };
    EXPECT_EQ(refusal(text(qvcommon::base58Encode(serializeTransaction(tampered)))),
              QStringLiteral("-32003 Transaction signature verification failure"));
    node.expireBlockhash();
    EXPECT_EQ(refusal(expiredWire),
              QStringLiteral("-32002 Transaction simulation failed: Blockhash not found"));
    EXPECT_EQ(node.lamports(destination.address), 0);
}

} // namespace
