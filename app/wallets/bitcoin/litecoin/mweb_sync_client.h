#pragma once
// What a Litecoin wallet asks of the MWEB daemon while it follows it: the process-wide client in the
// application, a scripted one in the engine's tests.

#include "mwebd.grpc.pb.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qv {

// An open output stream. Its items and its failure arrive on the UI thread until it is cancelled.
class MwebUtxoSubscription {
public:
    virtual ~MwebUtxoSubscription() = default;
    // Ends the stream; nothing arrives once it has returned.
    virtual QCoro::Task<void> cancel() = 0;
};

struct MwebUtxoHandlers {
    std::function<void(const Utxo&)> onUtxo;
    // The stream failed; nothing follows.
    std::function<void(const QString&)> onError;
};

// The daemon refused a transaction, in its own words (empty when it gave none).
class MwebBroadcastRejected : public std::runtime_error {
public:
    explicit MwebBroadcastRejected(const QString& reason)
        : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

class MwebSyncClient {
public:
    virtual ~MwebSyncClient() = default;
    // Never fail: an all-zero answer when the daemon cannot be reached.
    virtual QCoro::Task<StatusResponse> status() = 0;
    virtual QCoro::Task<SpentResponse> spent(SpentRequest request) = 0;
    // Stops the daemon; never fails.
    virtual QCoro::Task<void> stop() = 0;
    // None when the stream cannot be opened.
    virtual QCoro::Task<std::shared_ptr<MwebUtxoSubscription>> utxos(UtxosRequest request,
                                                                     MwebUtxoHandlers handlers) = 0;
    // MwebBroadcastRejected when the daemon refuses the transaction; any other failure otherwise.
    virtual QCoro::Task<BroadcastResponse> broadcast(BroadcastRequest request) = 0;
    // Completing, pricing and exchanging MWEB transactions. A client that only follows the daemon
    // (the engine's sync tests) fails them.
    virtual QCoro::Task<CreateResponse> create(CreateRequest request);
    virtual QCoro::Task<PsbtResponse> psbtCreate(PsbtCreateRequest request);
    virtual QCoro::Task<PsbtResponse> psbtAddInput(PsbtAddInputRequest request);
    virtual QCoro::Task<PsbtResponse> psbtAddRecipient(PsbtAddRecipientRequest request);
    virtual QCoro::Task<PsbtGetRecipientsResponse> psbtGetRecipients(PsbtGetRecipientsRequest request);
    virtual QCoro::Task<CreateResponse> psbtExtract(PsbtExtractRequest request);
    // Why MWEB cannot work in this process; none while it may.
    virtual std::optional<QString> unavailableReason() const = 0;
};

// The client over the process's one daemon (QvMweb).
std::shared_ptr<MwebSyncClient> processMwebSyncClient();

} // namespace qv
