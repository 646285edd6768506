#include "init/log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <mutex>

namespace zenvik::log {
namespace {

// Never destroyed: engine threads may log until the process is gone.
struct State {
    std::mutex mutex;
    bool installed = false;
    std::shared_ptr<const Filter> filter;
    std::shared_ptr<const std::function<void(const Record&)>> forward;
    std::shared_ptr<spdlog::logger> console;
};
State& state() {
    static auto* s = new State();
    return *s;
}
thread_local std::vector<std::string> t_spans;

int parse_level(std::string_view s) {
    static const char* names[] = {"trace", "debug", "info", "warn", "error", "off"};
    for (int i = 0; i < 6; ++i)
        if (s == names[i])
            return i;
    return -1;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

Field field(std::string name, std::string_view text) {
    return {std::move(name), quoted(text)};
}
Field field(std::string name, long long number) {
    return {std::move(name), std::to_string(number)};
}

Filter Filter::parse(std::string_view text) {
    Filter f;
    while (!text.empty()) {
        const auto comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (item.empty())
            continue;
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) {
            const int level = parse_level(item);
            if (level >= 0)
                f.m_directives.push_back({{}, level});
        } else {
            const std::string_view target = item.substr(0, eq);
            const int level = parse_level(item.substr(eq + 1));
            if (level >= 0 && !target.empty())
                f.m_directives.push_back({std::string(target), level});
        }
    }
    return f;
}

bool Filter::enabled(std::string_view target, Level level) const {
    const Directive* best = nullptr;
    for (const auto& d : m_directives) {
        const bool matches = d.target.empty() || target.substr(0, d.target.size()) == d.target;
        if (matches && (best == nullptr || d.target.size() >= best->target.size()))
            best = &d;
    }
    return best != nullptr && static_cast<int>(level) >= best->level;
}

Filter default_filter() {
    const char* env = std::getenv("ZENVIK_LOG");
    Filter f = Filter::parse(env != nullptr ? env : "");
    return f.empty() ? Filter::parse("info") : f;
}

Filter expert_filter() {
    return Filter::parse("ruze=debug,zenvik=debug,info");
}

bool install(Filter filter) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    if (st.installed)
        return false;
    st.filter = std::make_shared<const Filter>(std::move(filter));
    st.console =
        std::make_shared<spdlog::logger>("zenvik", std::make_shared<spdlog::sinks::stdout_sink_mt>());
    st.console->set_pattern("%Y-%m-%dT%H:%M:%S.%e %l %v");
    st.console->set_level(spdlog::level::trace);
    st.installed = true;
    return true;
}

bool installed() {
    State& st = state();
    std::lock_guard lock(st.mutex);
    return st.installed;
}

void set_filter(Filter filter) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    if (st.installed)
        st.filter = std::make_shared<const Filter>(std::move(filter));
}

void set_forwarder(std::function<void(const Record&)> forward) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    st.forward = std::make_shared<const std::function<void(const Record&)>>(std::move(forward));
}

bool enabled(std::string_view target, Level level) {
    std::shared_ptr<const Filter> filter;
    {
        State& st = state();
        std::lock_guard lock(st.mutex);
        filter = st.filter;
    }
    return filter && filter->enabled(target, level);
}

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields) {
    std::shared_ptr<const Filter> filter;
    std::shared_ptr<const std::function<void(const Record&)>> forward;
    std::shared_ptr<spdlog::logger> console;
    {
        State& st = state();
        std::lock_guard lock(st.mutex);
        filter = st.filter;
        forward = st.forward;
        console = st.console;
    }
    if (!filter || !filter->enabled(target, level))
        return;
    Record record{level, std::string(message), std::nullopt};
    for (const auto& f : fields) {
        if (!record.message.empty())
            record.message += ' ';
        record.message += f.name + "=" + f.value;
    }
    if (!t_spans.empty())
        record.span = t_spans.back();
    if (console) {
        static const spdlog::level::level_enum levels[] = {spdlog::level::trace, spdlog::level::debug,
                                                           spdlog::level::info, spdlog::level::warn,
                                                           spdlog::level::err};
        console->log(levels[static_cast<int>(level)], "{}: {}", target, record.message);
    }
    if (forward && *forward)
        (*forward)(record);
}

Span::Span(std::string name) {
    t_spans.push_back(std::move(name));
}
Span::~Span() {
    t_spans.pop_back();
}

} // namespace zenvik::log
