#pragma once
// The Jupiter order answer as the client reads it. Plain functions over the answer's bytes: no network.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qv {

struct JupiterOrderAnswer {
    // Either member marks a failed order; each as the service wrote it (a number as its text).
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    QString transaction;              // Base64 of the unsigned transaction; empty when missing
    QString requestId;                // empty when missing
    std::optional<QString> outAmount; // base units of the output
    qint64 signatureFeeLamports = 0;
    qint64 prioritizationFeeLamports = 0;
    qint64 rentFeeLamports = 0;
    qint64 integratorFeeLamports = 0;

    bool failed() const { return errorCode || errorMessage; }
    // "Order error: <code> - <message>", "Unknown error" standing in for a missing message.
    QString errorText() const;
    // The expected network and integrator fees in SOL, as decimal text.
    QString feeInSol() const;
};

// ExchangeProviderResponseException for a body that is no JSON object, or for members of the wrong type.
JupiterOrderAnswer readJupiterOrder(const QByteArray& body);

} // namespace qv
