#pragma once
// A cross-fade of a widget's look (what it showed before a change fades out over what it shows after), and
// a widget that grows in and shrinks away.

#include <functional>

class QWidget;

namespace qv::newui {

// Runs `change`; while the widget is shown and animations run, a picture of the widget as it was lies
// over it and fades out in `ms` (ease-out), then goes. The cover, or null when there is none.
QWidget* crossFade(QWidget* widget, int ms, const std::function<void()>& change);

// Shows or hides the widget by growing it from nothing to its height, or shrinking it to nothing, in
// `ms` (ease-out); at once while animations are off or its window is not shown. A change of mind halfway
// starts from the height reached.
void growVisible(QWidget* widget, bool shown, int ms);

} // namespace qv::newui
