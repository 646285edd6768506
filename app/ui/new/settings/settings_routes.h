#pragma once
// The routes of the newer interface's settings, seed-flow and about pages.

#include "ui/classic/routing/route_table.h"

#include <QUrl>

#include <vector>

namespace qv {

std::vector<RouteEntry> newSettingsRoutes();
// The product's web site as the about page opens it.
QUrl officialWebsite();

} // namespace qv
