#include "web3/wallet_connect/evm_request_signing.h"

#include "eip712/eip712.h"
#include "qvcommon/encoding.h"
#include "web3/wallet_connect/eth_utils.h"

namespace qv {

namespace {

EvmRequestError malformed(const QString& cause) {
    EvmRequestError e;
    e.cause = cause;
    return e;
}

std::optional<qvcommon::SecureBytes> keyOf(const QString& privateKey) {
    if (privateKey.isEmpty())
        return std::nullopt;
    try {
        qvcommon::Bytes raw = qvcommon::fromHex(privateKey.toStdString());
        qvcommon::SecureBytes key(raw.begin(), raw.end());
        qvcommon::secureWipe(raw.data(), raw.size());
        return key;
    } catch (const qvcommon::CryptoError&) {
        return std::nullopt;
    }
}

} // namespace

int evmRejectionCode(const QString& method) {
    return method == QStringLiteral("eth_sign") || method == QStringLiteral("personal_sign") ||
                   method == QStringLiteral("eth_signTypedData")
               ? kEvmUserRejectedCode
               : kEvmUserRejectedMethodCode;
}

EvmOutcome<EvmMessageToSign> readEvmSignMessage(const QString& method, const QJsonValue& params) {
    const std::optional<QJsonValue> data = EthUtils::getDataFromSessionRequest(method, params);
    if (!data || !data->isString())
        return malformed(QStringLiteral("the request holds no message"));
    const std::optional<QString> text = EthUtils::getUtf8Message(data->toString());
    if (!text)
        return malformed(QStringLiteral("the message is hex that is not UTF-8"));
    return EvmMessageToSign{EthUtils::getAddressFromSessionRequest(method, params), *text};
}

EvmOutcome<QString> signEvmMessage(const QString& privateKey, const EvmMessageToSign& message) {
    const auto key = keyOf(privateKey);
    if (!key)
        return malformed(QStringLiteral("the wallet holds no usable private key"));
    try {
        return EthUtils::signPersonalMessage(message.text.toUtf8(), *key);
    } catch (const qvcommon::CryptoError&) {
        return malformed(QStringLiteral("the wallet holds no usable private key"));
    }
}

EvmOutcome<EvmTypedDataToSign> readEvmSignTypedData(const QString& method, const QJsonValue& params) {
    // Typed data given as an object rather than as its JSON text would leave the account as the only
    // text to sign; it is refused before any sheet.
    for (const QJsonValue& v : params.toArray())
        if (!v.isString() && !v.isNull())
            return malformed(QStringLiteral("the typed data is not a JSON text"));
    const std::optional<QJsonValue> data = EthUtils::getDataFromSessionRequest(method, params);
    if (!data || !data->isString())
        return malformed(QStringLiteral("the request holds no typed data text"));
    EvmTypedDataToSign out{EthUtils::getAddressFromSessionRequest(method, params), data->toString(), {}};
    out.text = method == QStringLiteral("eth_signTypedData_v4") ? EthUtils::extractPermitData(params) : out.typedData;
    return out;
}

EvmOutcome<QString> signEvmTypedData(const QString& privateKey, const EvmTypedDataToSign& typedData) {
    const auto key = keyOf(privateKey);
    if (!key)
        return malformed(QStringLiteral("the wallet holds no usable private key"));
    try {
        return EthUtils::signTypedData(typedData.typedData, *key);
    } catch (const qvcommon::eip712::Eip712Error& e) {
        return malformed(QString::fromUtf8(e.what()));
    } catch (const qvcommon::CryptoError&) {
        return malformed(QStringLiteral("the wallet holds no usable private key"));
    }
}

} // namespace qv
