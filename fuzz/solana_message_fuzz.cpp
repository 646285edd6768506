// Solana messages and transactions from a node or a swap provider: only the decoder's own errors may
// come out, and what decodes encodes back to the same bytes.

#include "wallets/solana/chain/solana_message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvcommon::ByteView input(data, size);
    const qvcommon::Bytes original(input.begin(), input.end());
    try {
        const auto message = qv::solanachain::deserializeMessage(input);
        if (qv::solanachain::serializeMessage(message) != original)
            std::abort();
    } catch (const qvcommon::CryptoError&) {
    }
    try {
        const auto transaction = qv::solanachain::deserializeTransaction(input);
        if (qv::solanachain::serializeTransaction(transaction) != original)
            std::abort();
        for (std::size_t i = 0; i < transaction.message.accountCount(); ++i)
            (void)transaction.message.isWritable(i);
    } catch (const qvcommon::CryptoError&) {
    }
    return 0;
}
