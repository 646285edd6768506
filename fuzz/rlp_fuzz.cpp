// RLP from a node or a device: only the decoder's own errors may come out, and what decodes encodes back
// to the same bytes.

#include "wallets/evm/utils/rlp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

qv::rlp::Bytes reencoded(const qv::rlp::Item& item) {
    if (!item.isList)
        return qv::rlp::encodeString(item.bytes);
    std::vector<qv::rlp::Bytes> parts;
    for (const auto& i : item.items)
        parts.push_back(reencoded(i));
    return qv::rlp::encodeList(parts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::rlp::ByteView input(data, size);
    try {
        qv::rlp::Item item = qv::rlp::decode(input);
        if (reencoded(item) != qv::rlp::Bytes(input.begin(), input.end()))
            std::abort();
    } catch (const qv::rlp::RlpDecodeException&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
