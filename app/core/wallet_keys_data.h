#pragma once

#include <QString>

#include <optional>

namespace qv {

// The secrets of one wallet as its ".keys" file holds them. Never log or show these; the texts are
// overwritten when the record is destroyed (copies made elsewhere are their holders' business).
struct WalletKeysData {
    std::optional<QString> privateKey;
    std::optional<QString> mnemonic;
    std::optional<QString> altMnemonic; // a second form, such as BIP-39 beside the coin's own
    std::optional<QString> passphrase;
    std::optional<QString> xPub;
    std::optional<QString> scanSecret;
    std::optional<QString> spendPubkey;

    WalletKeysData() = default;
    WalletKeysData(const WalletKeysData&) = default;
    WalletKeysData(WalletKeysData&&) = default;
    WalletKeysData& operator=(const WalletKeysData&) = default;
    WalletKeysData& operator=(WalletKeysData&&) = default;
    ~WalletKeysData();
};

// Overwrites the text's buffer when this is its only holder, then empties it.
void wipeSecret(QString& secret);
void wipeSecret(std::optional<QString>& secret);

} // namespace qv
