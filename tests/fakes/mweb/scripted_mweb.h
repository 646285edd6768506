#pragma once
// A scripted MWEB daemon for tests. The fake "mweb" library in this folder's build directory is the
// daemon library's own C exports over a daemon whose Rpc methods answer what the test scripted here;
// the application opens it by its usual name from that folder. The test and the library share this one
// control object: it holds per-method answer queues, records every request, counts daemon starts and
// stops, and each daemon writes its debug log into its data directory as the real one does. It
// contacts no peer and knows no chain beyond what it is told to answer.

#include "mweb_chain.h"
#include "mwebd.pb.h"

#include <grpcpp/support/status.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

enum class MwebMethod {
    Status,
    Utxos,
    Spent,
    Create,
    Broadcast,
    PsbtCreate,
    PsbtAddInput,
    PsbtAddRecipient,
    PsbtGetRecipients,
    PsbtExtract,
};
const char* mwebMethodName(MwebMethod method);

// One answer of a method.
struct MwebAnswer {
    grpc::Status status = grpc::Status::OK;
    // The serialised response message of a unary method.
    std::string reply;
    // Utxos: the serialised Utxo messages sent first; then the stream ends with `status`, or with
    // `keepOpen` stays open for items fed later until it is ended, cancelled or the service stops.
    std::vector<std::string> items;
    bool keepOpen = false;
    // Utxos with `keepOpen`: asked again and again while the stream is open; the items it gives are sent.
    // A throw ends the stream UNAVAILABLE with its text.
    std::function<std::vector<std::string>()> follow;
    // Waited before answering; a call cancelled meanwhile (deadline, client gone, service stopped)
    // ends at once.
    std::chrono::milliseconds delay{0};

    static MwebAnswer of(const google::protobuf::Message& reply, std::chrono::milliseconds delay = {});
    static MwebAnswer error(grpc::StatusCode code, std::string message, std::chrono::milliseconds delay = {});
    static MwebAnswer stream(const std::vector<Utxo>& items, bool keepOpen = true);
};

// One request as the daemon received it.
struct MwebRequest {
    MwebMethod method = MwebMethod::Status;
    std::string request; // serialised
    std::chrono::system_clock::time_point deadline;
    int daemon = 0; // the start (1, 2, ...) whose service received it
};

// How one daemon start goes.
struct MwebStartScript {
    // StartServer blocks this long before the daemon is created.
    std::chrono::milliseconds delay{0};
    // The daemon cannot be created, or its service cannot listen: StartServer answers 0 with this text.
    std::optional<std::string> createError;
    std::optional<std::string> serviceError;
};

struct MwebStart {
    std::string chain;
    std::string dataDir;
    std::string peer;
};

class ScriptedMweb {
public:
    static ScriptedMweb& instance();
    // The folder of the fake library, for the application's loader.
    static std::string libraryDirectory();

    // Forgets the script and the records; a running daemon keeps running.
    void reset();

    // The next call of `method` takes the first queued answer. With the queue empty, the method's handler
    // decides if it has one and answers; otherwise the standing answer: Status a daemon at height 0 with a
    // block time (a connected daemon), Utxos an empty stream kept open, every other method an empty reply.
    void push(MwebMethod method, MwebAnswer answer);
    void setStanding(MwebMethod method, MwebAnswer answer);
    using Handler = std::function<std::optional<MwebAnswer>(const MwebRequest&)>;
    void setHandler(MwebMethod method, Handler handler);
    // Scripts the next start; unscripted starts succeed at once.
    void pushStart(MwebStartScript script);

    // Chain mode: Status, Utxos, Spent and Broadcast answer from this litecoind (see mweb_chain.h), as
    // handlers, so that queued answers still come first; Utxos streams follow the node's new blocks.
    // Output addresses take the prefix of the last start's chain. Ends with reset().
    void followChain(MwebChainNode node);

    // Every open Utxos stream receives the item, or ends with the status.
    void feedUtxo(const Utxo& item);
    void endStreams(grpc::Status status);
    int openStreams() const;

    // Stops the running daemon's service behind the library's back, as if the daemon died: its port
    // closes and open calls are cut off. The library still holds the daemon, so its next start or stop
    // counts as the stop of it.
    void dropService();

    std::vector<MwebRequest> requests() const;
    std::vector<MwebRequest> requests(MwebMethod method) const;
    template <class Message> std::vector<Message> requestsOf(MwebMethod method) const {
        std::vector<Message> parsed;
        for (const MwebRequest& r : requests(method)) {
            Message m;
            m.ParseFromString(r.request);
            parsed.push_back(std::move(m));
        }
        return parsed;
    }
    std::vector<MwebStart> startRecords() const;
    // Daemons created (a start that fails before creation counts too) and stopped.
    int starts() const;
    int stops() const;
    bool running() const;
    // The port of the running daemon's service, 0 when none listens.
    int port() const;

    // --- for the fake library ---
    struct Opened {
        MwebStartScript script;
        int index = 0;
    };
    Opened beginStart(const MwebStart& start);
    void serviceStarted(int index, int port);
    void daemonStopped(int index);
    // The answer to a request; records it first.
    MwebAnswer answerFor(MwebRequest request);
    // An open stream's next event: an item, its end (a status), or nothing when `cancelled` turned true or
    // `within` passed.
    struct StreamEvent {
        std::optional<std::string> item;
        std::optional<grpc::Status> end;
    };
    int openStream();
    StreamEvent nextStreamEvent(int stream, const std::function<bool()>& cancelled,
                                std::optional<std::chrono::milliseconds> within = std::nullopt);
    void closeStream(int stream);
    // Waits for `delay` or until `cancelled` turns true; false when cancelled.
    bool wait(std::chrono::milliseconds delay, const std::function<bool()>& cancelled);
    // Set by the fake library: hard-stops the running daemon's service.
    void setServiceDropper(std::function<void()> dropper);

private:
    ScriptedMweb();

    struct Stream {
        std::deque<std::string> items;
        std::optional<grpc::Status> end;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<MwebMethod, std::deque<MwebAnswer>> m_queues;
    std::map<MwebMethod, MwebAnswer> m_standing;
    std::map<MwebMethod, Handler> m_handlers;
    std::deque<MwebStartScript> m_startScripts;
    std::vector<MwebRequest> m_requests;
    std::vector<MwebStart> m_starts;
    std::map<int, Stream> m_streams;
    int m_nextStream = 0;
    int m_stops = 0;
    int m_running = 0; // the index of the daemon whose service listens
    int m_port = 0;
    std::function<void()> m_dropper;
};

} // namespace qv::test
