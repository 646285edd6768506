#pragma once
// Every failure of the Ledger Bitcoin client: a malformed commitment input, a device request it cannot
// answer, or a status word the device ended with. The message is the text callers match on.

#include <stdexcept>

namespace qv::ledger_bitcoin {

class LedgerBitcoinError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qv::ledger_bitcoin
