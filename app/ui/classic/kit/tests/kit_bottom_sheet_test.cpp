#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/buttons.h"

#include "kit_test_support.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

class TestSheet : public BaseBottomSheet {
public:
    explicit TestSheet(BottomSheetOptions options) : BaseBottomSheet(std::move(options)) {
        auto* content = new QLabel(QStringLiteral("content"));
        content->setObjectName(QStringLiteral("test_content"));
        setContent(content);
    }
};

BottomSheetOptions withFooter(FooterType type) {
    BottomSheetOptions o;
    o.titleText = QStringLiteral("Confirm");
    o.footerType = type;
    return o;
}

TEST(KitBottomSheetTest, FooterKindsLayOutAsAsked) {
    {
        TestSheet sheet(withFooter(FooterType::none));
        EXPECT_EQ(sheet.footer(), nullptr);
        EXPECT_EQ(sheet.findChildren<QPushButton*>().size(), 0);
        EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("sheet_title"))->text(), QStringLiteral("Confirm"));
    }
    {
        int completed = 0;
        auto o = withFooter(FooterType::slideActionButton);
        o.slideActionButtonText = QStringLiteral("Swipe to send");
        o.onSlideActionComplete = [&completed] { ++completed; };
        TestSheet sheet(o);
        sheet.resize(400, 500);
        sheet.show();
        auto* slide = sheet.findChild<StandardSlideButton*>(
            QStringLiteral("base_bottom_sheet_widget_standard_slide_button_key"));
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->text(), QStringLiteral("Swipe to send"));
        EXPECT_EQ(slide->width(), 400 - 80);
        slide->dragBy(1000);
        slide->endDrag();
        EXPECT_EQ(completed, 1);
    }
    {
        int pressed = 0;
        auto o = withFooter(FooterType::singleActionButton);
        o.singleActionButtonKey = QStringLiteral("single_key");
        o.onSingleActionButtonPressed = [&pressed] { ++pressed; };
        TestSheet sheet(o);
        auto* button = sheet.findChild<LoadingPrimaryButton*>(QStringLiteral("single_key"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->text().isEmpty()); // absent label: empty, never a missing button
        button->click();
        EXPECT_EQ(pressed, 1);
    }
    {
        int left = 0;
        int right = 0;
        auto o = withFooter(FooterType::doubleActionButton);
        o.leftActionButtonKey = QStringLiteral("left_key");
        o.rightActionButtonKey = QStringLiteral("right_key");
        o.doubleActionLeftButtonText = QStringLiteral("Cancel");
        o.onLeftActionButtonPressed = [&left] { ++left; };
        o.onRightActionButtonPressed = [&right] { ++right; };
        TestSheet sheet(o);
        sheet.resize(400, 500);
        sheet.show();
        auto* l = sheet.findChild<PrimaryButton*>(QStringLiteral("left_key"));
        auto* r = sheet.findChild<PrimaryButton*>(QStringLiteral("right_key"));
        ASSERT_NE(l, nullptr);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(l->width(), r->width());
        EXPECT_LT(l->x(), r->x());
        EXPECT_EQ(l->property("backgroundRole").toString(), QStringLiteral("surfaceContainer"));
        r->click();
        EXPECT_EQ(right, 1);
        EXPECT_EQ(left, 0);
    }
}

TEST(KitBottomSheetTest, DisabledSlideCannotComplete) {
    int completed = 0;
    auto o = withFooter(FooterType::slideActionButton);
    o.isSlideActionEnabled = false;
    o.onSlideActionComplete = [&completed] { ++completed; };
    TestSheet sheet(o);
    sheet.resize(400, 500);
    sheet.show();
    auto* slide = sheet.findChild<StandardSlideButton*>();
    slide->dragBy(1000);
    slide->endDrag();
    EXPECT_EQ(completed, 0);
}

TEST(KitBottomSheetTest, OpensFromTheBottomAndCloses) {
    QWidget window;
    window.resize(400, 800);
    window.show();
    QPointer<LoadingBottomSheet> sheet = new LoadingBottomSheet(QStringLiteral("Generating transaction"));
    QPointer<ModalOverlay> overlay = showBottomSheet(sheet, &window, false);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    // The sheet slides up until its bottom edge meets the window's.
    EXPECT_TRUE(test::waitUntil([&] { return sheet->geometry().bottom() == overlay->height() - 1; }));
    EXPECT_GE(sheet->height(), 300);
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("busy_indicator")), nullptr);
    // Not dismissible: a press on the backdrop keeps it.
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(overlay->isVisible());
    closeBottomSheet(sheet);
    EXPECT_FALSE(overlay->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overlay.isNull());
    EXPECT_TRUE(sheet.isNull());
}

TEST(KitBottomSheetTest, DismissibleSheetClosesOnBackdropPress) {
    QWidget window;
    window.resize(400, 800);
    window.show();
    BottomSheetOptions frame = withFooter(FooterType::none);
    QPointer<ModalOverlay> overlay =
        showBottomSheet(new TooltipSheet(QStringLiteral("Fees pay the network"), frame), &window);
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(overlay->isVisible());
    QWidget hidden;
    EXPECT_EQ(showBottomSheet(new LoadingBottomSheet(QStringLiteral("x")), &hidden), nullptr);
}

TEST(KitBottomSheetTest, InfoAndStepsSheets) {
    InfoBottomSheet::Options options;
    int disclaimer = 0;
    options.showDisclaimerText = true;
    options.onDisclaimerTapped = [&disclaimer] { ++disclaimer; };
    InfoBottomSheet noText(QStringLiteral("assets/images/tor_logo.svg"), withFooter(FooterType::none),
                           options);
    EXPECT_EQ(noText.findChild<QLabel*>(QStringLiteral("info_sheet_content")), nullptr);
    // The drawing ships in the resource system under its asset path and is painted.
    for (const char* asset : {"tor_logo.svg", "2fa_warning_light.svg", "2fa_warning_dark.svg", "step.svg"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/images/") + QLatin1String(asset))) << asset;
    auto* image = noText.findChild<QWidget*>(QStringLiteral("info_sheet_image"));
    ASSERT_NE(image, nullptr);
    noText.resize(400, 500);
    noText.show();
    QApplication::processEvents();
    const QImage shot = image->grab().toImage();
    const QRgb background = shot.pixel(0, 0);
    EXPECT_NE(shot.pixel(shot.width() / 2, shot.height() / 2), background);
    auto* line = noText.findChild<QLabel*>(QStringLiteral("info_sheet_disclaimer"));
    ASSERT_NE(line, nullptr);
    emit line->linkActivated(QStringLiteral("disclaimer"));
    EXPECT_EQ(disclaimer, 1);

    const struct {
        int steps;
        int connectors;
    } cases[] = {{1, 0}, {3, 2}};
    for (const auto& c : cases) {
        QList<InfoStep> steps;
        for (int i = 0; i < c.steps; ++i)
            steps.append({QStringLiteral("Step %1").arg(i), QStringLiteral("assets/images/step.svg")});
        int closed = 0;
        InfoStepsBottomSheet sheet(QStringLiteral("How"), steps, [&closed] { ++closed; });
        EXPECT_EQ(sheet.findChildren<QWidget*>(QStringLiteral("info_step_card")).size(), c.steps);
        EXPECT_EQ(sheet.findChildren<QWidget*>(QStringLiteral("info_step_connector")).size(), c.connectors);
        // On a sheet wider than the button, the button stands in the middle.
        sheet.resize(500, 600);
        sheet.show();
        QApplication::processEvents();
        auto* close = sheet.findChild<PrimaryButton*>(QStringLiteral("info_steps_close_button"));
        const int left = close->mapTo(&sheet, QPoint(0, 0)).x();
        EXPECT_NEAR(left, sheet.width() - left - close->width(), 1);
        close->click();
        EXPECT_EQ(closed, 1);
    }
}

} // namespace
} // namespace qv::kit
