// Transactions from outside (light servers, nodes): reading never reads past the bytes, refuses with its own
// error, and what it reads writes back to the same bytes with digests that can be taken.

#include "zcash_protocol/transaction.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zcash_protocol;
    const std::span<const std::uint8_t> bytes(data, size);
    Transaction tx;
    try {
        tx = read_transaction(bytes, 0);
    } catch (const TransactionFormatError&) {
        return 0;
    }
    const auto again = write_transaction(tx);
    if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin()))
        std::abort();
    (void)txid(tx);
    (void)auth_digest(tx);
    return 0;
}
