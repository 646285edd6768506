#pragma once
// Error kinds of the UR layers; they carry no message text.

#include <stdexcept>

namespace qvcommon::ur {

enum class URErrorKind {
    InvalidScheme,
    InvalidType,
    InvalidPathLength,
    InvalidSequenceComponent,
    InvalidHeader,
    InvalidChecksum,
};

const char* toString(URErrorKind kind);

class URError : public std::runtime_error {
public:
    explicit URError(URErrorKind kind) : std::runtime_error(toString(kind)), kind(kind) {}
    URErrorKind kind;
};

} // namespace qvcommon::ur
