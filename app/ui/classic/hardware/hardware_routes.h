#pragma once
// The routes of the classic hardware-wallet pages: "/restore/hardware_wallet" (the maker choice),
// "/restore/hardware_wallet/devices" (the coin, then the device), "/device/connect" and
// "/restore/hardware_wallet/accounts" (the accounts, or the Monero options).

#include "ui/classic/routing/route_table.h"

#include <vector>

class QDialog;
class QWidget;

namespace qv {

std::vector<RouteEntry> hardwareRoutes();

// The alert a wallet code's scan shows over `context` (a code naming no coin); a table text given in
// English follows a language change while it is open, other text stays as given.
QDialog* showRestoreCodeAlert(QWidget* context, const QString& title, const QString& text);

} // namespace qv
