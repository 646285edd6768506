#pragma once
// The monochrome symbol icon of each wallet type, drawn tinted with the primary colour.

#include "core/wallet_type.h"

#include <QString>

namespace qv::newui {

// Empty for a type without one.
QString symbolIconForWalletType(WalletType type);

} // namespace qv::newui
