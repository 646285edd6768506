#include "hardware/trezor_host/ble/trezor_packer.h"

#include <algorithm>
#include <stdexcept>

namespace qvtrezor {

std::vector<qvcommon::Bytes> TrezorPacker::pack(qvcommon::ByteView frame) {
    std::vector<qvcommon::Bytes> chunks;
    qvcommon::Bytes first(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(std::min(frame.size(), kChunkSize)));
    first.resize(kChunkSize, 0);
    chunks.push_back(std::move(first));
    if (frame.size() <= kChunkSize)
        return chunks;
    // A THP frame longer than one chunk has its channel in bytes 1 and 2.
    constexpr std::size_t kBody = kChunkSize - 3;
    for (std::size_t offset = kChunkSize; offset < frame.size(); offset += kBody) {
        const std::size_t take = std::min(kBody, frame.size() - offset);
        qvcommon::Bytes chunk{0x80, frame[1], frame[2]};
        chunk.insert(chunk.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset),
                     frame.begin() + static_cast<std::ptrdiff_t>(offset + take));
        chunk.resize(kChunkSize, 0);
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

} // namespace qvtrezor
