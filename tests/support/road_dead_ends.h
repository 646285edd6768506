#pragma once
// The dead ends of the running application: every entry of the settings sheet (and of the pages inside
// it that list entries of their own), of the home's action row, of the asset sheet of the wallet's coin
// and of the transaction sheet of the newest history entry, tapped one at a time from the home as a user
// does, the PIN typed where it is asked; each route that ends on the no-route page is listed. The routes
// still to come are written down in road_dead_ends.cpp, each with the tag of the work that brings its page: a
// road fails on any other dead end, and on a route of the list that it meets no more (its page came: take it
// off).

#include "core/wallet_type.h"

#include "app_road.h"

#include <QString>
#include <QStringList>

#include <set>
#include <vector>

namespace qv::test {

// A route an entry opens whose page is still to come, with the tag of the work that brings it, and the
// wallet types on which the walk meets it (none: every type).
struct RouteToCome {
    QString route;
    QString tag;
    std::set<WalletType> types;
};

const std::vector<RouteToCome>& routesToCome();
// The routes of the list that the walk meets on a wallet of that type, sorted.
QStringList routesToComeOn(WalletType type);

// The walk over the current wallet: the routes that end on the no-route page, sorted, each once; every
// entry tapped, as "entry" or "page entry>entry", lands in *trail.
QStringList deadEndRoutes(const AppRoad& road, const QString& pin, QStringList* trail = nullptr);

// The road's check: the dead ends met on the current wallet are exactly the routes of the list for its
// type.
void expectOnlyRoutesToCome(const AppRoad& road, const QString& pin, WalletType type);

} // namespace qv::test
