#pragma once
// Turns the raw replies of one Litecoin command (each ending with its two status bytes) into the bytes
// its reader takes: a status-only last reply is checked here, a longer one is handed on whole.

#include "core/qova_exception.h"
#include "qvcommon/bytes.h"

#include <ledger_transport/ledger_transport.h>

#include <vector>

namespace qv::ledger_litecoin {

using qvcommon::Bytes;
using qvcommon::ByteView;

// A failure reported by the Litecoin app (its status word as four lower-case hex digits, e.g.
// "6985") or met in talking to it.
class LitecoinLedgerException : public QovaException {
public:
    using QovaException::QovaException;
};

class LitecoinTransformer final : public LedgerTransformer {
public:
    // Empty for a last reply of 90 00; the replies run together when the last one carries data.
    Bytes onTransform(const std::vector<Bytes>& replies) const override;
};

// The one stateless instance every Litecoin command is read through.
const LitecoinTransformer& litecoinTransformer();

// The data of a reply that ends in 90 00, without the status; any other ending fails with its
// status text, and a reply shorter than a status with "No response data from Ledger.".
Bytes withoutSuccessStatus(ByteView reply);

} // namespace qv::ledger_litecoin
