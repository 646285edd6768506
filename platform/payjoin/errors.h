#pragma once
// The one error type of the payjoin library. Its kind tells apart what a caller treats differently:
// bad stored or received data, a failed exchange with the directory, a counterparty that broke the
// protocol or a proposal the checks refuse, and a URI that has no version-2 parameters.

#include <stdexcept>
#include <string>

namespace qvpayjoin {

enum class ErrorKind {
    Deserialization, // stored state or a message that cannot be read
    Transport,       // the HTTP exchange itself failed (status or body the caller must retry)
    Protocol,        // the counterparty broke the protocol (bad encryption, wrong content)
    Refusal,         // a check refused the counterparty's PSBT
    RequestCreation, // no version-2 request can be made for this URI
    Input,           // the caller passed something unusable
};

class PayjoinError : public std::runtime_error {
public:
    PayjoinError(ErrorKind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    ErrorKind kind() const { return m_kind; }

private:
    ErrorKind m_kind;
};

[[noreturn]] inline void fail(ErrorKind kind, const std::string& message) {
    throw PayjoinError(kind, message);
}

} // namespace qvpayjoin
