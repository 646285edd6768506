#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/page_sections.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

TEST(KitPageSectionsTest, BottomSectionStaysWhileContentScrolls) {
    auto* content = new QWidget;
    content->setMinimumHeight(2000);
    auto* button = new PrimaryButton(QStringLiteral("Next"), ColorRole::primary, ColorRole::onPrimary);
    ScrollableWithBottomSection view(content, button, nullptr, {}, QMargins(24, 50, 24, 24));
    view.resize(400, 600);
    view.show();
    QApplication::processEvents();
    auto* bottom = view.findChild<QWidget*>(QStringLiteral("bottom_section"));
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->layout()->contentsMargins(), QMargins(24, 10, 24, 24));
    const QPoint before = button->mapTo(&view, QPoint(0, 0));
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("scrollable_content"));
    scroll->verticalScrollBar()->setValue(800);
    QApplication::processEvents();
    EXPECT_EQ(button->mapTo(&view, QPoint(0, 0)), before);
    EXPECT_EQ(bottom->geometry().bottom(), view.height() - 1);

    ScrollableWithBottomSection withTop(new QWidget, new QWidget, new QLabel(QStringLiteral("top")));
    EXPECT_EQ(withTop.findChild<QWidget*>(QStringLiteral("top_section"))->layout()->contentsMargins(),
              QMargins(20, 10, 20, 20));
}

TEST(KitPageSectionsTest, InfoPageButtonAndImageFollowTheTheme) {
    int pressed = 0;
    InfoPage page({QStringLiteral("Two-factor authentication"), QStringLiteral("Keep your codes safe"),
                   QStringLiteral("I understand"), QStringLiteral("setup_2fa_info_page_button_key"),
                   QStringLiteral("assets/images/2fa_warning_light.svg"),
                   QStringLiteral("assets/images/2fa_warning_dark.svg"), [&pressed] { ++pressed; }});
    page.ensureBuilt();
    auto* button = page.findChild<PrimaryButton*>(QStringLiteral("setup_2fa_info_page_button_key"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(pressed, 1);
    auto* image = page.findChild<AssetImage*>(QStringLiteral("info_page_image"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->path().endsWith(QStringLiteral("_light.svg")) ||
                image->path().endsWith(QStringLiteral("_dark.svg")));
    EXPECT_NE(page.findChild<GradientBackground*>(), nullptr);
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("page_title"))->text(),
              QStringLiteral("Two-factor authentication"));
}

TEST(KitPageSectionsTest, ImageButtonAndIconButton) {
    int pressed = 0;
    PrimaryImageButton image(new QLabel(QStringLiteral("*")), QStringLiteral("Buy"), ColorRole::primary,
                             ColorRole::onPrimary);
    image.setAction([&pressed] { ++pressed; });
    image.click();
    EXPECT_EQ(image.findChild<QLabel*>(QStringLiteral("primary_image_button_text"))->text(),
              QStringLiteral("Buy"));
    RoundedIconButton copy(QIcon(), [&pressed] { ++pressed; });
    copy.click();
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(copy.size(), QSize(30, 30));
}

TEST(KitPageSectionsTest, AlertBackgroundClosesOnlyWhenAsked) {
    QWidget window;
    window.resize(600, 700);
    window.show();
    for (bool closes : {true, false}) {
        // Wider than the backdrop allows.
        auto* child = new QLabel(QString(200, QLatin1Char('w')));
        AlertBackground background(&window, child, closes);
        background.show();
        QApplication::processEvents();
        EXPECT_LE(child->width(), 400);
        QTest::mouseClick(&background, Qt::LeftButton, Qt::NoModifier, child->geometry().center());
        EXPECT_TRUE(background.isVisible());
        QTest::mouseClick(&background, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_EQ(background.isVisible(), !closes);
    }
}

TEST(KitPageSectionsTest, CloseButtonAndOverlayCards) {
    QWidget window;
    window.resize(400, 700);
    window.show();
    auto* closeDialog = new AlertCloseButton;
    AlertBackground background(&window, closeDialog, false);
    background.show();
    closeDialog->click();
    EXPECT_FALSE(background.isVisible());

    int tapped = 0;
    QWidget stack;
    stack.resize(300, 500);
    AlertCloseButton custom([&tapped] { ++tapped; }, &stack);
    custom.placeAtBottom();
    EXPECT_EQ(custom.geometry(), QRect(129, 500 - 60 - 42, 42, 42));
    EXPECT_EQ(custom.accessibleName(), QStringLiteral("Close"));
    custom.click();
    EXPECT_EQ(tapped, 1);

    auto* upper = new QLabel(QStringLiteral("balance"));
    upper->setMinimumHeight(50);
    RoundedOverlayCards cards(upper, new QLabel(QStringLiteral("actions")), 1000);
    EXPECT_EQ(cards.findChild<QFrame*>(QStringLiteral("overlay_upper_card"))->maximumHeight(), 380);
}

} // namespace
} // namespace qv::kit
