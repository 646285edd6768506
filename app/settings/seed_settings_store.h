#pragma once
// The seed passphrase chosen for the next wallet to be created or restored. One instance for the whole
// application; it lives in memory only and its users clear it once a wallet has taken it, so that a
// passphrase applies to one wallet.

#include <qvreactive/reactive.h>

#include <QString>

#include <optional>

namespace qv {

class SeedSettingsStore {
public:
    reactive::Observable<std::optional<QString>> passphrase;
};

} // namespace qv
