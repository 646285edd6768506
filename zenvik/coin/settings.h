#pragma once
// Process-wide settings that are set once: the first setting wins and they are never cleared.

#include <optional>
#include <string>

namespace zenvik::coin {

// DATADIR: the engine's data directory.
std::optional<std::string> datadir();
// The data directory, or the error "Data dir should have been set".
std::string require_datadir();
// The folder of the Sapling parameters.
std::optional<std::string> sapling_params_dir();

// Sets each of the two when nobody set it before: the data directory, and the Sapling parameters
// below it in ".zcash-params".
void init_datadir(const std::string& directory);
// True when this call set it.
bool set_sapling_params_dir(const std::string& directory);

} // namespace zenvik::coin
