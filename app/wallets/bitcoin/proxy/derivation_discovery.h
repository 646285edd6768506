#pragma once
// Which of the known derivations a restored Bitcoin or Litecoin mnemonic was used with: each
// candidate's first receive address with its balance and history count, asked of one Electrum server
// over a connection of its own.

#include "core/derivation_info.h"
#include "core/node.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

// [electrum] for an Electrum version-2 seed, else [bip39, electrum].
QList<DerivationType> compareDerivationMethods(const QString& mnemonic);

// Most used first. An Electrum version-2 seed gives its one entry without connecting. A failed
// connection fails the whole call; a candidate that fails is logged and left out.
QCoro::Task<QList<DerivationInfo>> getDerivationsFromMnemonic(QString mnemonic, Node node,
                                                              std::optional<QString> passphrase);

} // namespace qv
