// The Solana request signing core: each answer judged by @solana/web3.js under node
// (tests/oracles/solana_wc_verify.mjs), and signed transactions accepted by the local Solana node.

#include "web3/wallet_connect/solana_request_signing.h"

#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"

#include "qvcommon/encoding.h"

#include "child_process.h"
#include "qstring_printer.h"
#include "solana_svm_node.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace sc = solanachain;
using qvcommon::Bytes;

const QString kSeedHex = QStringLiteral("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");

QString text(const std::string& s) {
    return QString::fromStdString(s);
}
QString b64(const Bytes& bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
            .toBase64());
}
QString b58(const QByteArray& bytes) {
    return text(qvcommon::base58Encode(Bytes(bytes.begin(), bytes.end())));
}
Bytes fromB64(const QString& t) {
    const QByteArray bytes = QByteArray::fromBase64(t.toLatin1());
    return Bytes(bytes.begin(), bytes.end());
}

struct Party {
    explicit Party(Bytes secret_) : secret(std::move(secret_)), key(sc::publicKeyOf(secret)) {}
    QString address() const { return text(sc::encodeAddress(key)); }
    Bytes secret;
    Bytes key;
};

const Party& wallet() {
    static const Party party(qvcommon::fromHex(kSeedHex.toStdString()));
    return party;
}
const Party& other() {
    static const Party party(Bytes(32, 9));
    return party;
}
const Party& destination() {
    static const Party party(Bytes(32, 5));
    return party;
}
const Bytes kBlockhash(32, 0x42);

// An unsigned transaction on the wire: every signer's slot zero.
Bytes unsignedWire(const sc::Message& message) {
    return sc::serializeTransaction(
        {std::vector<Bytes>(message.header.numRequiredSignatures, Bytes(64, 0)), message});
}
Bytes transfer(const Party& payer, const Party& to, sc::MessageVersion version,
               const Bytes& blockhash = kBlockhash, std::uint64_t lamports = 1000) {
    const sc::Instruction instruction = sc::systemTransfer(payer.key, to.key, lamports);
    return unsignedWire(sc::compileMessage(payer.key, std::span(&instruction, 1), blockhash, version));
}
// Paid by `other`, the wallet a second signer; `other` has signed already.
Bytes coSigned() {
    const sc::Instruction instruction = sc::systemTransfer(wallet().key, destination().key, 7);
    const sc::Message message =
        sc::compileMessage(other().key, std::span(&instruction, 1), kBlockhash, sc::MessageVersion::legacy);
    sc::Transaction transaction = sc::signMessageWith(message, other().secret);
    return sc::serializeTransaction(transaction);
}

// An account the token program derives for the wallet: off the curve.
Bytes pda() {
    const Bytes token = sc::programKey(sc::kTokenProgram);
    return sc::associatedTokenAddress(wallet().key, destination().key, token);
}

// The oracle's answers to the cases, in order.
std::vector<QString> judge(const QJsonArray& cases) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        ADD_FAILURE() << "node is not installed (scripts/install-deps)";
        return {};
    }
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(test::childEnvironment(home.path()));
    process.setWorkingDirectory(QStringLiteral(QV_TESTS_DIR));
    process.start(node, {QStringLiteral(QV_TESTS_DIR "/oracles/solana_wc_verify.mjs")});
    process.write(QJsonDocument(cases).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "the web3.js oracle failed (npm ci in tests/?): "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    std::vector<QString> answers;
    for (const QJsonValue& answer : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
        answers.push_back(answer.toString());
    return answers;
}

// Expects the oracle to answer `expected` for each case named by `names`.
void expectJudged(const QJsonArray& cases, const std::vector<std::string>& names,
                  const std::vector<QString>& expected) {
    const std::vector<QString> answers = judge(cases);
    ASSERT_EQ(answers.size(), expected.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], expected[i]) << names[i];
}

QJsonObject obj(std::initializer_list<std::pair<QString, QJsonValue>> members) {
    QJsonObject o;
    for (const auto& [key, value] : members)
        o.insert(key, value);
    return o;
}

template <class T> const SolanaRequestError* errorOf(const SolanaOutcome<T>& outcome) {
    return std::get_if<SolanaRequestError>(&outcome);
}

void expectMalformed(const SolanaRequestError* error, const std::string& row) {
    ASSERT_NE(error, nullptr) << row;
    EXPECT_EQ(error->code, 11002) << row;
    EXPECT_EQ(error->message, QStringLiteral("Malformed request parameters.")) << row;
    EXPECT_FALSE(error->cause.contains(kSeedHex)) << row;
}

TEST(SolanaRequestSigning, SignMessage) {
    const struct Row {
        std::string name;
        QJsonValue params;
        QString key;
        QString shown; // null: malformed
    } rows[] = {
        {"Hello", obj({{"message", b58("Hello")}}), kSeedHex, QStringLiteral("Hello")},
        {"multi-byte UTF-8", obj({{"message", b58(QStringLiteral("Grüße ✓").toUtf8())}}), kSeedHex,
         QStringLiteral("Grüße ✓")},
        {"empty", obj({{"message", QString()}}), kSeedHex, QString("")},
        {"not UTF-8", obj({{"message", b58(QByteArray("\xff\xfe", 2))}}), kSeedHex, {}},
        {"truncated UTF-8", obj({{"message", b58(QByteArray("ok\xe2\x82", 4))}}), kSeedHex, {}},
        {"not base58", obj({{"message", QStringLiteral("0OIl")}}), kSeedHex, {}},
        {"message not text", obj({{"message", 5}}), kSeedHex, {}},
        {"no message", obj({}), kSeedHex, {}},
        {"parameters a list", QJsonArray{b58("Hello")}, kSeedHex, {}},
        {"wallet without a private key", obj({{"message", b58("Hello")}}), QString(), {}},
    };
    QJsonArray cases;
    std::vector<std::string> names;
    for (const Row& row : rows) {
        const auto read = readSolanaSignMessage(row.params);
        if (row.shown.isNull() && errorOf(read)) {
            expectMalformed(errorOf(read), row.name);
            continue;
        }
        ASSERT_EQ(errorOf(read), nullptr) << row.name << ": " << errorOf(read)->cause.toStdString();
        const auto& message = std::get<SolanaMessageToSign>(read);
        const auto signedMessage = signSolanaMessage(row.key, message);
        if (row.shown.isNull()) {
            expectMalformed(errorOf(signedMessage), row.name);
            continue;
        }
        EXPECT_EQ(message.text, row.shown) << row.name;
        ASSERT_EQ(errorOf(signedMessage), nullptr) << row.name;
        const QJsonObject result = std::get<QJsonObject>(signedMessage);
        EXPECT_EQ(result.keys(), QStringList{QStringLiteral("signature")}) << row.name;
        cases.append(obj({{"kind", "message"},
                          {"message", QString::fromLatin1(message.bytes.toBase64())},
                          {"signature", result.value(QStringLiteral("signature"))},
                          {"address", wallet().address()}}));
        names.push_back(row.name);
    }
    expectJudged(cases, names, std::vector<QString>(names.size(), QStringLiteral("ok")));
}

QJsonObject instructionJson(const sc::Instruction& instruction) {
    QJsonArray data;
    for (std::uint8_t byte : instruction.data)
        data.append(byte);
    QJsonArray keys;
    for (const sc::AccountMeta& account : instruction.accounts)
        keys.append(obj({{"pubkey", text(sc::encodeAddress(account.publicKey))},
                         {"isSigner", account.isSigner},
                         {"isWritable", account.isWritable}}));
    return obj(
        {{"programId", text(sc::encodeAddress(instruction.programId))}, {"data", data}, {"keys", keys}});
}

QJsonObject instructionsParams(const Party& payer, const QJsonArray& instructions) {
    return obj({{"feePayer", payer.address()},
                {"recentBlockhash", text(qvcommon::base58Encode(kBlockhash))},
                {"instructions", instructions}});
}

TEST(SolanaRequestSigning, SignTransaction) {
    // The wallet moves lamports into an account the token program derives, and writes to it.
    const Bytes derived = pda();
    sc::Instruction toPda = sc::systemTransfer(wallet().key, derived, 1000);
    toPda.accounts.push_back({derived, false, true});
    const QJsonObject pdaInstruction = instructionJson(toPda);
    auto with = [&](const char* member, const QJsonValue& value) {
        QJsonObject changed = pdaInstruction;
        changed.insert(QLatin1String(member), value);
        return QJsonArray{changed};
    };
    auto withAccount = [&](const char* member, const QJsonValue& value) {
        QJsonArray keys = pdaInstruction.value(QStringLiteral("keys")).toArray();
        QJsonObject account = keys.at(0).toObject();
        account.insert(QLatin1String(member), value);
        keys.replace(0, account);
        return with("keys", keys);
    };
    const QString shortKey = text(qvcommon::base58Encode(Bytes(31, 1)));

    const struct Row {
        std::string name;
        QJsonObject params;
        bool ok;
    } rows[] = {
        {"legacy transaction",
         obj({{"transaction", b64(transfer(wallet(), destination(), sc::MessageVersion::legacy))}}), true},
        {"version 0 transaction",
         obj({{"transaction", b64(transfer(wallet(), destination(), sc::MessageVersion::v0))}}), true},
        {"transaction signed by another already", obj({{"transaction", b64(coSigned())}}), true},
        {"transaction the wallet does not sign",
         obj({{"transaction", b64(transfer(other(), destination(), sc::MessageVersion::legacy))}}), true},
        {"instructions naming a derived address", instructionsParams(wallet(), QJsonArray{pdaInstruction}),
         true},
        {"instructions paid by another",
         instructionsParams(other(), QJsonArray{instructionJson(sc::systemTransfer(other().key, derived, 5)),
                                                pdaInstruction}),
         true},
        {"transaction not base64", obj({{"transaction", QStringLiteral("*not base64*")}}), false},
        {"transaction bytes not a transaction", obj({{"transaction", b64(Bytes{1, 2, 3})}}), false},
        {"transaction not text", obj({{"transaction", 1}}), false},
        {"fee payer of 31 bytes",
         obj({{"feePayer", shortKey},
              {"recentBlockhash", text(qvcommon::base58Encode(kBlockhash))},
              {"instructions", QJsonArray{pdaInstruction}}}),
         false},
        {"no blockhash",
         obj({{"feePayer", wallet().address()}, {"instructions", QJsonArray{pdaInstruction}}}), false},
        {"instructions not a list",
         obj({{"feePayer", wallet().address()},
              {"recentBlockhash", text(qvcommon::base58Encode(kBlockhash))},
              {"instructions", pdaInstruction}}),
         false},
        {"data missing", instructionsParams(wallet(), with("data", QJsonValue::Undefined)), false},
        {"data beyond a byte", instructionsParams(wallet(), with("data", QJsonArray{256})), false},
        {"data not integers", instructionsParams(wallet(), with("data", QJsonArray{1.5})), false},
        {"program id not base58", instructionsParams(wallet(), with("programId", QStringLiteral("0O"))),
         false},
        {"account of 31 bytes", instructionsParams(wallet(), withAccount("pubkey", shortKey)), false},
        {"isSigner not a boolean", instructionsParams(wallet(), withAccount("isSigner", 1)), false},
        {"isWritable missing", instructionsParams(wallet(), withAccount("isWritable", QJsonValue::Undefined)),
         false},
    };
    QJsonArray cases{obj({{"kind", "curve"}, {"address", text(sc::encodeAddress(derived))}})};
    std::vector<std::string> names{"the derived address"};
    std::vector<QString> expected{QStringLiteral("off")};
    for (const Row& row : rows) {
        const auto read = readSolanaSignTransaction(row.params);
        if (!row.ok) {
            expectMalformed(errorOf(read), row.name);
            continue;
        }
        ASSERT_EQ(errorOf(read), nullptr) << row.name << ": " << errorOf(read)->cause.toStdString();
        const auto& transaction = std::get<SolanaTransactionToSign>(read);
        EXPECT_EQ(transaction.text, solanaParamsText(row.params)) << row.name;
        const auto signedTransaction = signSolanaTransaction(kSeedHex, transaction);
        ASSERT_EQ(errorOf(signedTransaction), nullptr) << row.name;
        const QJsonObject result = std::get<QJsonObject>(signedTransaction);
        EXPECT_EQ(result.keys(), QStringList{QStringLiteral("signature")}) << row.name;
        QJsonObject check =
            obj({{"signature", result.value(QStringLiteral("signature"))}, {"address", wallet().address()}});
        if (row.params.contains(QStringLiteral("transaction"))) {
            check.insert(QStringLiteral("kind"), QStringLiteral("transaction"));
            check.insert(QStringLiteral("transaction"), row.params.value(QStringLiteral("transaction")));
        } else {
            check.insert(QStringLiteral("kind"), QStringLiteral("instructions"));
            check.insert(QStringLiteral("params"), row.params);
        }
        cases.append(check);
        names.push_back(row.name);
        expected.push_back(QStringLiteral("ok"));
    }
    EXPECT_TRUE(std::holds_alternative<SolanaRequestError>(
        signSolanaTransaction(QString(), std::get<SolanaTransactionToSign>(readSolanaSignTransaction(
                                             instructionsParams(wallet(), QJsonArray{pdaInstruction}))))));
    expectJudged(cases, names, expected);
}

TEST(SolanaRequestSigning, TheSheetShowsTheParametersIndentedByTwoSpaces) {
    const QJsonObject params =
        obj({{"transaction", "AQ=="}, {"options", obj({{"list", QJsonArray{1, "a b"}}})}});
    EXPECT_EQ(solanaParamsText(params), QStringLiteral("{\n"
                                                       "  \"options\": {\n"
                                                       "    \"list\": [\n"
                                                       "      1,\n"
                                                       "      \"a b\"\n"
                                                       "    ]\n"
                                                       "  },\n"
                                                       "  \"transaction\": \"AQ==\"\n"
                                                       "}"));
}

TEST(SolanaRequestSigning, SignAllTransactions) {
    const QString legacy = b64(transfer(wallet(), destination(), sc::MessageVersion::legacy));
    const QString v0 = b64(transfer(wallet(), other(), sc::MessageVersion::v0));
    const QString coSignedText = b64(coSigned());
    const QString notSigner = b64(transfer(other(), destination(), sc::MessageVersion::legacy));
    // The wallet among the accounts, but only as one that receives.
    const QString onlyReceives = b64(transfer(other(), wallet(), sc::MessageVersion::legacy));

    const struct Row {
        std::string name;
        QJsonObject params;
        QString key;
        bool ok;
    } rows[] = {
        {"three", obj({{"transactions", QJsonArray{legacy, v0, coSignedText}}}), kSeedHex, true},
        {"one", obj({{"transactions", QJsonArray{coSignedText}}}), kSeedHex, true},
        {"none", obj({{"transactions", QJsonArray{}}}), kSeedHex, true},
        {"one without the wallet as signer", obj({{"transactions", QJsonArray{legacy, notSigner, v0}}}),
         kSeedHex, false},
        {"the wallet only receives", obj({{"transactions", QJsonArray{onlyReceives}}}), kSeedHex, false},
        {"no transactions member", obj({{"transaction", legacy}}), kSeedHex, false},
        {"transactions not a list", obj({{"transactions", legacy}}), kSeedHex, false},
        {"one not base64", obj({{"transactions", QJsonArray{legacy, QStringLiteral("%%")}}}), kSeedHex,
         false},
        {"one not text", obj({{"transactions", QJsonArray{legacy, 3}}}), kSeedHex, false},
        {"wallet without a private key", obj({{"transactions", QJsonArray{legacy}}}), QString(), false},
    };
    QJsonArray cases;
    std::vector<std::string> names;
    for (const Row& row : rows) {
        const auto outcome = signAllSolanaTransactions(row.key, row.params);
        if (!row.ok) {
            expectMalformed(errorOf(outcome), row.name);
            continue;
        }
        ASSERT_EQ(errorOf(outcome), nullptr) << row.name << ": " << errorOf(outcome)->cause.toStdString();
        const QJsonObject result = std::get<QJsonObject>(outcome);
        EXPECT_EQ(result.keys(), QStringList{QStringLiteral("transactions")}) << row.name;
        const QJsonArray given = row.params.value(QStringLiteral("transactions")).toArray();
        const QJsonArray answered = result.value(QStringLiteral("transactions")).toArray();
        ASSERT_EQ(answered.size(), given.size()) << row.name;
        for (qsizetype i = 0; i < given.size(); ++i) {
            // Same message, the other signers' slots as they came, in the order given.
            const sc::Transaction before = sc::deserializeTransaction(fromB64(given.at(i).toString()));
            const sc::Transaction after = sc::deserializeTransaction(fromB64(answered.at(i).toString()));
            EXPECT_EQ(after.message, before.message) << row.name << " #" << i;
            for (std::size_t s = 0; s < before.signatures.size(); ++s) {
                if (before.message.accountKeys[s] != wallet().key) {
                    EXPECT_EQ(after.signatures[s], before.signatures[s]) << row.name << " #" << i;
                }
            }
            cases.append(
                obj({{"kind", "signed"}, {"transaction", answered.at(i)}, {"address", wallet().address()}}));
            names.push_back(row.name + " #" + std::to_string(i));
            // The co-signer's signature still holds.
            if (given.at(i).toString() == coSignedText) {
                cases.append(obj(
                    {{"kind", "signed"}, {"transaction", answered.at(i)}, {"address", other().address()}}));
                names.push_back(row.name + " #" + std::to_string(i) + " co-signer");
            }
        }
    }
    expectJudged(cases, names, std::vector<QString>(names.size(), QStringLiteral("ok")));
}

TEST(SolanaRequestSigning, TheLocalNodeAcceptsASignedTransaction) {
    constexpr std::uint64_t kLamports = 5'000'000;
    test::SolanaSvmNode node;
    node.fund(wallet().address(), 2'000'000'000);
    const Bytes blockhash = *sc::parseAddress(node.latestBlockhash().toStdString());
    const QJsonObject params = obj(
        {{"transactions",
          QJsonArray{b64(transfer(wallet(), destination(), sc::MessageVersion::v0, blockhash, kLamports))}}});
    const auto outcome = signAllSolanaTransactions(kSeedHex, params);
    ASSERT_EQ(errorOf(outcome), nullptr);
    const QString signedText =
        std::get<QJsonObject>(outcome).value(QStringLiteral("transactions")).toArray().at(0).toString();
    node.rpc(QStringLiteral("sendTransaction"),
             {signedText, obj({{"encoding", "base64"}, {"preflightCommitment", "confirmed"}})});
    EXPECT_EQ(node.lamports(destination().address()), static_cast<qint64>(kLamports));
}

} // namespace
} // namespace qv
