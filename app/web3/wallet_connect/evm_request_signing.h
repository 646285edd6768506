#pragma once
// The signing core of the EVM message and typed-data requests: reading a request's own parameters into
// what the signing sheet shows and what gets signed, and signing it with the wallet's secp256k1 key into
// the JSON-RPC result. Widget-free and client-free; the handler that finds the request, asks the user
// and answers the dapp is built on these.

#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

namespace qv {

inline constexpr int kEvmUnauthorizedCode = 4100;
inline constexpr auto kEvmUnauthorizedMessage = "The requested account has not been authorized by the user.";
inline constexpr int kEvmUserRejectedCode = 5000;
inline constexpr auto kEvmUserRejectedMessage = "User rejected.";
// Its message is the localized text user_rejected_method.
inline constexpr int kEvmUserRejectedMethodCode = 5002;
inline constexpr int kEvmMalformedParamsCode = 11002;
inline constexpr auto kEvmMalformedParamsMessage = "Malformed request parameters.";

// The error a request is answered with: its code and message go to the dapp; `cause` is for the
// diagnostic log and never holds key material.
struct EvmRequestError {
    int code = kEvmMalformedParamsCode;
    QString message = QString::fromLatin1(kEvmMalformedParamsMessage);
    QString cause;
};

template <class T> using EvmOutcome = std::variant<T, EvmRequestError>;

// The code a rejection on the sheet is answered with: 5000 for "eth_sign", "personal_sign" and
// "eth_signTypedData", 5002 for the others.
int evmRejectionCode(const QString& method);

// "personal_sign" and "eth_sign": the account named (none when no parameter reads as one) and the
// message text shown and signed. A request without a message, or with hex that is not UTF-8, is 11002.
struct EvmMessageToSign {
    std::optional<QString> account;
    QString text;
};
EvmOutcome<EvmMessageToSign> readEvmSignMessage(const QString& method, const QJsonValue& params);
// "0x" and r, s, v of the EIP-191 personal-message signature of the text's UTF-8 bytes. `privateKey` is
// the wallet's key in hex; an empty one (no software key) is 11002.
EvmOutcome<QString> signEvmMessage(const QString& privateKey, const EvmMessageToSign& message);

// "eth_signTypedData" and "eth_signTypedData_v4": the account, the typed-data text (a JSON text in either
// parameter order; a parameter of another kind is 11002) and the text shown: the document as given, or
// for version 4 its summary.
struct EvmTypedDataToSign {
    std::optional<QString> account;
    QString typedData;
    QString text;
};
EvmOutcome<EvmTypedDataToSign> readEvmSignTypedData(const QString& method, const QJsonValue& params);
// The EIP-712 signature of the document; text that is no typed-data document is 11002.
EvmOutcome<QString> signEvmTypedData(const QString& privateKey, const EvmTypedDataToSign& typedData);

} // namespace qv
