#pragma once
// One open Utxos call to the MWEB daemon: the outputs it streams, then how the stream ended, delivered
// on the thread that opened it in the daemon's order. The call is read on a thread of its own, which
// it holds for as long as the stream is open (the daemon keeps it open while it follows the chain).

#include "mwebd.grpc.pb.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <thread>

namespace qv {

class MwebUtxoStream : public QObject {
    Q_OBJECT
public:
    // Opens the call on the client at once.
    MwebUtxoStream(std::shared_ptr<Rpc::Stub> client, UtxosRequest request);
    // Cancels the call and waits for its reader, which stops as soon as the call is cancelled.
    ~MwebUtxoStream() override;

    // Ends the call: no `received` after this; `finished` follows with CANCELLED unless the stream had
    // already ended.
    void cancel();
    bool isFinished() const { return m_end.has_value(); }
    // The gRPC status code and text of the end, once finished.
    std::optional<std::pair<int, QString>> end() const { return m_end; }

signals:
    void received(const Utxo& utxo);
    // OK when the daemon ended the stream, otherwise its error (CANCELLED after cancel(), UNAVAILABLE
    // when the daemon went away).
    void finished(int code, const QString& message);

private:
    struct Call;
    std::shared_ptr<Call> m_call;
    std::thread m_reader;
    bool m_cancelled = false;
    std::optional<std::pair<int, QString>> m_end;
};

} // namespace qv
