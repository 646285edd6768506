#include "wallet_credentials.h"

#include "wallet_keys_data.h"

namespace qv {

WalletCredentials::~WalletCredentials() {
    wipeSecret(password);
    wipeSecret(passphrase);
}

} // namespace qv
