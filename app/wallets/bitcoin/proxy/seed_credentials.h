#pragma once
// The create and restore records of the Electrum coins that are made from a name, a mnemonic (none: a
// new one), a password and a passphrase, in that order.

#include "core/wallet_credentials.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace qv {

template <class Credentials, class Mnemonic>
std::shared_ptr<WalletCredentials> seedCredentials(QString name, Mnemonic mnemonic, QString password,
                                                   std::optional<QString> passphrase) {
    return std::make_shared<Credentials>(std::move(name), std::move(mnemonic), std::move(password),
                                         std::move(passphrase));
}

} // namespace qv
