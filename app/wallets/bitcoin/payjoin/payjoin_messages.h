#pragma once
// What the payjoin manager and its session workers tell each other: plain values only (maps of texts,
// byte arrays and numbers), carried by queued signals between the threads. No message holds a key.

#include <QString>
#include <QVariantMap>

namespace qv::payjoin {

// Declared in this order; the values travel as numbers under "type".
enum class PayjoinReceiverRequestTypes {
    processOriginalTx,
    proposalSent,
    getCandidateInputs,
    checkIsOwned,
    checkIsReceiverOutput,
    processPsbt
};
enum class PayjoinSenderRequestTypes { requestPosted, psbtToSign };

inline const char* receiverTypeName(PayjoinReceiverRequestTypes t) {
    switch (t) {
    case PayjoinReceiverRequestTypes::processOriginalTx:
        return "processOriginalTx";
    case PayjoinReceiverRequestTypes::proposalSent:
        return "proposalSent";
    case PayjoinReceiverRequestTypes::getCandidateInputs:
        return "getCandidateInputs";
    case PayjoinReceiverRequestTypes::checkIsOwned:
        return "checkIsOwned";
    case PayjoinReceiverRequestTypes::checkIsReceiverOutput:
        return "checkIsReceiverOutput";
    case PayjoinReceiverRequestTypes::processPsbt:
        return "processPsbt";
    }
    return "";
}

// A worker's failure as a message: {"error": kind, "message": text}.
inline constexpr const char* kUnrecoverableError = "UnrecoverableError";
inline constexpr const char* kRecoverableError = "RecoverableError";

inline QVariantMap errorMessage(const char* kind, const QString& message) {
    return {{QStringLiteral("error"), QString::fromLatin1(kind)}, {QStringLiteral("message"), message}};
}

// A candidate input as the receiver worker sees it: outpoint, value and owner only.
// {"txHash": display hex, "vout": int, "value": qint64, "address": text, "script": bytes}
using CandidateInput = QVariantMap;

} // namespace qv::payjoin
