#include "wallet_keys_data.h"

#include <algorithm>

namespace qv {

void wipeSecret(QString& secret) {
    // Writing through a shared buffer would detach and wipe only a fresh copy.
    if (secret.isDetached())
        std::fill(secret.begin(), secret.end(), QChar(u'\0'));
    secret.clear();
}

void wipeSecret(std::optional<QString>& secret) {
    if (secret)
        wipeSecret(*secret);
    secret.reset();
}

WalletKeysData::~WalletKeysData() {
    for (auto* field : {&privateKey, &mnemonic, &altMnemonic, &passphrase, &xPub, &scanSecret, &spendPubkey})
        wipeSecret(*field);
}

} // namespace qv
