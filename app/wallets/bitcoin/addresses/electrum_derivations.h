#pragma once
// The derivations known for Bitcoin and Litecoin seed phrases, by derivation type, and the Electrum
// path constant. Callers copy a row before filling its address, balance or history count.

#include "core/derivation_info.h"

#include <QList>
#include <QString>

#include <utility>

namespace qv {

using ElectrumDerivationTable = QList<std::pair<DerivationType, QList<DerivationInfo>>>;

// Keys in order: electrum (one row), bip39 (sixteen rows).
const ElectrumDerivationTable& electrum_derivations();
// The path of the first electrum row: "m/0'".
const QString& electrum_path();

} // namespace qv
