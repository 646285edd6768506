#include "ui/classic/details/details_routes.h"
#include "ui/classic/details/fullscreen_qr_page.h"

#include "ui/classic/kit/qr_image.h"
#include "ui/classic/routing/navigator.h"

#include "kit_test_support.h"
#include "page_test_support.h"
#include "qr_test_support.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

class FullscreenQrTest : public ::testing::Test {
protected:
    void SetUp() override {
        navigator = new Navigator([this](const RouteSettings& s) { return table.createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(500, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator->pushNamed(QStringLiteral("/empty"));
    }

    FullscreenQRPage* page() const { return qobject_cast<FullscreenQRPage*>(navigator->currentPage()); }

    ServiceRegistry registry;
    RouteTable table{registry, [] {
                         auto routes = detailsRoutes();
                         routes.push_back(test::blankPageRoute(QStringLiteral("/empty")));
                         return routes;
                     }()};
    QMainWindow window;
    Navigator* navigator = nullptr;
};

TEST_F(FullscreenQrTest, ALongTextIsOneSquareCodeThatReadsBackAndFollowsTheWindow) {
    // Several hundred characters: the version grows by itself.
    QString text = QStringLiteral("bitcoin-wallet:bc1qexample?seed=");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("abandon%1+").arg(i);
    ASSERT_GT(text.size(), 300);
    navigator->pushNamed(QStringLiteral("/fullscreen_qr"), QrViewData{text, -1});
    ASSERT_TRUE(waitUntil([&] { return page() && page()->findChild<kit::QrImage*>() != nullptr; }));
    auto* square = page()->findChild<QWidget*>(QStringLiteral("fullscreen_qr_square"));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->property("heroTag").toString(), text);

    for (const QSize size : {QSize(500, 800), QSize(900, 700), QSize(360, 900)}) {
        window.resize(size);
        ASSERT_TRUE(waitUntil([&] {
            auto* image = page()->findChild<kit::QrImage*>(QStringLiteral("fullscreen_qr_image"));
            return image && image->width() + 2 * 16 == square->width();
        })) << size.width()
            << "x" << size.height();
        EXPECT_EQ(square->width(), square->height());
        // 5 % of the width on each side (or less room when the height is what limits the square).
        const int boxWidth = square->parentWidget()->width();
        EXPECT_LE(square->width(), boxWidth - 2 * int(boxWidth * 0.05));
        EXPECT_GE(square->x(), int(boxWidth * 0.05));
        auto* image = page()->findChild<kit::QrImage*>(QStringLiteral("fullscreen_qr_image"));
        ASSERT_TRUE(image->hasCode());
        EXPECT_GT(image->moduleCount(), 41); // beyond version 6
        const ZXing::Result read = test::readQrCode(*image);
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(QString::fromStdString(read.text()), text);
    }
}

TEST_F(FullscreenQrTest, TheBackArrowReturnsToTheCaller) {
    navigator->pushNamed(QStringLiteral("/fullscreen_qr"), QrViewData{QStringLiteral("text"), -1});
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }));
    EXPECT_EQ(navigator->depth(), 2);
    QToolButton* back = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (back = page()->findChild<QToolButton*>(QStringLiteral("fullscreen_qr_back_button"))) !=
               nullptr;
    }));
    back->click();
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
}

TEST_F(FullscreenQrTest, AnArgumentOfAnotherTypeIsACallerError) {
    EXPECT_THROW(navigator->pushNamed(QStringLiteral("/fullscreen_qr"), QStringLiteral("text")),
                 RouteArgumentError);
}

} // namespace
} // namespace qv
