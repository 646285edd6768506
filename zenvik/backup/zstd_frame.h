#pragma once
// The compression layer of an export: one zstd frame around the document text.

#include "qvcommon/bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zenvik::io {

inline constexpr int kExportCompressionLevel = 3;

// One frame holding the text, its size declared and a content checksum; fails with zstd's error.
std::vector<std::uint8_t> compress_frame(std::string_view text, int level = kExportCompressionLevel);
// The most text an export may expand to: a few kilobytes of a file must not become gigabytes in memory.
inline constexpr std::size_t kMaxExportText = std::size_t{256} << 20;

// Every frame of the input, decoded as a stream; the plain text lands in a wiping buffer. Fails on data
// that is not zstd, on a cut frame, on bytes after the last frame and on a text longer than `limit`.
qvcommon::SecureString decompress_stream(std::span<const std::uint8_t> data,
                                         std::size_t limit = kMaxExportText);

} // namespace zenvik::io
