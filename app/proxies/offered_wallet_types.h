#pragma once
// The wallet types this build offers, in the order of every type list on screen; a type appears once its
// family's proxy is in the build.

#include "core/wallet_type.h"

#include <QList>

namespace qv {

QList<WalletType> availableWalletTypes();
bool isSingleCoin();
// The build's only wallet type is Monero.
bool isMoneroOnly();

} // namespace qv
