#pragma once
// The files the MWEB daemon keeps in its data directory, relative to it: the daemon library writes
// them and the application deletes them once no Litecoin wallet is left. The directory itself stays.

#include <array>
#include <string_view>

namespace qvcommon::mweb {

// The daemon's store: its exclusive lock file, which is all the daemon of this build keeps.
inline constexpr std::array<std::string_view, 1> kStoreFiles = {"store.lock"};
inline constexpr std::string_view kLogsFolder = "logs";
inline constexpr std::string_view kDebugLog = "logs/debug.log";

} // namespace qvcommon::mweb
