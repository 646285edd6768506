#pragma once
// Names of the secret entries in the secure store.

#include "core/enum_text.h"

#include <QString>

namespace qv {

enum class SecretStoreKey {
    moneroWalletPassword,
    pinCodePassword,
    backupCodePassword,
    duressPinCodePassword
};

template <> struct EnumInfo<SecretStoreKey> {
    static constexpr std::string_view typeName = "SecretStoreKey";
    static constexpr std::array<std::string_view, 4> names = {"moneroWalletPassword", "pinCodePassword",
                                                              "backupCodePassword", "duressPinCodePassword"};
};

// The entry name of a secret. A wallet's password entry carries the wallet name in upper case (for
// wallets of every type, despite the name), so names that differ only in letter case share an entry;
// walletName is ignored for the other members.
QString generateStoreKeyFor(SecretStoreKey key, const QString& walletName = QString());

} // namespace qv
