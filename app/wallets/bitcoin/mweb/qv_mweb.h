#pragma once
// The application's one way to the MWEB light-client daemon inside the "mweb" library: it starts the
// daemon on first use, proves the connection with a status call before every operation, restarts it
// after a failed check, copies the daemon's debug log to the console, and wraps each service method
// with its deadline and failure policy. A daemon that answers that it cannot serve MWEB (the stand-in
// of this build), or a library that cannot be loaded, makes MWEB unavailable for the rest of the
// process: the daemon is stopped and never started again. Everything runs on the UI thread; the
// blocking calls run on worker threads, the pauses and the log tail on a scheduler.

#include "core/qova_exception.h"
#include "wallets/bitcoin/mweb/mweb_texts.h"
#include "wallets/bitcoin/mweb/mweb_utxo_stream.h"

#include "mwebd.grpc.pb.h"

#include <qvreactive/observable.h>
#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class MwebConnectionException : public QovaException {
public:
    using QovaException::QovaException;
};

class QvMweb {
public:
    struct Settings {
        // None: the application-support directory.
        std::optional<QString> dataDir;
        // The Litecoin peer used while no override is set: the build's setting, a node of the product's
        // own infrastructure.
        QString builtInPeer;
        std::chrono::milliseconds attemptPause{3000};
        std::chrono::milliseconds deadline{15000};
        std::chrono::milliseconds logPeriod{1000};
        // How often the channel is looked at for a daemon that went away.
        std::chrono::milliseconds channelCheckPeriod{1000};
        // Where the pauses and ticks run; none: a timer scheduler on the UI thread.
        reactive::Scheduler* scheduler = nullptr;
        // Where the console lines go; printV unless set.
        std::function<void(const QString&)> console;
    };
    static Settings& settings();

    // Why MWEB cannot work in this process, in the daemon's or the loader's words; none while it may.
    static reactive::Observable<std::optional<QString>>& unavailable();

    // A client whose connection has just been proved. MwebConnectionException "Failed to connect after
    // 3 attempts", or kMwebUnavailableText once MWEB is unavailable.
    static QCoro::Task<std::shared_ptr<Rpc::Stub>> stub();
    // Stops the daemon and forgets the client; never fails.
    static QCoro::Task<void> stop();
    static QCoro::Task<void> cleanup();
    // The peer ("host:port") of the next daemon start; a running daemon is stopped.
    static QCoro::Task<void> setNodeUriOverride(QString peer);
    // Copies what the file gains to the console, every log period; a file that became shorter (the
    // daemon rotated it) is read again from its start.
    static void readFileWithTimer(QString path);

    // Never fail: an empty answer when the daemon cannot be reached or MWEB is unavailable.
    static QCoro::Task<StatusResponse> status();
    // The open stream of the outputs the scan secret finds from the height on, or none. Errors of the
    // stream itself end it later.
    static QCoro::Task<std::unique_ptr<MwebUtxoStream>> utxos(UtxosRequest request);
    static QCoro::Task<SpentResponse> spent(SpentRequest request);
    static QCoro::Task<CreateResponse> create(CreateRequest request);
    // A rejection fails "error from broadcast mweb: " and the error; kMwebUnavailableText once unavailable.
    static QCoro::Task<BroadcastResponse> broadcast(BroadcastRequest request);
    static QCoro::Task<PsbtResponse> psbtCreate(PsbtCreateRequest request);
    static QCoro::Task<PsbtResponse> psbtAddInput(PsbtAddInputRequest request);
    static QCoro::Task<PsbtResponse> psbtAddRecipient(PsbtAddRecipientRequest request);
    static QCoro::Task<PsbtGetRecipientsResponse> psbtGetRecipients(PsbtGetRecipientsRequest request);
    static QCoro::Task<CreateResponse> psbtExtract(PsbtExtractRequest request);

    // How often this process started and stopped the daemon.
    static int starts();
    static int stops();
};

} // namespace qv
