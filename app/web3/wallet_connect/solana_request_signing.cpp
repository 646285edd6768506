#include "web3/wallet_connect/solana_request_signing.h"

#include "wallets/solana/chain/solana_keys.h"

#include "qvcommon/ed25519.h"
#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

namespace qv {

namespace sc = solanachain;
using qvcommon::Bytes;
using qvcommon::ByteView;

namespace {

// A fault in the parameters; caught at each entry point and answered as malformed parameters.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

SolanaRequestError malformed(const std::exception& e) {
    SolanaRequestError error;
    error.cause = QString::fromUtf8(e.what());
    return error;
}

// Runs `body`; any failure becomes the malformed-parameters answer.
template <class T, class F> SolanaOutcome<T> guarded(F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return malformed(e);
    }
}

QJsonObject paramsObject(const QJsonValue& params) {
    if (!params.isObject())
        throw Malformed("the parameters are not a JSON object");
    return params.toObject();
}

QString text(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString())
        throw Malformed(std::string("\"") + name + "\" is not text");
    return value.toString();
}

bool flag(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isBool())
        throw Malformed(std::string("\"") + name + "\" is not true or false");
    return value.toBool();
}

QJsonArray list(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isArray())
        throw Malformed(std::string("\"") + name + "\" is not a list");
    return value.toArray();
}

Bytes bytesOf(const QByteArray& data) {
    return Bytes(data.begin(), data.end());
}

// Any 32 bytes in base58: program-derived addresses are valid accounts though off the curve.
Bytes address(const QJsonObject& object, const char* name) {
    const std::optional<Bytes> key = sc::parseAddress(text(object, name).toStdString());
    if (!key)
        throw Malformed(std::string("\"") + name + "\" is not the base58 text of 32 bytes");
    return *key;
}

sc::Instruction toInstruction(const QJsonValue& value) {
    if (!value.isObject())
        throw Malformed("an instruction is not an object");
    const QJsonObject object = value.toObject();
    sc::Instruction instruction;
    instruction.programId = address(object, "programId");
    for (const QJsonValue& element : list(object, "data")) {
        const double number = element.toDouble(-1);
        if (!element.isDouble() || number < 0 || number > 255 || number != static_cast<int>(number))
            throw Malformed("an instruction's data holds a value that is not a byte");
        instruction.data.push_back(static_cast<std::uint8_t>(number));
    }
    for (const QJsonValue& key : list(object, "keys")) {
        if (!key.isObject())
            throw Malformed("an instruction's account is not an object");
        const QJsonObject account = key.toObject();
        instruction.accounts.push_back(
            {address(account, "pubkey"), flag(account, "isSigner"), flag(account, "isWritable")});
    }
    return instruction;
}

sc::Transaction decodeTransaction(const QJsonValue& value) {
    if (!value.isString())
        throw Malformed("a transaction is not text");
    const auto decoded =
        QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw Malformed("a transaction is not base64");
    return sc::deserializeTransaction(bytesOf(*decoded));
}

qvcommon::SecureBytes seedOf(const QString& privateKey) {
    if (privateKey.isEmpty())
        throw Malformed("the wallet holds no private key");
    return sc::secretFromPrivateKeyText(privateKey.toStdString());
}

QJsonObject signatureResult(ByteView signature) {
    QJsonObject result;
    result.insert(QStringLiteral("signature"), QString::fromStdString(qvcommon::base58Encode(signature)));
    return result;
}

} // namespace

QString solanaParamsText(const QJsonValue& params) {
    QJsonDocument document;
    if (params.isObject())
        document.setObject(params.toObject());
    else
        document.setArray(params.isArray() ? params.toArray() : QJsonArray{params});
    // Qt indents by four spaces and never breaks a line inside a string, so halving each line's
    // leading spaces gives the two-space form.
    QStringList lines = QString::fromUtf8(document.toJson(QJsonDocument::Indented)).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        line.remove(0, indent / 2);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

SolanaOutcome<SolanaMessageToSign> readSolanaSignMessage(const QJsonValue& params) {
    return guarded<SolanaMessageToSign>([&] {
        const Bytes decoded = qvcommon::base58Decode(text(paramsObject(params), "message").toStdString());
        SolanaMessageToSign message;
        message.bytes =
            QByteArray(reinterpret_cast<const char*>(decoded.data()), static_cast<qsizetype>(decoded.size()));
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        message.text = utf8.decode(message.bytes);
        if (utf8.hasError())
            throw Malformed("the message is not UTF-8");
        return message;
    });
}

SolanaOutcome<QJsonObject> signSolanaMessage(const QString& privateKey, const SolanaMessageToSign& message) {
    return guarded<QJsonObject>(
        [&] { return signatureResult(qvcommon::ed25519::sign(seedOf(privateKey), bytesOf(message.bytes))); });
}

SolanaOutcome<SolanaTransactionToSign> readSolanaSignTransaction(const QJsonValue& params) {
    return guarded<SolanaTransactionToSign>([&] {
        const QJsonObject object = paramsObject(params);
        SolanaTransactionToSign out;
        out.text = solanaParamsText(params);
        if (object.contains(QStringLiteral("transaction"))) {
            out.transaction = decodeTransaction(object.value(QStringLiteral("transaction")));
            return out;
        }
        const Bytes feePayer = address(object, "feePayer");
        const Bytes blockhash = address(object, "recentBlockhash");
        std::vector<sc::Instruction> instructions;
        for (const QJsonValue& instruction : list(object, "instructions"))
            instructions.push_back(toInstruction(instruction));
        out.transaction.message =
            sc::compileMessage(feePayer, instructions, blockhash, sc::MessageVersion::legacy);
        // Every signer's slot absent, as in a transaction nobody has signed yet.
        out.transaction.signatures.assign(out.transaction.message.header.numRequiredSignatures,
                                          Bytes(sc::kSignatureSize, 0));
        return out;
    });
}

SolanaOutcome<QJsonObject> signSolanaTransaction(const QString& privateKey,
                                                 const SolanaTransactionToSign& transaction) {
    return guarded<QJsonObject>([&] {
        return signatureResult(qvcommon::ed25519::sign(
            seedOf(privateKey), sc::serializeMessage(transaction.transaction.message)));
    });
}

SolanaOutcome<QJsonObject> signAllSolanaTransactions(const QString& privateKey, const QJsonValue& params) {
    return guarded<QJsonObject>([&] {
        const QJsonObject object = paramsObject(params);
        const qvcommon::SecureBytes seed = seedOf(privateKey);
        const Bytes wallet = qvcommon::ed25519::publicKeyFromSeed(seed);
        // Everything read and every signer slot found before the first signature.
        std::vector<std::pair<sc::Transaction, std::size_t>> pending;
        for (const QJsonValue& value : list(object, "transactions")) {
            sc::Transaction transaction = decodeTransaction(value);
            const auto& keys = transaction.message.accountKeys;
            const auto signers = keys.begin() + transaction.message.header.numRequiredSignatures;
            const auto slot = std::find(keys.begin(), signers, wallet);
            if (slot == signers)
                throw Malformed("a transaction does not name the wallet as a required signer");
            pending.emplace_back(std::move(transaction), static_cast<std::size_t>(slot - keys.begin()));
        }
        QJsonArray signedTransactions;
        for (auto& [transaction, slot] : pending) {
            const Bytes message = sc::serializeMessage(transaction.message);
            Bytes signature = qvcommon::ed25519::sign(seed, message);
            if (!qvcommon::ed25519::verify(wallet, message, signature))
                throw Malformed("the signature does not verify against the message");
            transaction.signatures.at(slot) = std::move(signature);
            const Bytes wire = sc::serializeTransaction(transaction);
            signedTransactions.append(QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(wire.data()), static_cast<qsizetype>(wire.size()))
                    .toBase64()));
        }
        QJsonObject result;
        result.insert(QStringLiteral("transactions"), signedTransactions);
        return result;
    });
}

} // namespace qv
