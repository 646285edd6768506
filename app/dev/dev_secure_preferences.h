#pragma once
// The secure-store viewer's state: every entry of the secure store, read once, with the wallet passwords
// shown decoded. Read-only. The page that shows it asks for the PIN first.

#include "secrets/secure_storage.h"

#include <qvreactive/reactive.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

class DevSecurePreferences {
public:
    // Starts reading every entry at once.
    explicit DevSecurePreferences(std::shared_ptr<SecureStorage> storage);

    reactive::Observable<QMap<QString, QString>> values;
    reactive::Computed<QStringList> keys;

    // None for an absent key; a "MONERO_WALLET_" entry is followed by "\n\nDecoded: " and the password,
    // or by a line break and the reason when it does not decode.
    std::optional<QString> get(const QString& key) const;

private:
    std::shared_ptr<SecureStorage> m_storage;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
