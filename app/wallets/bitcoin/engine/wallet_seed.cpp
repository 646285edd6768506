#include "wallets/bitcoin/engine/wallet_seed.h"

#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"

#include "qvcommon/bip39.h"

namespace qv {

QCoro::Task<qvcommon::SecureBytes> seedBytesOf(QString mnemonic, QString passphrase,
                                               std::optional<DerivationType> type) {
    if (type == DerivationType::bip39)
        co_return qvcommon::bip39::toSeed(mnemonic.toStdString(), passphrase.toStdString());
    const QByteArray seed = co_await mnemonicToSeedBytes(mnemonic, passphrase);
    co_return qvcommon::SecureBytes(seed.begin(), seed.end());
}

void repairStoredDerivation(DerivationInfo& derivation, const ElectrumWalletSnapshot* snapshot) {
    if (!derivation.derivationPath)
        derivation.derivationPath = snapshot ? snapshot->derivationPath : QStringLiteral("m/0'");
    if (derivation.derivationPath->isEmpty())
        derivation.derivationPath = QStringLiteral("m/0'");
    if (!derivation.derivationType)
        derivation.derivationType = snapshot ? snapshot->derivationType : DerivationType::electrum;
    if (derivation.derivationType == DerivationType::unknown) {
        const bool electrum = snapshot && (snapshot->derivationPath == QLatin1String("m/0'") ||
                                           snapshot->derivationType == DerivationType::electrum);
        derivation.derivationType = electrum ? DerivationType::electrum : DerivationType::bip39;
        derivation.derivationPath = electrum ? QStringLiteral("m/0'") : QStringLiteral("m/84'/0'/0'");
    }
}

} // namespace qv
