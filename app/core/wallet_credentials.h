#pragma once

#include "core_forward.h"
#include "wallet_enums.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

// The input of creating or restoring a wallet. Each coin extends it with its seed, keys or private
// key. The password and passphrase are overwritten when the record is destroyed.
class WalletCredentials {
public:
    WalletCredentials() = default;
    WalletCredentials(const WalletCredentials&) = default;
    WalletCredentials& operator=(const WalletCredentials&) = default;
    virtual ~WalletCredentials();

    QString name;
    std::optional<int> height;
    std::optional<QString> password;
    std::optional<QString> passphrase;
    std::shared_ptr<WalletInfo> walletInfo;
    std::shared_ptr<DerivationInfo> derivationInfo;
    std::optional<HardwareWalletType> hardwareWalletType;
    // Words of a new phrase (12 or 24); the creation service sets it for the types that take it.
    std::optional<int> seedPhraseLength;
};

// What an engine's createTransaction reads; each engine defines its own kind and the coin proxy
// builds it.
class TransactionCredentials {
public:
    virtual ~TransactionCredentials() = default;
};

} // namespace qv
