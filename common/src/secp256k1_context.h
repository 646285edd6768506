#pragma once
// The process-wide, read-only libsecp256k1 context, for code in this library that needs the raw API.

#include <secp256k1.h>

namespace qvcommon::secp256k1::detail {

const secp256k1_context* context();

} // namespace qvcommon::secp256k1::detail
