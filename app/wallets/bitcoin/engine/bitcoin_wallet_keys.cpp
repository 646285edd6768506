#include "wallets/bitcoin/engine/bitcoin_wallet_keys.h"

namespace qv {

QJsonObject BitcoinWalletKeys::toJson() const {
    return QJsonObject{{QStringLiteral("wif"), wif},
                       {QStringLiteral("privateKey"), privateKey},
                       {QStringLiteral("publicKey"), publicKey},
                       {QStringLiteral("xpub"), xpub},
                       {QStringLiteral("masterFingerprint"), masterFingerprint}};
}

} // namespace qv
