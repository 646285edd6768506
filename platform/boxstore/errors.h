#pragma once
// Failures of the box store. Short input is a range error of its own, as record readers expect it.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qvbox {

// A reader asked for more bytes than its input holds.
class RangeError : public std::out_of_range {
public:
    RangeError() : std::out_of_range("Not enough bytes available.") {}
};

class BoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of another kind than the caller asked for.
class TypeMismatch : public BoxError {
public:
    using BoxError::BoxError;
};

// Bytes that are not a valid encoding (an unknown kind tag, an unregistered type id, nesting too deep).
class FormatError : public BoxError {
public:
    using BoxError::BoxError;
};

// Damage inside a box file that a crash cannot explain: records after it were written intact, so the
// box is not opened rather than losing or guessing them.
class CorruptBoxError : public BoxError {
public:
    CorruptBoxError(const std::string& box, std::uint64_t offset, const std::string& what)
        : BoxError("box '" + box + "' is damaged at offset " + std::to_string(offset) + ": " + what),
          m_offset(offset) {}
    std::uint64_t offset() const { return m_offset; }

private:
    std::uint64_t m_offset;
};

// An encrypted box opened with another key.
class WrongKeyError : public BoxError {
public:
    using BoxError::BoxError;
};

// Another process holds the box open.
class BoxLockedError : public BoxError {
public:
    using BoxError::BoxError;
};

// The file system refused an operation; the message names the call and the system's reason.
class IoError : public BoxError {
public:
    using BoxError::BoxError;
};

} // namespace qvbox
