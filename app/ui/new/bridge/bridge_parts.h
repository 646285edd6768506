#pragma once
// What the bridge pages share: their back button and the emptying of a list they rebuild.

#include <QString>

#include <functional>

class QLayout;
class QWidget;

namespace qv::newui {

// A back arrow of a desktop pointer target's size (40 points), named for assistive technology.
QWidget* bridgeBackButton(std::function<void()> onPressed, const QString& objectName);
// Takes every item out of the layout (nested layouts too); widgets are hidden at once and deleted
// later, since a rebuild may run inside one of the old widgets' handlers.
void clearBridgeLayout(QLayout* layout);

} // namespace qv::newui
