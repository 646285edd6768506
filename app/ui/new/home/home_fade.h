#pragma once
// A cross-fade of a widget's look: what it showed before a change fades out over what it shows after.

#include <functional>

class QWidget;

namespace qv::newui {

// Runs `change`; while the widget is shown and animations run, a picture of the widget as it was lies
// over it and fades out in `ms` (ease-out), then goes. The cover, or null when there is none.
QWidget* crossFade(QWidget* widget, int ms, const std::function<void()>& change);

} // namespace qv::newui
