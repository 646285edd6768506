// Engine start-up and the forwarding of its log events to the application.

#include "bridge_ops.h"
#include "init/log.h"

#include <cstdio>
#include <mutex>

namespace zenvik::api::init {
namespace {

// LOG_SINK: the first stream attached, for good. Never destroyed: engine threads may log until the
// process is gone.
struct LogSink {
    std::mutex mutex;
    std::optional<Sink<LogMessage>> sink;
};
LogSink& log_sink() {
    static auto* s = new LogSink();
    return *s;
}

void forward(const log::Record& record) {
    LogSink& s = log_sink();
    std::lock_guard lock(s.mutex);
    if (!s.sink)
        return;
    // A failed post is ignored: the application may have stopped listening.
    s.sink->add(LogMessage{static_cast<std::uint8_t>(record.level), record.message, record.span});
}

} // namespace

void init_app() {
    // Every step keeps what an earlier call installed.
    if (log::install(log::default_filter()))
        log::set_forwarder(&forward);
    log::emit(log::Level::info, "zenvik::api::init", "Engine logging initialized");
}

void set_log_stream(Sink<LogMessage> sink) {
    std::fputs("Setting log stream\n", stdout);
    std::fflush(stdout);
    LogSink& s = log_sink();
    std::lock_guard lock(s.mutex);
    if (!s.sink)
        s.sink.emplace(std::move(sink));
    // Otherwise the given stream is dropped here, which ends it at once.
}

void set_expert_mode(bool expert) {
    if (!log::installed())
        return;
    log::set_filter(expert ? log::expert_filter() : log::default_filter());
}

} // namespace zenvik::api::init

namespace zenvik::api::raptor {
// The payment layer's start-up: fault reporting is the bridge's own (every exception escaping an
// operation becomes a fault reply), so there is nothing further to install.
void init_app() {}
} // namespace zenvik::api::raptor
