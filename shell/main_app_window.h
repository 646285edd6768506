#pragma once

#include <QMainWindow>

namespace qv::shell {

// The one main window of the program; App fills its central area. Ctrl+Q closes it, which ends the
// program (it is the last window).
class MainAppWindow : public QMainWindow {
public:
    MainAppWindow();
};

} // namespace qv::shell
