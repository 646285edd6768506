#pragma once
// Stateless readers of the parameters of a dapp's EVM session request, the typed-data summary shown on
// the signing sheet, and the signatures the EVM request handler answers with.

#include "qvcommon/bytes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace qv {

class EthUtils {
public:
    // 40 hex digits, "0x" optional; mixed case only with a valid EIP-55 checksum.
    static bool isEvmAddress(const QString& text);
    // The first parameter that reads as an EVM address, exactly as the dapp wrote it. The parameters
    // must be a list of texts and nulls; "personal_sign" skips its first one (the message).
    static std::optional<QString> getAddressFromSessionRequest(const QString& method, const QJsonValue& params);
    // The message or typed data: "personal_sign"'s first parameter; otherwise the first one that is not
    // the account found above (the first one when there is none), so both parameter orders work.
    static std::optional<QJsonValue> getDataFromSessionRequest(const QString& method, const QJsonValue& params);
    // The first parameter when it is a JSON object.
    static std::optional<QJsonObject> getTransactionFromSessionRequest(const QJsonValue& params);
    // "0x" and hex: the bytes read strictly as UTF-8 (none when they are not UTF-8, or not hex); any
    // other text as it is.
    static std::optional<QString> getUtf8Message(const QString& text);

    // The summary of an eth_signTypedData_v4 request: the domain, the primary type and the message's
    // fields one per line; "Invalid typed data format" when the parameters hold no typed data.
    static QString extractPermitData(const QJsonValue& params);

    // "0x" and r, s, v (27 or 28) of the EIP-191 personal-message signature of the bytes.
    // A CryptoError for a key that is not a secp256k1 private key.
    static QString signPersonalMessage(const QByteArray& message, qvcommon::ByteView privateKey);
    // The address ("0x" and 40 lower-case digits) whose key made a 65-byte signature over the message's
    // Keccak-256, with or without the personal-message prefix; none when nothing can be recovered. For
    // the diagnostic log after signing.
    static std::optional<QString> recoverSigner(const QByteArray& message, const QString& signature,
                                                bool personalPrefix);
    // The same layout over the EIP-712 (version 4) digest of a typed-data document; an Eip712Error for
    // text that is not a typed-data document.
    static QString signTypedData(const QString& typedDataJson, qvcommon::ByteView privateKey);
};

} // namespace qv
