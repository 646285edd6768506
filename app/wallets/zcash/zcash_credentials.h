#pragma once
// What creating or restoring a Zcash wallet takes, and the networks a Zcash wallet can be on.

#include "core/wallet_credentials.h"

#include <QString>

#include <optional>

namespace qv::zcashwallet {

// Stored in a wallet record by name; credentials carry the position (0, 1, 2).
enum class ZcashNetwork { mainnet, testnet, regtest };

class ZcashNewWalletCredentials final : public WalletCredentials {
public:
    std::optional<QString> mnemonic; // none or empty: a new phrase of seedPhraseLength words
    int zcashNetwork = 0;
};

class ZcashFromSeedWalletCredentials final : public WalletCredentials {
public:
    QString seed;
    int zcashNetwork = 0;
};

// A mainnet Sapling extended spending key in its Bech32 form.
class ZcashFromKeysWalletCredentials final : public WalletCredentials {
public:
    QString privateKey;
};

} // namespace qv::zcashwallet
