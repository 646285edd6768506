#pragma once
// The two Sapling parameter files: where they live, whether they are there, and their download with the
// published size and BLAKE2b-512 digest checked before a file is put in place.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace zenvik::api::sapling {

struct ParamFile {
    const char* name;
    std::uint64_t size;
    const char* blake2b; // 128 lower-case hex digits
};
extern const ParamFile kSpendParams;
extern const ParamFile kOutputParams;

// Where the files are fetched from ("<base>/<name>.part.1", ".part.2") and, for tests, further roots the
// HTTPS client trusts.
struct DownloadSettings {
    std::string base_url = "https://download.z.cash/downloads";
    std::string extra_roots_pem;
};
void set_download_settings(DownloadSettings settings);

// Keeps a directory set before.
void set_sapling_params_dir(const std::string& directory);
// The directory set, else "ZcashParams" in the XDG data home; nothing when neither is known.
std::optional<std::string> resolve_params_dir();

// Makes `directory/name` present with exactly `size` bytes whose digest is `blake2b_hex`: a file already
// right is kept, anything else is downloaded, checked, written beside the target and renamed over it.
boost::asio::awaitable<void> download_and_verify(std::string directory, std::string name, std::string blake2b_hex,
                                                 std::uint64_t size);

} // namespace zenvik::api::sapling
