#pragma once
// What MWEB operations fail with once MWEB cannot work in this process.

namespace qv {

inline constexpr const char* kMwebUnavailableText = "MWEB is not available in this build";

} // namespace qv
