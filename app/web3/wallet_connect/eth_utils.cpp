#include "web3/wallet_connect/eth_utils.h"

#include "core_services/print_v.h"
#include "eip712/eip712.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "wallets/evm/utils/evm_address.h"
#include "qvcommon/secp256k1.h"
#include "wallets/evm/utils/evm_signer.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QVariant>

namespace qv {

namespace {

// Typed data nested deeper than this is written in its plain form instead of field by field.
constexpr int kMaxSummaryDepth = 32;

const QString kPersonalSign = QStringLiteral("personal_sign");

// Texts as they are, numbers and booleans in their JSON form, lists and objects as compact JSON.
QString plainText(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return v.toVariant().toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString formatMessageFields(const QJsonObject& values, const QJsonArray& fields, const QJsonObject& types,
                            int depth) {
    QString out;
    for (const QJsonValue& f : fields) {
        const QJsonObject field = f.toObject();
        const QString name = field.value(QStringLiteral("name")).toString();
        const QString type = field.value(QStringLiteral("type")).toString();
        if (!values.contains(name))
            continue;
        const QJsonValue value = values.value(name);
        const QString label = name.left(1).toUpper() + name.mid(1).toLower();
        QString text;
        if (types.contains(type) && value.isObject() && depth < kMaxSummaryDepth) {
            const QJsonObject nested = value.toObject();
            if (type == QStringLiteral("Person"))
                text = plainText(nested.value(QStringLiteral("name"))) + QStringLiteral(" (") +
                       plainText(nested.value(QStringLiteral("wallet"))) + QStringLiteral(")");
            else
                text = formatMessageFields(nested, types.value(type).toArray(), types, depth + 1);
        } else {
            text = plainText(value);
        }
        out += label + QStringLiteral(": ") + text + QLatin1Char('\n');
    }
    return out;
}

QString hexSignature(const qvcommon::Bytes& rsv) { return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(rsv)); }

} // namespace

bool EthUtils::isEvmAddress(const QString& text) { return evmchain::parseAddress(text.toStdString()).has_value(); }

std::optional<QString> EthUtils::getAddressFromSessionRequest(const QString& method, const QJsonValue& params) {
    if (!params.isArray()) {
        printV(QStringLiteral("getAddressFromSessionRequest: the parameters are not a list"));
        return std::nullopt;
    }
    QJsonArray list = params.toArray();
    for (const QJsonValue& v : list) {
        if (!v.isString() && !v.isNull()) {
            printV(QStringLiteral("getAddressFromSessionRequest: a parameter is neither a text nor null"));
            return std::nullopt;
        }
    }
    if (method == kPersonalSign && !list.isEmpty())
        list.removeFirst();
    for (const QJsonValue& v : list)
        if (v.isString() && isEvmAddress(v.toString()))
            return v.toString();
    printV(QStringLiteral("getAddressFromSessionRequest: no account in the parameters"));
    return std::nullopt;
}

std::optional<QJsonValue> EthUtils::getDataFromSessionRequest(const QString& method, const QJsonValue& params) {
    if (!params.isArray() || params.toArray().isEmpty()) {
        printV(QStringLiteral("getDataFromSessionRequest no parameters"));
        return std::nullopt;
    }
    const QJsonArray list = params.toArray();
    if (method == kPersonalSign)
        return list.first();
    const std::optional<QString> account = getAddressFromSessionRequest(method, params);
    if (!account)
        return list.first();
    for (const QJsonValue& v : list)
        if (v != QJsonValue(*account))
            return v;
    printV(QStringLiteral("getDataFromSessionRequest no parameter besides the account"));
    return std::nullopt;
}

std::optional<QJsonObject> EthUtils::getTransactionFromSessionRequest(const QJsonValue& params) {
    const QJsonArray list = params.toArray();
    if (!params.isArray() || list.isEmpty() || !list.first().isObject()) {
        printV(QStringLiteral("getTransactionFromSessionRequest no transaction object"));
        return std::nullopt;
    }
    return list.first().toObject();
}

std::optional<QString> EthUtils::getUtf8Message(const QString& text) {
    if (!text.startsWith(QStringLiteral("0x")))
        return text;
    qvcommon::Bytes bytes;
    try {
        bytes = qvcommon::fromHex(text.mid(2).toStdString());
    } catch (const qvcommon::CryptoError&) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString EthUtils::extractPermitData(const QJsonValue& params) {
    const QString invalid = QStringLiteral("Invalid typed data format");
    if (!params.isArray() || params.toArray().size() < 2)
        return invalid;
    // The typed data is the second parameter, or the first when the second is the account.
    const QJsonArray list = params.toArray();
    const bool accountSecond = list[1].isString() && isEvmAddress(list[1].toString());
    const std::optional<QJsonValue> data = accountSecond ? list[0] : list[1];
    QJsonObject document;
    if (data && data->isObject()) {
        document = data->toObject();
    } else if (data && data->isString()) {
        const QJsonDocument parsed = QJsonDocument::fromJson(data->toString().toUtf8());
        if (!parsed.isObject())
            return invalid;
        document = parsed.object();
    } else {
        return invalid;
    }
    const QJsonObject domain = document.value(QStringLiteral("domain")).toObject();
    const auto domainText = [&](const char* key) {
        const QJsonValue v = domain.value(QLatin1String(key));
        return v.isUndefined() ? QString() : plainText(v);
    };
    const QJsonValue primary = document.value(QStringLiteral("primaryType"));
    const QString primaryType = primary.isUndefined() ? QString() : plainText(primary);
    const QJsonObject types = document.value(QStringLiteral("types")).toObject();
    const QJsonObject message = document.value(QStringLiteral("message")).toObject();
    const QString lines = types.contains(primaryType)
                              ? formatMessageFields(message, types.value(primaryType).toArray(), types, 0)
                              : plainText(message);
    return QStringLiteral("Domain Name: ") + domainText("name") + QStringLiteral("\nVersion: ") +
           domainText("version") + QStringLiteral("\nChain ID: ") + domainText("chainId") +
           QStringLiteral("\nVerifying Contract: ") + domainText("verifyingContract") +
           QStringLiteral("\nPrimary Type: ") + primaryType + QStringLiteral("\n\nMessage:\n") + lines;
}

QString EthUtils::signPersonalMessage(const QByteArray& message, qvcommon::ByteView privateKey) {
    evmchain::EvmKeySigner signer(privateKey);
    return hexSignature(signer.signPersonalMessage(qvcommon::view(std::string_view(message.constData(),
                                                                                   static_cast<std::size_t>(message.size())))));
}

std::optional<QString> EthUtils::recoverSigner(const QByteArray& message, const QString& signature,
                                               bool personalPrefix) {
    try {
        qvcommon::Bytes sig = qvcommon::fromHex(signature.trimmed().toStdString());
        if (sig.size() != 65)
            return std::nullopt;
        if (sig[64] >= 27)
            sig[64] = static_cast<std::uint8_t>(sig[64] - 27);
        const qvcommon::ByteView bytes(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                       static_cast<std::size_t>(message.size()));
        const qvcommon::Hash256 hash =
            personalPrefix ? qvcommon::personalMessageHash(bytes) : qvcommon::keccak256(bytes);
        const qvcommon::Bytes key = qvcommon::secp256k1::recoverPublicKey(sig, hash, false);
        return QString::fromStdString(evmchain::toLowerAddress(evmchain::addressFromPublicKey(key)));
    } catch (const qvcommon::CryptoError&) {
        return std::nullopt;
    }
}

QString EthUtils::signTypedData(const QString& typedDataJson, qvcommon::ByteView privateKey) {
    const QByteArray utf8 = typedDataJson.toUtf8();
    const auto document = qvcommon::eip712::TypedData::parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    const qvcommon::Hash256 digest = document.signingHash();
    evmchain::EvmKeySigner signer(privateKey);
    const evmchain::EvmSignature sig = signer.signDigest(digest);
    qvcommon::Bytes rsv = sig.r;
    rsv.insert(rsv.end(), sig.s.begin(), sig.s.end());
    rsv.push_back(static_cast<std::uint8_t>(27 + sig.recoveryId));
    return hexSignature(rsv);
}

} // namespace qv
