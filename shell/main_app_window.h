#pragma once

#include <QMainWindow>

namespace qv::shell {

// The one main window of the program; App fills its central area.
class MainAppWindow : public QMainWindow {
public:
    MainAppWindow();
};

} // namespace qv::shell
