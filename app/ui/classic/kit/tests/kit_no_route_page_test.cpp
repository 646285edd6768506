#include "ui/classic/kit/no_route_page.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/route_table.h"

#include "kit_themed_test.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

// A navigator whose every name but "/first" has no route.
class NoRoutePageTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        window.resize(420, 820);
        navigator = new Navigator(
            [](const RouteSettings& settings) {
                if (settings.name == QStringLiteral("/first"))
                    return handleRouteWithPlatformAwareness(
                        [](QWidget* parent) { return new QWidget(parent); });
                return handleRouteWithPlatformAwareness(
                    [name = settings.name](QWidget* parent) { return makeNoRoutePage(name, parent); });
            },
            &window);
        navigator->resize(window.size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QAbstractButton* shownBack() const {
        QWidget* page = navigator->currentPage();
        auto* back = page ? page->findChild<QAbstractButton*>(QStringLiteral("back_button")) : nullptr;
        return back && back->isVisible() ? back : nullptr;
    }
    QString text() const {
        auto* label = navigator->currentPage()->findChild<QLabel*>(QStringLiteral("no_route_text"));
        return label ? label->text() : QString();
    }

    QWidget window;
    Navigator* navigator = nullptr;
};

// Wherever it is pushed the page says which route it stands for and leads back by the kit's control.
TEST_F(NoRoutePageTest, PushedItShowsItsTextAndTheKitsBackControlWhichLeadsBack) {
    navigator->pushNamed(QStringLiteral("/first"));
    navigator->pushNamed(QStringLiteral("/privacy_page"));
    ASSERT_TRUE(test::waitUntil([&] { return shownBack() != nullptr; }));
    EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("no_route_page"));
    EXPECT_EQ(text(), QStringLiteral("No route defined for /privacy_page"));
    QAbstractButton* back = shownBack();
    EXPECT_NE(qobject_cast<BackButton*>(back), nullptr);
    EXPECT_EQ(back->accessibleName(), QStringLiteral("Go back"));
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    EXPECT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
}

// As the first page of a navigator that leaves from its last page (a sheet's), back leaves; where going
// back leads nowhere, no back control is shown.
TEST_F(NoRoutePageTest, AsAFirstPageItLeadsBackOnlyWhereTheNavigatorCanBeLeft) {
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves);
        int left = 0;
        navigator->setOnPopLast(leaves ? std::function<void()>([&] { ++left; }) : std::function<void()>());
        navigator->popUntil([](const PageRoute&) { return false; });
        navigator->pushReplacementNamed(QStringLiteral("/exchange"));
        ASSERT_EQ(navigator->depth(), 1);
        ASSERT_TRUE(test::waitUntil([&] { return navigator->currentPage()->isVisible(); }));
        EXPECT_EQ(text(), QStringLiteral("No route defined for /exchange"));
        if (!leaves) {
            EXPECT_EQ(shownBack(), nullptr);
            continue;
        }
        ASSERT_NE(shownBack(), nullptr);
        shownBack()->click();
        EXPECT_TRUE(test::waitUntil([&] { return left == 1; }));
    }
}

// Standing in for a part of another page (a tab), outside any navigator, it has nowhere to lead.
TEST_F(NoRoutePageTest, InsideAnotherPageItShowsNoBackControl) {
    QStackedWidget tabs(&window);
    QWidget* page = makeNoRoutePage(QStringLiteral("/view_model.wallet_list"), &tabs);
    tabs.addWidget(page);
    tabs.show();
    ASSERT_TRUE(test::waitUntil([&] { return page->isVisible(); }));
    auto* back = page->findChild<QAbstractButton*>(QStringLiteral("back_button"));
    EXPECT_TRUE(!back || !back->isVisible());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("no_route_text"))->text(),
              QStringLiteral("No route defined for /view_model.wallet_list"));
}

} // namespace
} // namespace qv::kit
