// The DNSSEC proof checker on arbitrary bytes: a proof is built from a resolver's answers, so every
// byte of it comes from outside. It must answer with a window or an error name, never crash.
#include "txt_proof.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const sekdrov::Bytes proof(data, data + size);
    (void)sekdrov::verifyProof(proof, "alice.user._bitcoin-payment.example.test.",
                               sekdrov::builtInRootAnchors(), 64);
    return 0;
}
