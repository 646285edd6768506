#pragma once
// BIP-39 mnemonics: entropy <-> words with checksum, and the PBKDF2 seed of a phrase.

#include "qvcommon/bytes.h"

#include <array>
#include <string_view>

namespace qvcommon::wordlists {
// Generated at build time from the checked standard list.
extern const std::array<std::string_view, 2048> english;
} // namespace qvcommon::wordlists

namespace qvcommon::bip39 {

// A standard list of 2048 words, each in NFKD form (as the published lists are).
using WordList = std::array<std::string_view, 2048>;

// 16 to 32 bytes of entropy in steps of 4 -> 12 to 24 words joined by single spaces.
SecureString entropyToMnemonic(ByteView entropy, const WordList& words = wordlists::english);

// The phrase is normalised to NFKD and split at white space. A word count other than 12, 15, 18, 21
// or 24, a word outside the list, or a wrong checksum is a CryptoError; the message names the
// position of a bad word, never the word itself.
SecureBytes mnemonicToEntropy(std::string_view mnemonic, const WordList& words = wordlists::english);
bool isValidMnemonic(std::string_view mnemonic, const WordList& words = wordlists::english);

// PBKDF2-HMAC-SHA512, 2048 rounds, 64 bytes; password NFKD(mnemonic), salt "mnemonic" + NFKD(passphrase).
// The phrase is not checked against any list, so phrases of other languages work too. Text that is
// not valid UTF-8 is a CryptoError.
SecureBytes toSeed(std::string_view mnemonic, std::string_view passphrase = {});

} // namespace qvcommon::bip39
