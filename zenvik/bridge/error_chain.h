#pragma once
// An engine error with the causes beneath it, sent to the application as one text: the message, and when
// there are causes a blank line, "Caused by:" and one line per cause (indented when there is one,
// numbered from 0 when there are several).

#include "bridge/dispatch.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace zenvik::bridge {

inline std::string render_error_chain(const std::string& message, const std::vector<std::string>& causes) {
    if (causes.empty())
        return message;
    std::string out = message + "\n\nCaused by:";
    if (causes.size() == 1)
        return out + "\n    " + causes.front();
    for (std::size_t i = 0; i < causes.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%5zu: ", i);
        out += "\n" + std::string(number) + causes[i];
    }
    return out;
}

class ChainedError : public EngineError {
public:
    ChainedError(std::string message, std::vector<std::string> causes)
        : EngineError(render_error_chain(message, causes)), m_message(std::move(message)),
          m_causes(std::move(causes)) {}
    // `cause`, with the causes it carries itself, goes beneath the message.
    ChainedError(std::string message, const std::exception& cause)
        : ChainedError(std::move(message), chain_of(cause)) {}

    const std::string& message() const { return m_message; }
    const std::vector<std::string>& causes() const { return m_causes; }

    // An error and its causes, outermost first.
    static std::vector<std::string> chain_of(const std::exception& e) {
        if (const auto* chained = dynamic_cast<const ChainedError*>(&e)) {
            std::vector<std::string> out{chained->m_message};
            out.insert(out.end(), chained->m_causes.begin(), chained->m_causes.end());
            return out;
        }
        return {e.what()};
    }

private:
    std::string m_message;
    std::vector<std::string> m_causes;
};

} // namespace zenvik::bridge
