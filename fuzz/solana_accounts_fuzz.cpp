// Account data from a node: token accounts, mints and Token Metadata accounts. Only the decoders' own
// errors may come out, whatever the bytes.

#include "wallets/solana/chain/solana_accounts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvcommon::ByteView input(data, size);
    try {
        (void)qv::solanachain::decodeTokenAccount(input);
    } catch (const qvcommon::CryptoError&) {
    }
    try {
        (void)qv::solanachain::decodeMint(input);
    } catch (const qvcommon::CryptoError&) {
    }
    try {
        const auto metadata = qv::solanachain::decodeTokenMetadata(input);
        (void)qv::solanachain::metadataText(metadata.name);
        (void)qv::solanachain::cleanSymbol(metadata.symbol);
    } catch (const qvcommon::CryptoError&) {
    }
    return 0;
}
