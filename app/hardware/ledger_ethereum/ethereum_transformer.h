#pragma once
// Turns the replies of one Ethereum-app operation (each ending with its two status bytes) into the
// bytes its reader takes.

#include "ledger_transport/ledger_transport.h"
#include "qvcommon/bytes.h"

#include <vector>

namespace qv::ledger_ethereum {

class EthereumTransformer final : public LedgerTransformer {
public:
    // A last reply longer or shorter than a status: every reply without its status, joined. A last
    // reply of 90 00: empty. Any other status fails with its four lower-case hex digits ("6985"); no
    // reply fails with "No response data from Ledger.".
    qvcommon::Bytes onTransform(const std::vector<qvcommon::Bytes>& replies) const override;
};

} // namespace qv::ledger_ethereum
