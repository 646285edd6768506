#pragma once

#include "core/wallet_service.h"
#include "core/wallet_type.h"

#include <boxstore/box.h>

#include <memory>

namespace qv {

struct WalletServiceInputs {
    std::shared_ptr<qvbox::Box> unspentCoinsInfo; // "Unspent"
    std::shared_ptr<qvbox::Box> payjoinSessions;  // "PayjoinSessions"
    bool walletPasswordDirectInput = false;
};

// A new wallet service of the type, made by its family's proxy. Null for a type that no proxy
// serves, or whose family's global is null.
std::unique_ptr<WalletService> createWalletServiceFor(WalletType type, const WalletServiceInputs& inputs);
// The same, failing with BadWalletTypeException that names the type where there is none.
std::unique_ptr<WalletService> requireWalletServiceFor(WalletType type, const WalletServiceInputs& inputs);

} // namespace qv
