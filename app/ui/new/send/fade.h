#pragma once
// Shows or hides a widget with a fade; a widget faded out is hidden, so it takes no taps, no focus and
// is left out of accessibility. A new fade starts from where a running one is.

class QWidget;

namespace qv::newui {

void fadeTo(QWidget* widget, bool shown, int ms);

} // namespace qv::newui
