#pragma once
// What the Bitcoin and Litecoin wallets share when they are made from a phrase or from their files:
// the seed bytes of a phrase under its derivation, and the repair of a stored derivation record.

#include "core/derivation_info.h"
#include "wallets/bitcoin/engine/electrum_wallet_snapshot.h"

#include "qvcommon/bytes.h"

#include <QCoroTask>

namespace qv {

// The BIP-39 seed for derivation type bip39, the Electrum seed of the phrase otherwise.
QCoro::Task<qvcommon::SecureBytes> seedBytesOf(QString mnemonic, QString passphrase,
                                               std::optional<DerivationType> type);

// A missing path or type is the wallet file's (snapshot), else Electrum's "m/0'"; an unknown type is
// Electrum's when the file names the Electrum path or type, else BIP-39 on "m/84'/0'/0'". Not saved.
void repairStoredDerivation(DerivationInfo& derivation, const ElectrumWalletSnapshot* snapshot);

} // namespace qv
