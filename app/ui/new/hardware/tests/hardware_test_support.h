#pragma once
// The hardware pieces' tests: widgets in a theme with animations ended at once unless a test asks for
// them, and pictures written into the folder that SHOTS_DIR names (hardware_<what>_<theme>.png).

#include "settings/material_theme.h"
#include "ui/new/kit/kit_style.h"

#include "kit_test_support.h"
#include "kit_themed_test.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {

class HardwarePiecesTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
    }
    void TearDown() override { newui::setAnimationScale(m_scale); }

    // A picture of the widget in both themes when SHOTS_DIR is set.
    static void shoot(QWidget& w, const QString& name) {
        const QString shots = qEnvironmentVariable("SHOTS_DIR");
        if (shots.isEmpty())
            return;
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(shots).filePath(QStringLiteral("hardware_%1.png").arg(name))));
    }

    double m_scale = 1;
};

} // namespace qv::test
