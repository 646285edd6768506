#pragma once
// Solana transaction messages, legacy and version 0: compiling instructions into a message (account
// order and header counts), the wire form of messages and transactions, and a decoder that treats
// its input as hostile. Qt-free.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv::solanachain {

using qvcommon::Bytes;
using qvcommon::ByteView;

inline constexpr std::size_t kBlockhashSize = 32;
// The message's first byte has this bit set for a versioned message; the other bits are the version.
inline constexpr std::uint8_t kVersionPrefix = 0x80;

// compact-u16: 7 bits a byte, low bits first, at most three bytes. A value above 0xffff is a
// CryptoError.
void appendCompactU16(Bytes& out, std::size_t value);
// Reads at offset and moves it past the value; a truncated, overlong or non-minimal encoding is a
// CryptoError.
std::uint16_t readCompactU16(ByteView in, std::size_t& offset);

struct AccountMeta {
    Bytes publicKey; // 32 bytes
    bool isSigner = false;
    bool isWritable = false;
};

struct Instruction {
    Bytes programId;
    std::vector<AccountMeta> accounts;
    Bytes data;
};

enum class MessageVersion { legacy, v0 };

struct MessageHeader {
    std::uint8_t numRequiredSignatures = 0;
    std::uint8_t numReadonlySignedAccounts = 0;
    std::uint8_t numReadonlyUnsignedAccounts = 0;
    bool operator==(const MessageHeader&) const = default;
};

struct CompiledInstruction {
    std::uint8_t programIdIndex = 0;
    Bytes accountIndexes;
    Bytes data;
    bool operator==(const CompiledInstruction&) const = default;
};

struct AddressTableLookup {
    Bytes accountKey;
    Bytes writableIndexes;
    Bytes readonlyIndexes;
    bool operator==(const AddressTableLookup&) const = default;
};

struct Message {
    MessageVersion version = MessageVersion::legacy;
    MessageHeader header;
    std::vector<Bytes> accountKeys;
    Bytes recentBlockhash;
    std::vector<CompiledInstruction> instructions;
    std::vector<AddressTableLookup> addressTableLookups; // version 0 only
    bool operator==(const Message&) const = default;

    // The static keys and those the lookups load: what instruction indexes count.
    std::size_t accountCount() const;
    bool isSigner(std::size_t index) const;
    // For a static key; keys loaded from a table are writable when listed among its writable indexes.
    bool isWritable(std::size_t index) const;
};

// The fee payer first; then every account in the order it first appears (an instruction's program,
// then its accounts), its flags the union of all its uses; then grouped as signer and writable,
// signer only, writable only, the rest. Version 0 here takes no lookup tables.
Message compileMessage(ByteView feePayer, std::span<const Instruction> instructions, ByteView recentBlockhash,
                       MessageVersion version);

Bytes serializeMessage(const Message& message);
// The whole input must be one message; every count, index and length is checked.
Message deserializeMessage(ByteView bytes);

struct Transaction {
    std::vector<Bytes> signatures; // 64 bytes each, one per required signer
    Message message;
};

Bytes serializeTransaction(const Transaction& transaction);
// As deserializeMessage, and the signature count must equal the message's required signatures.
Transaction deserializeTransaction(ByteView bytes);

// Signs the message with the one key that must sign it (a 32-byte Ed25519 seed whose public key is
// among the required signers); other signers' slots stay zero. A key that is not a signer is a
// CryptoError.
Transaction signMessageWith(const Message& message, ByteView secret32);

} // namespace qv::solanachain
