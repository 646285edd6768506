#include "wallets/tron/clients/tron_answers.h"

#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/tron_exception.h"

#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace qv::tronwallet {

namespace {

using qvcommon::Bytes;
using qvcommon::ByteView;

QString key(const char* text) {
    return QString::fromLatin1(text);
}

[[noreturn]] void refuse(const QString& what) {
    throw TronAnswerException(what);
}

QJsonObject objectAt(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(key(name));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        refuse(QStringLiteral("The node's \"%1\" is not an object").arg(key(name)));
    return value.toObject();
}

QString textAt(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(key(name));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        refuse(QStringLiteral("The node's \"%1\" is not a text").arg(key(name)));
    return value.toString();
}

qint64 countAt(const QJsonObject& object, const char* name) {
    return readCount(object, key(name)).value_or(0);
}

// Hex of a bounded size; the node writes hex without a prefix, some proxies with one.
Bytes hexAt(const QJsonObject& object, const char* name, qsizetype maxBytes) {
    const QString text = textAt(object, name);
    if (text.size() > 2 * maxBytes + 2)
        refuse(QStringLiteral("The node's \"%1\" is too long").arg(key(name)));
    try {
        return qvcommon::fromHex(text.toStdString());
    } catch (const qvcommon::CryptoError&) {
        refuse(QStringLiteral("The node's \"%1\" is not hexadecimal").arg(key(name)));
    }
}

Bytes addressAt(const QJsonObject& object, const char* name) {
    const QString text = textAt(object, name);
    if (text.size() > 64)
        refuse(QStringLiteral("The node's \"%1\" is no Tron address").arg(key(name)));
    if (auto address = tronchain::parseAddress(text.toStdString()))
        return *address;
    refuse(QStringLiteral("The node's \"%1\" is no Tron address").arg(key(name)));
}

// A node's error answer is an object too; read as an account it would be an empty one.
void refuseError(const QJsonObject& answer) {
    const QJsonValue error = answer.value(key("Error"));
    if (!error.isUndefined())
        refuse(QStringLiteral("The node answered with an error: %1")
                   .arg(error.isString() ? error.toString() : QStringLiteral("(no text)")));
}

} // namespace

QJsonObject readAnswerObject(const QByteArray& body) {
    if (body.size() > kMaxAnswerBytes)
        refuse(QStringLiteral("The node's answer is too large"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse(QStringLiteral("The node's answer is not a JSON object"));
    return document.object();
}

std::optional<qint64> readCount(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString()) {
        const QString text = value.toString();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (!ok || n < 0 || text.size() > 19 || text.startsWith(u'+'))
            refuse(QStringLiteral("The node's \"%1\" is not a count").arg(name));
        return n;
    }
    if (!value.isDouble())
        refuse(QStringLiteral("The node's \"%1\" is not a count").arg(name));
    // Qt keeps integers that fit 64 bits exactly; a fraction or an out-of-range number reads as a double.
    const qint64 n = value.toInteger(-1);
    if (n < 0 || static_cast<double>(n) != value.toDouble())
        refuse(QStringLiteral("The node's \"%1\" is not a count").arg(name));
    return n;
}

qint64 readAccountBalance(const QJsonObject& answer) {
    refuseError(answer);
    return countAt(answer, "balance");
}

qint64 AccountResource::availableBandwidth() const {
    const qint64 total = freeNetLimit + netLimit;
    const qint64 used = freeNetUsed + netUsed;
    return total - used;
}

qint64 AccountResource::energy() const {
    return std::max<qint64>(0, energyLimit - energyUsed);
}

AccountResource readAccountResource(const QJsonObject& answer) {
    refuseError(answer);
    AccountResource r;
    // Each is below 2^62 so that the sums above cannot overflow.
    const auto bounded = [&](const char* name) {
        const qint64 v = countAt(answer, name);
        if (v > (qint64(1) << 60))
            refuse(QStringLiteral("The node's \"%1\" is out of range").arg(key(name)));
        return v;
    };
    r.freeNetLimit = bounded("freeNetLimit");
    r.freeNetUsed = bounded("freeNetUsed");
    r.netLimit = bounded("NetLimit");
    r.netUsed = bounded("NetUsed");
    r.energyLimit = bounded("EnergyLimit");
    r.energyUsed = bounded("EnergyUsed");
    return r;
}

QMap<QString, qint64> readChainParameters(const QJsonObject& answer) {
    const QJsonValue list = answer.value(key("chainParameter"));
    if (!list.isArray())
        refuse(QStringLiteral("The node's chain parameters are not a list"));
    QMap<QString, qint64> out;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            refuse(QStringLiteral("A chain parameter is not an object"));
        const QJsonObject pair = entry.toObject();
        const QString name = textAt(pair, "key");
        if (name.isEmpty() || name.size() > 128)
            refuse(QStringLiteral("A chain parameter has no key"));
        // Some parameters are negative flags; only the prices are used and they are counts.
        const QJsonValue value = pair.value(key("value"));
        out.insert(name, value.isDouble() ? value.toInteger(-1) : countAt(pair, "value"));
    }
    return out;
}

NowBlock readNowBlock(const QJsonObject& answer) {
    NowBlock block;
    block.blockId = hexAt(answer, "blockID", 32);
    if (block.blockId.size() != 32)
        refuse(QStringLiteral("The node's block has no id"));
    const QJsonObject raw = objectAt(objectAt(answer, "block_header"), "raw_data");
    block.number = countAt(raw, "number");
    block.timestamp = countAt(raw, "timestamp");
    qint64 idNumber = 0;
    for (int i = 0; i < 8; ++i)
        idNumber = (idNumber << 8) | block.blockId[static_cast<std::size_t>(i)];
    if (idNumber != block.number || block.timestamp == 0)
        refuse(QStringLiteral("The node's block id does not match its header"));
    return block;
}

ConstantCall readConstantCall(const QJsonObject& answer) {
    ConstantCall call;
    const QJsonObject result = objectAt(answer, "result");
    call.transaction = objectAt(answer, "transaction");
    bool retFailed = false;
    const QJsonValue ret = call.transaction.value(key("ret"));
    if (ret.isArray()) {
        for (const QJsonValue& entry : ret.toArray())
            if (!entry.isObject() || !entry.toObject().isEmpty())
                retFailed = true;
    } else if (!ret.isUndefined() && !ret.isNull()) {
        retFailed = true;
    }
    call.success = !answer.contains(key("Error")) && result.value(key("result")).toBool(false) && !retFailed;
    if (!call.success) {
        if (result.value(key("message")).isString())
            call.errorText = result.value(key("message")).toString();
        else if (answer.value(key("Error")).isString())
            call.errorText = answer.value(key("Error")).toString();
        else if (ret.isArray())
            call.errorText = QString::fromUtf8(QJsonDocument(ret.toArray()).toJson(QJsonDocument::Compact));
        else if (ret.isObject())
            call.errorText = QString::fromUtf8(QJsonDocument(ret.toObject()).toJson(QJsonDocument::Compact));
        else
            call.errorText = QStringLiteral("null");
        return call;
    }
    call.energyUsed = countAt(answer, "energy_used");
    const QJsonValue results = answer.value(key("constant_result"));
    if (results.isArray() && !results.toArray().isEmpty()) {
        const QJsonObject holder{{key("r"), results.toArray().first()}};
        call.firstResult = hexAt(holder, "r", 64 * 1024);
    } else if (!results.isUndefined() && !results.isNull() && !results.isArray()) {
        refuse(QStringLiteral("The node's \"constant_result\" is not a list"));
    }
    return call;
}

tronchain::RawData checkedCallRawData(const QJsonObject& transaction, ByteView owner21, ByteView contract21,
                                      ByteView callData, qint64 nowMs) {
    const QJsonObject raw = objectAt(transaction, "raw_data");
    if (raw.isEmpty())
        refuse(QStringLiteral("The node built no transaction"));
    const QJsonValue contracts = raw.value(key("contract"));
    if (!contracts.isArray() || contracts.toArray().size() != 1 || !contracts.toArray().first().isObject())
        refuse(QStringLiteral("The node's transaction is not one contract call"));
    const QJsonObject contract = contracts.toArray().first().toObject();
    const QJsonObject parameter = objectAt(contract, "parameter");
    const QJsonObject value = objectAt(parameter, "value");
    if (textAt(contract, "type") != key("TriggerSmartContract") ||
        textAt(parameter, "type_url") != key(tronchain::kTriggerTypeUrl) ||
        countAt(contract, "Permission_id") != 0)
        refuse(QStringLiteral("The node's transaction is not one contract call"));
    const Bytes owner = addressAt(value, "owner_address");
    const Bytes target = addressAt(value, "contract_address");
    const Bytes data = hexAt(value, "data", 64 * 1024);
    if (owner != Bytes(owner21.begin(), owner21.end()) ||
        target != Bytes(contract21.begin(), contract21.end()) ||
        data != Bytes(callData.begin(), callData.end()))
        refuse(QStringLiteral("The node's transaction is not the transfer the wallet asked for"));
    if (countAt(value, "call_value") != 0 || countAt(value, "call_token_value") != 0 ||
        countAt(value, "token_id") != 0)
        refuse(QStringLiteral("The node's transaction pays more than the transfer"));
    for (const QString& other : value.keys())
        if (other != key("owner_address") && other != key("contract_address") && other != key("data") &&
            other != key("call_value") && other != key("call_token_value") && other != key("token_id"))
            refuse(QStringLiteral("The node's transaction holds an unknown field"));
    if (!textAt(raw, "data").isEmpty())
        refuse(QStringLiteral("The node's transaction carries a memo"));

    tronchain::RawData out;
    out.refBlockBytes = hexAt(raw, "ref_block_bytes", 2);
    out.refBlockHash = hexAt(raw, "ref_block_hash", 8);
    out.expiration = countAt(raw, "expiration");
    out.timestamp = countAt(raw, "timestamp");
    if (out.refBlockBytes.size() != 2 || out.refBlockHash.size() != 8)
        refuse(QStringLiteral("The node's transaction has no reference block"));
    if (out.expiration <= nowMs)
        refuse(QStringLiteral("The node's transaction has expired"));
    out.contracts.push_back(tronchain::packTrigger({owner, target, 0, data, 0, 0}));

    const QString rawHex = textAt(transaction, "raw_data_hex");
    if (!rawHex.isEmpty()) {
        tronchain::RawData theirs;
        try {
            theirs = tronchain::decodeRawData(hexAt(transaction, "raw_data_hex", 64 * 1024));
        } catch (const tronchain::ProtobufError&) {
            refuse(QStringLiteral("The node's transaction bytes do not decode"));
        }
        theirs.feeLimit = 0;
        if (theirs != out)
            refuse(QStringLiteral("The node's transaction bytes differ from its raw data"));
    }
    return out;
}

BroadcastResult readBroadcast(const QJsonObject& answer) {
    BroadcastResult r;
    r.accepted = answer.value(key("result")).toBool(false);
    if (r.accepted) {
        r.txid = textAt(answer, "txid");
        return r;
    }
    const QString error =
        answer.value(key("Error")).isString() ? answer.value(key("Error")).toString() : QString();
    if (!error.isEmpty())
        r.errorText = error.mid(error.lastIndexOf(u':') + 1).trimmed();
    else if (answer.value(key("message")).isString())
        r.errorText = answer.value(key("message")).toString();
    return r;
}

TransactionInfoAnswer readTransactionInfo(const QJsonObject& answer, const QString& id) {
    refuseError(answer);
    TransactionInfoAnswer out;
    if (answer.isEmpty())
        return out;
    if (textAt(answer, "id").toLower() != id.toLower())
        refuse(QStringLiteral("The node answered about another transaction"));
    out.found = true;
    out.blockNumber = countAt(answer, "blockNumber");
    out.blockTimestamp = countAt(answer, "blockTimeStamp");
    out.fee = countAt(answer, "fee");
    // A contract's failure shows in "result" ("FAILED") and in the receipt's own result; a plain transfer
    // has neither.
    const QString receiptResult = textAt(objectAt(answer, "receipt"), "result");
    out.failed = textAt(answer, "result") == QStringLiteral("FAILED") ||
                 (!receiptResult.isEmpty() && receiptResult != QStringLiteral("SUCCESS"));
    return out;
}

} // namespace qv::tronwallet
