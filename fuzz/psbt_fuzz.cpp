// PSBTs from payjoin peers, air-gapped signers and QR codes: the version-0 reader, the version-2
// container and the version-0 writer on untrusted bytes. Only PsbtError may come out; what reads
// must write back stably, and finalising and extracting must fail cleanly or succeed.

#include "wallets/bitcoin/psbt/psbt_signer.h"

#include "psbt/psbt_conversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace qvcommon;

void finalizeAndExtract(PsbtV2& psbt) {
    try {
        qv::btc::InputFinalizer::finalizeV0(psbt);
        extract(psbt);
    } catch (const PsbtError&) {
    }
}

void readV0(ByteView bytes) {
    PsbtV2 psbt;
    try {
        qv::btc::PsbtSigner::deserializeV0(psbt, bytes);
    } catch (const PsbtError&) {
        return;
    }
    // Written as version 0 and read again, it must write the same bytes.
    const Bytes v0 = asPsbtV0(psbt);
    PsbtV2 again;
    qv::btc::PsbtSigner::deserializeV0(again, v0);
    if (asPsbtV0(again) != v0)
        std::abort();
    finalizeAndExtract(psbt);
}

void readV2(ByteView bytes) {
    PsbtV2 psbt;
    try {
        psbt.deserialize(bytes);
    } catch (const PsbtError&) {
        return;
    }
    const Bytes written = psbt.serialize();
    PsbtV2 again;
    again.deserialize(written);
    if (again.serialize() != written)
        std::abort();
    try {
        asPsbtV0(psbt);
    } catch (const PsbtError&) {
    }
    finalizeAndExtract(psbt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);
    readV0(bytes);
    readV2(bytes);
    return 0;
}
