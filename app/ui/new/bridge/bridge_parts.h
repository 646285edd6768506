#pragma once
// What the bridge pages share: their back button, the history icon, the pictures of a chain and the
// emptying of a list they rebuild.

#include "ui/new/kit/kit_style.h"

#include <QString>

#include <functional>

class QLayout;
class QWidget;

namespace qv::newui {

// A back arrow of a desktop pointer target's size (40 points), named for assistive technology.
QWidget* bridgeBackButton(std::function<void()> onPressed, const QString& objectName);
// A clock face with an arrow turning back, drawn in code: no font is sure to have a history glyph.
KitIcon bridgeHistoryIcon();
// A chain's pictures by its name ("Arbitrum", or a wallet type's "arbitrum"): its coin icon for the
// lists and the large heading, its small badge beside a chain's name.
QString bridgeChainIconPath(const QString& chainName);
QString bridgeChainBadgePath(const QString& chainName);
// Takes every item out of the layout (nested layouts too); widgets are hidden at once and deleted
// later, since a rebuild may run inside one of the old widgets' handlers.
void clearBridgeLayout(QLayout* layout);

} // namespace qv::newui
