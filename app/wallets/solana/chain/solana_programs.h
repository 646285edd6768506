#pragma once
// The public Solana programs the wallet calls, program-derived addresses (associated token accounts,
// token metadata accounts) and the instructions of its transfers. Qt-free.

#include "wallets/solana/chain/solana_message.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace qv::solanachain {

inline constexpr std::string_view kSystemProgram = "11111111111111111111111111111111";
inline constexpr std::string_view kComputeBudgetProgram = "ComputeBudget111111111111111111111111111111";
inline constexpr std::string_view kTokenProgram = "TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA";
inline constexpr std::string_view kToken2022Program = "TokenzQdBNbLqP5VEhdkAS6EPFLC1PHnBqCXEpPxuEb";
inline constexpr std::string_view kAssociatedTokenProgram = "ATokenGPvbdGVxr1b2hvZbsiqW5xWH25efTNsLJA8knL";
inline constexpr std::string_view kTokenMetadataProgram = "metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s";
// The SPL Token account layout; also the size whose rent-exempt minimum a wallet must keep.
inline constexpr std::size_t kTokenAccountSize = 165;

// The 32 bytes of one of the program ids above.
Bytes programKey(std::string_view base58Id);

// Whether 32 bytes decompress to a point of the ed25519 curve, in whatever subgroup: the runtime's
// rule for program-derived addresses. (A key check that also demands the prime-order subgroup would
// call most curve points "off the curve" and derive addresses the chain does not have.)
bool isOnCurve(ByteView key32);

// SHA-256 of the seeds, the bump, the program id and "ProgramDerivedAddress"; nothing when that lands
// on the curve. More than 16 seeds or a seed above 32 bytes is a CryptoError.
std::optional<Bytes> createProgramAddress(std::span<const Bytes> seeds, ByteView programId);
// The first address off the curve counting the bump down from 255, with that bump.
std::pair<Bytes, std::uint8_t> findProgramAddress(std::span<const Bytes> seeds, ByteView programId);

// The owner's account for a mint under a token program. An owner off the curve (itself a derived
// address) is a CryptoError "Public key address is not valid on the curve.".
Bytes associatedTokenAddress(ByteView owner, ByteView mint, ByteView tokenProgram);
// The Token Metadata account of a mint.
Bytes metadataAddress(ByteView mint);

// Base units given as decimal digits, as a 64-bit amount; a value of 2^64 or more, a sign or any
// other character is a CryptoError, so an amount is never sent reduced modulo 2^64.
std::uint64_t baseUnitsToU64(std::string_view decimalDigits);

Instruction systemTransfer(ByteView from, ByteView to, std::uint64_t lamports);
// Creates the owner's associated token account when missing, and does nothing when it exists.
Instruction createAssociatedTokenAccountIdempotent(ByteView payer, ByteView account, ByteView owner,
                                                   ByteView mint, ByteView tokenProgram);
Instruction transferChecked(ByteView tokenProgram, ByteView source, ByteView mint, ByteView destination,
                            ByteView owner, std::uint64_t amount, std::uint8_t decimals);
// Closes an emptied token account, its rent going to destination.
Instruction closeAccount(ByteView tokenProgram, ByteView account, ByteView destination, ByteView owner);

} // namespace qv::solanachain
