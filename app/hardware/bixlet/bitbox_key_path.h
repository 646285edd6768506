#pragma once
// The key path the "bitbox_usb" handler takes: each level of the path as 4 bytes big-endian, with no
// count in front.

#include "qvcommon/bytes.h"

#include <string_view>

namespace qv::bixlet {

// Fails with BIPPath's errors for a path that does not parse.
qvcommon::Bytes bitboxKeyPath(std::string_view path);

} // namespace qv::bixlet
