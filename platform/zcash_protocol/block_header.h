#pragma once
// Stands in for the Zcash protocol libraries (block headers); creates no proofs and checks no Equihash
// solution or target.

#include "transaction.h"

#include <cstdint>
#include <span>

namespace zcash_protocol {

struct BlockHeader {
    std::int32_t version = 0;
    Hash32 prev_block{};
    Hash32 merkle_root{};
    // The Sapling note commitment root before Heartwood, the block commitments after.
    Hash32 commitments{};
    std::uint32_t time = 0;
    std::uint32_t bits = 0;
    Hash32 nonce{};
    Bytes solution;
};

// Reads a header from the front of `bytes` and tells how many bytes it took (a block's transactions follow
// it). Throws TransactionFormatError with the reason.
BlockHeader read_block_header(std::span<const std::uint8_t> bytes, std::size_t& consumed);
Bytes write_block_header(const BlockHeader& header);
// Double SHA-256 of the encoding, in hashed byte order; the display form reverses it.
Hash32 block_hash(const BlockHeader& header);

} // namespace zcash_protocol
