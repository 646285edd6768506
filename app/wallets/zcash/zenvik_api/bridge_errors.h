#pragma once
// The ways a call into the Zcash engine fails on the application's side.

#include <stdexcept>
#include <string>

namespace qv::zenvik {

// The engine operation's own error: its message followed by its chain of causes.
class EngineException : public std::runtime_error {
public:
    explicit EngineException(const std::string& text) : std::runtime_error(text) {}
    std::string text() const { return what(); }
    std::string toString() const { return "EngineException(" + text() + ")"; }
};

// A fault inside the engine, or a synchronous call that failed before a reply could be read.
class EnginePanicException : public std::runtime_error {
public:
    explicit EnginePanicException(const std::string& text) : std::runtime_error(text) {}
    std::string text() const { return what(); }
    std::string toString() const { return "EnginePanicException(" + text() + ")"; }
};

// The bridge used out of order: before `init`, or initialised twice, or out of sync with the engine.
class BridgeStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A reply the bridge cannot take: an action it does not know, or an error reply without a decoder.
class BridgeReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An opaque engine object used after it was disposed.
class DisposedObjectError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace qv::zenvik
