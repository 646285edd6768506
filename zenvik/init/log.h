#pragma once
// The engine's logging facade: events with a level, a target (the module path, "zenvik::…"), the
// innermost span of the emitting thread and fields. Nothing is recorded before `install`; afterwards a
// swappable filter lets events through to the console (spdlog) and to the forwarding hook.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvik::log {

enum class Level : std::uint8_t { trace = 0, debug = 1, info = 2, warn = 3, error = 4 };

struct Field {
    std::string name;
    std::string value; // already in its debug form
};
Field field(std::string name, std::string_view text); // a text value, quoted
Field field(std::string name, long long number);

// Directives "level" (for every target) or "target=level" (targets beginning with target); the most
// specific matching one decides. Unreadable directives are skipped.
class Filter {
public:
    static Filter parse(std::string_view text);
    bool enabled(std::string_view target, Level level) const;
    bool empty() const { return m_directives.empty(); }

private:
    struct Directive {
        std::string target; // empty: every target
        int level;          // 5 = off
    };
    std::vector<Directive> m_directives;
};

// The filter of a normal run: the directives of ZENVIK_LOG, "info" when it is unset or yields none.
Filter default_filter();
Filter expert_filter();

// The record one event becomes for the forwarding hook.
struct Record {
    Level level;
    std::string message;
    std::optional<std::string> span;
};

// Installs the facade once; a second call keeps the first installation and returns false.
bool install(Filter filter);
bool installed();
// Swaps the active filter; nothing before `install`.
void set_filter(Filter filter);
// Called for every event that passes the filter, on the emitting thread.
void set_forwarder(std::function<void(const Record&)> forward);

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields = {});
// Whether an event of that level and target would pass the active filter (never before `install`): for
// work done only to be logged.
bool enabled(std::string_view target, Level level);

// The innermost span of this thread while it lives.
class Span {
public:
    explicit Span(std::string name);
    ~Span();
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;
};

} // namespace zenvik::log
