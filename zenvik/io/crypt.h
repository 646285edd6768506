#pragma once
// The passphrase layer of an account export file: age v1, raw form, one passphrase recipient. Pure
// transformations of buffers in memory; the passphrase copy is wiped on every path.

#include "qvcommon/bytes.h"

#include <stdexcept>
#include <string_view>

namespace zenvik::io {

// Any failure, with the text of the underlying error.
class CryptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

qvcommon::Bytes encrypt(std::string_view passphrase, qvcommon::ByteView data);
// Returns the plain bytes (the compressed document, which carries keys: hence a wiping buffer).
qvcommon::SecureBytes decrypt(std::string_view passphrase, qvcommon::ByteView data);

} // namespace zenvik::io
