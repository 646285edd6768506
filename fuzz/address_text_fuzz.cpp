// Address texts a user types or pastes, and output scripts read from transactions: every network's
// base58, bech32/bech32m and CashAddr readers, the silent-payment address reader and the script
// classifier must answer or refuse, never crash.
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/cashaddr.h"
#include "wallets/bitcoin/tx/network.h"

#include <qvcommon/bip352.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto* network : qv::btc::allNetworks()) {
        try {
            const auto destination = qv::btc::decodeAddress(text, *network);
            // What reads must write back and read again to the same destination.
            const auto again =
                qv::btc::decodeAddress(qv::btc::encodeAddress(destination, *network), *network);
            if (again.program != destination.program || again.kind != destination.kind)
                __builtin_trap();
        } catch (const qvcommon::CryptoError&) {
        }
    }
    try {
        qv::btc::cashaddr::decode(text, "bitcoincash");
    } catch (const qvcommon::CryptoError&) {
    }
    try {
        qvcommon::bip352::decodeAddress(text);
    } catch (const qvcommon::CryptoError&) {
    }
    try {
        const auto destination = qv::btc::destinationOfScript({data, size});
        if (qv::btc::scriptOf(destination) != qvcommon::Bytes(data, data + size))
            __builtin_trap();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
