#pragma once
// The new kit's tests: widgets in the light theme with animations ended at once, and a shown window.

#include "ui/new/kit/kit_style.h"

#include "kit_themed_test.h"

#include <QTest>
#include <QWidget>

namespace qv::test {

class NewKitTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { newui::setAnimationScale(m_scale); }

    QWidget window;

private:
    double m_scale = 1;
};

} // namespace qv::test
