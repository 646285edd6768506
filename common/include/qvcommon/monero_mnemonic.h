#pragma once
// The 25-word Monero mnemonic: 32 bytes as 24 words of a 1626-word list (three words per four bytes)
// plus one check word, and the legacy seed that a BIP-39 mnemonic stands for.

#include "qvcommon/bytes.h"

#include <array>
#include <span>
#include <string_view>

namespace qvcommon::monero_mnemonic {

inline constexpr std::size_t kListSize = 1626;
inline constexpr std::size_t kWords = 25;
inline constexpr std::size_t kKeySize = 32;
// The path whose private key, reduced modulo the ed25519 group order, is the spend key of a BIP-39 wallet.
inline constexpr std::string_view kBip39Path = "m/44'/128'/0'/0/0";

using WordList = std::array<std::string_view, kListSize>;

struct Language {
    std::string_view englishName; // as the Monero library names the language
    // Code points of each word that the check word is computed over; also enough to tell words apart.
    std::size_t prefixLength;
    const WordList* words;
};

// The ten languages, English first.
std::span<const Language> languages();
const Language& english();
// By English name, letter case ignored; null when none matches.
const Language* languageByName(std::string_view englishName);

// 32 bytes -> 25 words joined by single spaces. Another length is a CryptoError.
SecureString encode(ByteView key, const Language& language = english());

// The words (separated by white space) back to 32 bytes. The language is found from the words unless
// given. A word count other than 25, a word of no list, a word group that encodes no 32-bit value, or a
// wrong check word is a CryptoError whose message names a position, never a word.
SecureBytes decode(std::string_view phrase, const Language** found = nullptr,
                   const Language* language = nullptr);
bool isValid(std::string_view phrase);

// Reduces 32 little-endian bytes modulo the ed25519 group order (libsodium).
SecureBytes reduceScalar(ByteView key);

// BIP-39 seed of the mnemonic and passphrase, BIP-32 private key at kBip39Path, reduced, as 25 English
// words. The mnemonic is not checked against any list.
SecureString legacySeedFromBip39(std::string_view mnemonic, std::string_view passphrase = {});

} // namespace qvcommon::monero_mnemonic
