#pragma once
// The two checklists of the protocol: what a receiver accepts as an original PSBT, and what a sender
// accepts as the receiver's proposal. They are what protects a user from a hostile counterparty.

#include "payjoin/psbt.h"

#include <optional>
#include <string>

namespace qvpayjoin {

// The sender's optional parameters, carried as a query string.
struct SenderParams {
    bool disableOutputSubstitution = false;
    std::optional<std::size_t> additionalFeeOutputIndex;
    std::uint64_t maxAdditionalFeeContribution = 0;
    double minFeeRate = 0; // satoshis per virtual byte

    // "v=1&..." for version 1; version 2 carries no version.
    std::string toQuery(bool withVersion1) const;
    // Unknown or malformed parameters are ignored, as the standard asks of receivers.
    static SenderParams fromQuery(std::string_view query);
};

// Typical weight of an input spending a script of that kind, signature included.
std::uint64_t expectedInputWeight(const Bytes& spentScript);

// The receiver's checks of an original: every input finalised, with its spent output known, a fee
// that can be computed. A Refusal error names the failed check.
void checkOriginal(const Psbt& original);

// The original PSBT as sent: key paths, global extended keys and partial signatures removed.
Psbt stripForSending(const Psbt& original);

// The sender's checks of a proposal against its original. Returns the proposal ready for the
// sender's signer: its own inputs get their spent outputs back from the original. payeeScript is the
// output script of the URI's address. A Refusal error names the failed check.
Psbt checkProposal(const Psbt& original, const Psbt& proposal, const SenderParams& params,
                   const Bytes& payeeScript);

} // namespace qvpayjoin
