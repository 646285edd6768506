// Tron transactions and raw data from a node: only the decoder's own errors may come out, what decodes
// encodes to bytes that decode to the same, and the derived values never fail on what decoded.

#include "wallets/tron/chain/tron_transaction.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readBack(const qv::tronchain::RawData& raw) {
    if (qv::tronchain::decodeRawData(qv::tronchain::encode(raw)) != raw)
        std::abort();
    (void)qv::tronchain::transactionId(raw);
    (void)qv::tronchain::bandwidthOf(raw);
    (void)qv::tronchain::soleTransfer(raw);
    (void)qv::tronchain::soleTrigger(raw);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvcommon::ByteView input(data, size);
    try {
        readBack(qv::tronchain::decodeRawData(input));
    } catch (const qv::tronchain::ProtobufError&) {
    }
    try {
        const auto tx = qv::tronchain::decodeTransaction(input);
        if (qv::tronchain::decodeTransaction(qv::tronchain::encode(tx)) != tx)
            std::abort();
        readBack(tx.rawData);
    } catch (const qv::tronchain::ProtobufError&) {
    }
    return 0;
}
