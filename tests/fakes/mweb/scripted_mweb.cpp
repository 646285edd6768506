#include "scripted_mweb.h"

#include "qvcommon/mweb_address.h"

#include <memory>

namespace qv::test {

namespace {

// How often a waiting call looks whether it was cancelled.
constexpr auto kCancelPoll = std::chrono::milliseconds(10);

MwebAnswer standingAnswer(MwebMethod method) {
    switch (method) {
    case MwebMethod::Status: {
        StatusResponse connected;
        connected.set_block_time(1700000000);
        return MwebAnswer::of(connected);
    }
    case MwebMethod::Utxos:
        return MwebAnswer::stream({}, true);
    default:
        return MwebAnswer{};
    }
}

} // namespace

const char* mwebMethodName(MwebMethod method) {
    switch (method) {
    case MwebMethod::Status:
        return "Status";
    case MwebMethod::Utxos:
        return "Utxos";
    case MwebMethod::Spent:
        return "Spent";
    case MwebMethod::Create:
        return "Create";
    case MwebMethod::Broadcast:
        return "Broadcast";
    case MwebMethod::PsbtCreate:
        return "PsbtCreate";
    case MwebMethod::PsbtAddInput:
        return "PsbtAddInput";
    case MwebMethod::PsbtAddRecipient:
        return "PsbtAddRecipient";
    case MwebMethod::PsbtGetRecipients:
        return "PsbtGetRecipients";
    case MwebMethod::PsbtExtract:
        return "PsbtExtract";
    }
    return "?";
}

MwebAnswer MwebAnswer::of(const google::protobuf::Message& reply, std::chrono::milliseconds delay) {
    MwebAnswer a;
    a.reply = reply.SerializeAsString();
    a.delay = delay;
    return a;
}

MwebAnswer MwebAnswer::error(grpc::StatusCode code, std::string message, std::chrono::milliseconds delay) {
    MwebAnswer a;
    a.status = grpc::Status(code, std::move(message));
    a.delay = delay;
    return a;
}

MwebAnswer MwebAnswer::stream(const std::vector<Utxo>& items, bool keepOpen) {
    MwebAnswer a;
    for (const Utxo& item : items)
        a.items.push_back(item.SerializeAsString());
    a.keepOpen = keepOpen;
    return a;
}

ScriptedMweb& ScriptedMweb::instance() {
    // Never destroyed: the daemon's service threads may still ask it while the process exits.
    static ScriptedMweb* control = new ScriptedMweb();
    return *control;
}

std::string ScriptedMweb::libraryDirectory() {
    return QV_SCRIPTED_MWEB_DIR;
}

ScriptedMweb::ScriptedMweb() = default;

void ScriptedMweb::reset() {
    const std::lock_guard lock(m_mutex);
    m_queues.clear();
    m_standing.clear();
    m_handlers.clear();
    m_startScripts.clear();
    m_requests.clear();
    m_starts.clear();
    m_stops = 0;
}

void ScriptedMweb::push(MwebMethod method, MwebAnswer answer) {
    const std::lock_guard lock(m_mutex);
    m_queues[method].push_back(std::move(answer));
}

void ScriptedMweb::setStanding(MwebMethod method, MwebAnswer answer) {
    const std::lock_guard lock(m_mutex);
    m_standing[method] = std::move(answer);
}

void ScriptedMweb::setHandler(MwebMethod method, Handler handler) {
    const std::lock_guard lock(m_mutex);
    m_handlers[method] = std::move(handler);
}

void ScriptedMweb::pushStart(MwebStartScript script) {
    const std::lock_guard lock(m_mutex);
    m_startScripts.push_back(std::move(script));
}

void ScriptedMweb::followChain(MwebChainNode node) {
    if (!node.emulatedPegInPayee.empty())
        setHandler(MwebMethod::Create,
                   [payee = node.emulatedPegInPayee,
                    dryRunFee = node.pegInDryRunFee](const MwebRequest& r) -> std::optional<MwebAnswer> {
                       CreateRequest asked;
                       asked.ParseFromString(r.request);
                       if (asked.dry_run() && !dryRunFee)
                           return std::nullopt;
                       try {
                           if (asked.dry_run()) {
                               CreateResponse priced = emulatedPegIn(asked.raw_tx(), payee, *dryRunFee);
                               priced.clear_output_id();
                               return MwebAnswer::of(priced);
                           }
                           return MwebAnswer::of(emulatedPegIn(asked.raw_tx(), payee));
                       } catch (const std::invalid_argument& e) {
                           return MwebAnswer::error(grpc::StatusCode::INVALID_ARGUMENT, e.what());
                       }
                   });
    auto chain = std::make_shared<MwebChain>(std::move(node));
    const auto unavailable = [](const std::exception& e) {
        return MwebAnswer::error(grpc::StatusCode::UNAVAILABLE, e.what());
    };
    setHandler(MwebMethod::Status, [chain, unavailable](const MwebRequest&) -> std::optional<MwebAnswer> {
        try {
            return MwebAnswer::of(chain->status());
        } catch (const std::exception& e) {
            return unavailable(e);
        }
    });
    setHandler(MwebMethod::Utxos,
               [this, chain, unavailable](const MwebRequest& r) -> std::optional<MwebAnswer> {
                   UtxosRequest asked;
                   asked.ParseFromString(r.request);
                   const std::vector<MwebStart> started = startRecords();
                   const std::string hrp(started.empty() || started.back().chain == "mainnet"
                                             ? qvcommon::mweb::kMainnetHrp
                                             : qvcommon::mweb::kTestnetHrp);
                   try {
                       const int tip = chain->tipHeight();
                       MwebAnswer answer = MwebAnswer::stream(
                           chain->ownedOutputs(asked.from_height(), tip, asked.scan_secret(), hrp));
                       answer.follow = [chain, hrp, secret = asked.scan_secret(), next = tip + 1]() mutable {
                           const int now = chain->tipHeight();
                           std::vector<std::string> items;
                           for (const Utxo& utxo : chain->ownedOutputs(next, now, secret, hrp))
                               items.push_back(utxo.SerializeAsString());
                           next = std::max(next, now + 1);
                           return items;
                       };
                       return answer;
                   } catch (const std::exception& e) {
                       return unavailable(e);
                   }
               });
    setHandler(MwebMethod::Spent, [chain, unavailable](const MwebRequest& r) -> std::optional<MwebAnswer> {
        SpentRequest asked;
        asked.ParseFromString(r.request);
        try {
            SpentResponse answer;
            for (const std::string& id :
                 chain->spent(std::vector<std::string>(asked.output_id().begin(), asked.output_id().end())))
                answer.add_output_id(id);
            return MwebAnswer::of(answer);
        } catch (const std::exception& e) {
            return unavailable(e);
        }
    });
    setHandler(MwebMethod::Broadcast,
               [chain, unavailable](const MwebRequest& r) -> std::optional<MwebAnswer> {
                   BroadcastRequest asked;
                   asked.ParseFromString(r.request);
                   try {
                       BroadcastResponse answer;
                       answer.set_txid(chain->broadcast(asked.raw_tx()));
                       return MwebAnswer::of(answer);
                   } catch (const MwebChain::NodeRefusal& e) {
                       return MwebAnswer::error(grpc::StatusCode::INVALID_ARGUMENT, e.what());
                   } catch (const std::exception& e) {
                       return unavailable(e);
                   }
               });
}

void ScriptedMweb::feedUtxo(const Utxo& item) {
    {
        const std::lock_guard lock(m_mutex);
        for (auto& [id, stream] : m_streams)
            if (!stream.end)
                stream.items.push_back(item.SerializeAsString());
    }
    m_changed.notify_all();
}

void ScriptedMweb::endStreams(grpc::Status status) {
    {
        const std::lock_guard lock(m_mutex);
        for (auto& [id, stream] : m_streams)
            if (!stream.end)
                stream.end = status;
    }
    m_changed.notify_all();
}

int ScriptedMweb::openStreams() const {
    const std::lock_guard lock(m_mutex);
    return int(m_streams.size());
}

void ScriptedMweb::dropService() {
    std::function<void()> dropper;
    {
        const std::lock_guard lock(m_mutex);
        dropper = m_dropper;
    }
    if (dropper)
        dropper();
}

std::vector<MwebRequest> ScriptedMweb::requests() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<MwebRequest> ScriptedMweb::requests(MwebMethod method) const {
    const std::lock_guard lock(m_mutex);
    std::vector<MwebRequest> of;
    for (const MwebRequest& r : m_requests)
        if (r.method == method)
            of.push_back(r);
    return of;
}

std::vector<MwebStart> ScriptedMweb::startRecords() const {
    const std::lock_guard lock(m_mutex);
    return m_starts;
}

int ScriptedMweb::starts() const {
    const std::lock_guard lock(m_mutex);
    return int(m_starts.size());
}

int ScriptedMweb::stops() const {
    const std::lock_guard lock(m_mutex);
    return m_stops;
}

bool ScriptedMweb::running() const {
    const std::lock_guard lock(m_mutex);
    return m_running != 0;
}

int ScriptedMweb::port() const {
    const std::lock_guard lock(m_mutex);
    return m_port;
}

ScriptedMweb::Opened ScriptedMweb::beginStart(const MwebStart& start) {
    const std::lock_guard lock(m_mutex);
    m_starts.push_back(start);
    Opened opened;
    opened.index = int(m_starts.size());
    if (!m_startScripts.empty()) {
        opened.script = std::move(m_startScripts.front());
        m_startScripts.pop_front();
    }
    return opened;
}

void ScriptedMweb::serviceStarted(int index, int port) {
    const std::lock_guard lock(m_mutex);
    m_running = index;
    m_port = port;
}

void ScriptedMweb::daemonStopped(int index) {
    const std::lock_guard lock(m_mutex);
    ++m_stops;
    if (m_running == index) {
        m_running = 0;
        m_port = 0;
    }
}

MwebAnswer ScriptedMweb::answerFor(MwebRequest request) {
    Handler handler;
    {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        auto& queue = m_queues[request.method];
        if (!queue.empty()) {
            MwebAnswer next = std::move(queue.front());
            queue.pop_front();
            return next;
        }
        if (auto h = m_handlers.find(request.method); h != m_handlers.end())
            handler = h->second;
    }
    // Outside the lock: a handler may use the control object itself.
    if (handler)
        if (std::optional<MwebAnswer> answer = handler(request))
            return std::move(*answer);
    const std::lock_guard lock(m_mutex);
    if (auto s = m_standing.find(request.method); s != m_standing.end())
        return s->second;
    return standingAnswer(request.method);
}

int ScriptedMweb::openStream() {
    const std::lock_guard lock(m_mutex);
    const int id = ++m_nextStream;
    m_streams[id];
    return id;
}

ScriptedMweb::StreamEvent ScriptedMweb::nextStreamEvent(int stream, const std::function<bool()>& cancelled,
                                                        std::optional<std::chrono::milliseconds> within) {
    const auto until = within ? std::optional(std::chrono::steady_clock::now() + *within) : std::nullopt;
    std::unique_lock lock(m_mutex);
    while (!cancelled() && !(until && std::chrono::steady_clock::now() >= *until)) {
        Stream& s = m_streams[stream];
        if (!s.items.empty()) {
            StreamEvent event;
            event.item = std::move(s.items.front());
            s.items.pop_front();
            return event;
        }
        if (s.end)
            return StreamEvent{{}, s.end};
        m_changed.wait_for(lock, kCancelPoll);
    }
    return {};
}

void ScriptedMweb::closeStream(int stream) {
    const std::lock_guard lock(m_mutex);
    m_streams.erase(stream);
}

bool ScriptedMweb::wait(std::chrono::milliseconds delay, const std::function<bool()>& cancelled) {
    const auto until = std::chrono::steady_clock::now() + delay;
    std::unique_lock lock(m_mutex);
    while (std::chrono::steady_clock::now() < until) {
        if (cancelled())
            return false;
        m_changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                     kCancelPoll, until - std::chrono::steady_clock::now()));
    }
    return !cancelled();
}

void ScriptedMweb::setServiceDropper(std::function<void()> dropper) {
    const std::lock_guard lock(m_mutex);
    m_dropper = std::move(dropper);
}

} // namespace qv::test
