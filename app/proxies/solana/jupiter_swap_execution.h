#pragma once
// The swap aggregator's side of a Jupiter swap as the Solana proxy needs it: the submission of the
// transaction the wallet signed, and the error a swap that was not executed is reported as. The
// exchange's client implements it, so that the proxy and the engine need nothing of the exchange.

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <exception>

namespace qv {

class JupiterSwapExecution {
public:
    virtual ~JupiterSwapExecution() = default;
    // The service's answer object as it came; fails when the service refuses to take the transaction.
    virtual QCoro::Task<QJsonObject> executeSwap(QString requestId, QString signedTransaction) = 0;
    // The error of a swap that was not executed, with that description.
    virtual std::exception_ptr swapNotExecuted(QString description) const = 0;
};

} // namespace qv
