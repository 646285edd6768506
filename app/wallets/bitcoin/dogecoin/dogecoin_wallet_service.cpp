#include "wallets/bitcoin/dogecoin/dogecoin_wallet_service.h"

#include "core/bad_mnemonic_exception.h"

namespace qv {

void DogeCoinWalletService::throwBadSeed() const {
    throw BadMnemonicException(QStringLiteral("Invalid mnemonic"));
}

QString DogeCoinWalletService::hardwareRestoreText() const {
    return QStringLiteral("Restoring a Dogecoin wallet from a hardware wallet is not yet supported!");
}

} // namespace qv
