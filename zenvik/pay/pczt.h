#pragma once
// The partially created transaction that `prepare` hands out and `sign_transaction` completes. No PCZT
// format is published for this engine's pools, so this is our own, read back only by this engine.
//
// Encoding (all integers little-endian, fixed width; byte strings and lists carry an unsigned 64-bit
// length prefix; an optional value is a 0 or 1 byte, then the value):
//   magic "ZVPCZT" then version u16 = 1
//   account u32, height u32 (the chain tip it was planned at), signed u8 (0 or 1)
//   tx bytes: the transaction in its consensus encoding (v5, or v6 with an Ironwood or issuance bundle);
//             zero signatures and zero proofs until signed
//   transparent inputs: list of { value u64, script of the coin spent (bytes), taddress u32 (the row of
//             the account's transparent address that signs) }
//   sapling spends: list of { note, scope u8, position u32, path 32 × 32 bytes, alpha 32, rcv 32 }
//   sapling outputs: list of { note, rcv 32 }
//   orchard actions, then ironwood actions: list of { spent note, dummy u8, dummy ask 32 (zero for a
//             real spend), scope u8, position u32, path 32 × 32, alpha 32, rcv 32, output note }
//   plan inputs: list of { pool u8, amount u64, address bytes }
//   plan outputs: list of { pool u8, amount u64, address bytes, memo bytes }
//   fee u64
// A Sapling note is d 11, pk_d 32, value u64, lead byte u8, rseed 32; an Orchard note is d 11, pk_d 32,
// value u64, rho 32, rseed 32, lead byte u8, optional asset base 32. The list entries follow the order
// of the transaction's spends, outputs and actions. Pool numbers: 0 transparent, 1 Sapling, 2 Orchard,
// 3 Ironwood. The package holds no spending key: signing derives the account's keys again; the dummy
// actions' keys are random and spend nothing.

#include "pay/prover.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zenvik::pay {

using Bytes = std::vector<std::uint8_t>;
using Bytes32 = std::array<std::uint8_t, 32>;

struct TransparentInputData {
    std::uint64_t value = 0;
    Bytes script;
    std::uint32_t taddress = 0;
};

struct SaplingSpendData {
    zcash_protocol::SaplingNote note;
    std::uint8_t scope = 0;
    std::uint32_t position = 0;
    Path path{};
    Bytes32 alpha{}, rcv{};
};

struct SaplingOutputData {
    zcash_protocol::SaplingNote note;
    Bytes32 rcv{};
};

struct ActionData {
    zcash_protocol::OrchardNote spent;
    bool dummy = false;
    Bytes32 dummy_ask{};
    std::uint8_t scope = 0;
    std::uint32_t position = 0;
    Path path{};
    Bytes32 alpha{}, rcv{};
    zcash_protocol::OrchardNote output;
};

struct PlanInput {
    std::uint8_t pool = 0;
    std::uint64_t amount = 0;
    std::string address;
};

struct PlanOutput {
    std::uint8_t pool = 0;
    std::uint64_t amount = 0;
    std::string address;
    std::string memo;
};

struct Pczt {
    std::uint32_t account = 0;
    std::uint32_t height = 0;
    bool is_signed = false;
    Bytes tx;
    std::vector<TransparentInputData> transparent_inputs;
    std::vector<SaplingSpendData> sapling_spends;
    std::vector<SaplingOutputData> sapling_outputs;
    std::vector<ActionData> orchard, ironwood;
    std::vector<PlanInput> inputs;
    std::vector<PlanOutput> outputs;
    std::uint64_t fee = 0;
};

Bytes encode_pczt(const Pczt& p);
// Throws bridge::EngineError "Invalid PCZT: <reason>" for anything that is not a whole package of this form.
Pczt decode_pczt(std::span<const std::uint8_t> bytes);

} // namespace zenvik::pay
