#pragma once

#include "core/output_info.h"
#include "proxies/send_output.h"

#include <memory>
#include <vector>

namespace qv {

// The families differ only in what memo and extra data reach their engine.
enum class OutputFamily {
    bitcoin, // memo when not empty, extra carried
    evm,     // memo as it stands, no extra
    zcash,   // memo as it stands, no extra
    solana,  // no memo, no extra
    tron,    // no memo, no extra
    monero,  // no memo, no extra
};

// One record per output, in order; the note stays with the form.
std::vector<OutputInfo> convertOutputs(const SendOutputs& outputs, OutputFamily family);

} // namespace qv
