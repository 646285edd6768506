#pragma once
// Writes down what the reactive state's spy hears on this thread while it lives, as "write <name>",
// "read <name>", "start <name>" and "end <name>" (the last two for actions).

#include <qvreactive/core.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

class SpyLog {
public:
    SpyLog() {
        m_previous = reactive::setSpy([this](const reactive::SpyEvent& e) { m_events.push_back(text(e)); });
    }
    ~SpyLog() { reactive::setSpy(std::move(m_previous)); }
    SpyLog(const SpyLog&) = delete;
    SpyLog& operator=(const SpyLog&) = delete;

    const std::vector<std::string>& events() const { return m_events; }
    // The events of one kind ("write", "read", "start", "end"), in order.
    std::vector<std::string> only(const std::string& kind) const {
        std::vector<std::string> out;
        std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(out),
                     [&](const std::string& e) { return e.rfind(kind + " ", 0) == 0; });
        return out;
    }
    bool has(const std::string& event) const {
        return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
    }
    // Whether these events were heard in this order, others between them allowed.
    bool hasInOrder(const std::vector<std::string>& wanted) const {
        auto at = m_events.begin();
        for (const std::string& w : wanted) {
            at = std::find(at, m_events.end(), w);
            if (at == m_events.end())
                return false;
            ++at;
        }
        return true;
    }
    void clear() { m_events.clear(); }

private:
    static std::string text(const reactive::SpyEvent& e) {
        const char* kind = "read";
        switch (e.kind) {
        case reactive::SpyKind::read:
            kind = "read";
            break;
        case reactive::SpyKind::write:
            kind = "write";
            break;
        case reactive::SpyKind::actionStart:
            kind = "start";
            break;
        case reactive::SpyKind::actionEnd:
            kind = "end";
            break;
        }
        return std::string(kind) + " " + std::string(e.name);
    }

    std::vector<std::string> m_events;
    reactive::Spy m_previous;
};

} // namespace qv::test
