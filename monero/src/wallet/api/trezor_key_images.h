#pragma once
// The host's answer carrying the key images a Trezor computed: each one sealed with ChaCha20-Poly1305
// (IETF) under the key the answer names. Read whole or not at all: the wallet imports only a full set.

#include "monero_wallet/monero_engine.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace Monero::detail {

struct SignedKeyImage {
    monero_wallet::Key keyImage{};
    std::array<unsigned char, 64> signature{};
};

// Entry i for transfer i. A fault raises std::runtime_error with the text the user is shown; the first
// fault in reading order wins.
std::vector<SignedKeyImage> readTrezorKeyImages(const std::string& answer);

} // namespace Monero::detail
