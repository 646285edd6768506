#include "hardware/ledger_bitcoin/bitcoin_transformer.h"

#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"

#include "qvcommon/encoding.h"

namespace qv::ledger_bitcoin {

std::string statusText(std::uint8_t high, std::uint8_t low) {
    const std::uint8_t sw[2] = {high, low};
    return qvcommon::toHex(sw);
}

qvcommon::Bytes BitcoinTransformer::onTransform(const std::vector<qvcommon::Bytes>& replies) const {
    if (replies.empty())
        throw LedgerBitcoinError("No response data from Ledger.");
    const qvcommon::Bytes& last = replies.back();
    if (last.size() == 2)
        throw LedgerBitcoinError(statusText(last[0], last[1]));
    qvcommon::Bytes out;
    for (const qvcommon::Bytes& reply : replies)
        out.insert(out.end(), reply.begin(), reply.size() >= 2 ? reply.end() - 2 : reply.end());
    return out;
}

} // namespace qv::ledger_bitcoin
