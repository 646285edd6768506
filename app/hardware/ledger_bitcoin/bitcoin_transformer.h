#pragma once
// Reply transformer of the key and fingerprint requests: the data without status words; a bare
// status word fails with its four hex digits.

#include "ledger_transport/ledger_transport.h"

namespace qv::ledger_bitcoin {

class BitcoinTransformer final : public LedgerTransformer {
public:
    qvcommon::Bytes onTransform(const std::vector<qvcommon::Bytes>& replies) const override;
};

// "6985" for 69 85.
std::string statusText(std::uint8_t high, std::uint8_t low);

} // namespace qv::ledger_bitcoin
