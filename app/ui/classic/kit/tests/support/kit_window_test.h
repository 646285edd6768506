#pragma once
// A shown window for kit tests whose widgets cover or pop up over one.

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace qv::test {

class KitWindowTest : public ::testing::Test {
protected:
    QWidget window;
    void SetUp() override {
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace qv::test
