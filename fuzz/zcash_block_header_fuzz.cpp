// Block headers from outside (nodes, light servers): reading never reads past the bytes, refuses with its
// own error, and what it reads writes back to the bytes it took.

#include "zcash_protocol/block_header.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zcash_protocol;
    const std::span<const std::uint8_t> bytes(data, size);
    std::size_t consumed = 0;
    BlockHeader header;
    try {
        header = read_block_header(bytes, consumed);
    } catch (const TransactionFormatError&) {
        return 0;
    }
    const auto again = write_block_header(header);
    if (consumed > size || again.size() != consumed || !std::equal(again.begin(), again.end(), bytes.begin()))
        std::abort();
    return 0;
}
