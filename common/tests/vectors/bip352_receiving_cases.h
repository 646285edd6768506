#pragma once
// Every receiving case of the published BIP-352 vectors (see gen_bip352_receiving.py).

#include <cstddef>
#include <cstdint>
#include <vector>

struct Bip352ReceivingCase {
    const char* comment;
    const char* scanKey;
    const char* spendKey; // private; the receiver gets its public key
    const char* tweak;    // empty: the inputs sum to infinity and no tweak exists
    std::vector<const char*> outputs;
    std::vector<std::uint32_t> labels;
    const char* expectedJson;  // label group → output key → private-key tweak; null: count only
    std::size_t expectedCount; // found outputs
};

inline const std::vector<Bip352ReceivingCase>& bip352ReceivingCases() {
    static const std::vector<Bip352ReceivingCase> cases = {
#include "bip352_receiving_cases.inc"
    };
    return cases;
}
