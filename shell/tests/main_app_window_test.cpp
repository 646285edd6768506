// The shell's main window: Ctrl+Q closes it (and so ends the program, whose last window it is).
#include "main_app_window.h"

#include <QApplication>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::shell {
namespace {

TEST(MainAppWindow, CtrlQClosesTheWindow) {
    MainAppWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    auto* quit = window.findChild<QShortcut*>(QStringLiteral("quit_shortcut"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->key(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QTest::keyClick(&window, Qt::Key_Q); // a plain Q does nothing
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace qv::shell
