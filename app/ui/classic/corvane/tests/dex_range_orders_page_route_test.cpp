// A visit asked for a range sell, with the module's pages registered, opens the range sell page in the
// settings' language; its legacy button keeps it busy in a nested visit until that page is closed, and
// its back control leaves it. The stub wallet has no node, so the page's first read fails and says so.

#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_module.h"
#include "ui/classic/corvane/dex_range_orders_page.h"

#include "dex_route_fixture.h"
#include "wait_until.h"

#include "corvane/corvane_client.h"

#include "app_core/exception_handler.h"
#include "core_services/service_registry.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/routing/navigator.h"
#include "wallets/evm/proxy/qv_evm.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

class DexRangeOrdersPageRouteTest : public test::DexRouteTest {};

TEST_F(DexRangeOrdersPageRouteTest, TheRangeVisitOpensThePageAndItsLegacyPageInANestedVisit) {
    struct Case {
        const char* language;
        const char* total;
        const char* legacy;
    };
    for (const Case& c : {Case{"en", "Total KVN", "Legacy Infinity LP · withdraw"},
                          Case{"ru", "Всего KVN", "Старые Infinity LP · вывести"}}) {
        SCOPED_TRACE(c.language);
        fixture.settings->languageCode.set(QString::fromLatin1(c.language));
        fixture.open(WalletType::bsc);
        std::shared_ptr<DashboardViewModel> model = fixture.model();
        CorvaneOpenArgs args;
        args.buy = false;
        args.range = true;
        QWidget* home = window.findChild<QWidget*>(QStringLiteral("home"));
        ExceptionHandler::runGuarded(CorvaneEntry::open(QPointer<QWidget>(home), model, services(), args));
        QPointer<DexRangeOrdersPage> page;
        ASSERT_TRUE(waitUntil([&] {
            page = window.findChild<DexRangeOrdersPage*>();
            return page && page->isVisible();
        }));
        EXPECT_EQ(navigator->depth(), 2);
        EXPECT_EQ(page->findChild<QLabel*>(DexPageBase::titleKey())->text(), QStringLiteral("Range sell · KVN / WBNB"));
        EXPECT_EQ(page->findChild<QLineEdit*>(DexRangeOrdersPage::totalKey())->accessibleName(),
                  QString::fromUtf8(c.total));
        ASSERT_TRUE(waitUntil([&] { return page && !page->state().loading().get(); }));
        EXPECT_TRUE(page->state().error().get().has_value()) << "no node behind the stub wallet";
        EXPECT_EQ(page->batchKey(), QStringLiteral("corvane.dex.56.") +
                                        page->state().chain()->session().maker().toLower() +
                                        QStringLiteral(".range.orders.v1"));

        auto* legacy = page->findChild<QPushButton*>(DexRangeOrdersPage::legacyKey());
        EXPECT_EQ(legacy->text(), QString::fromUtf8(c.legacy));
        legacy->click();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 3; }));
        EXPECT_TRUE(page->state().busy().get()) << "busy while the legacy page is open";
        navigator->maybePop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2 && page && page->state().idle(); }));

        page->findChild<kit::BackButton*>(DexPageBase::backKey())->click();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

// The window closing over the legacy page ends the wait for it: nothing is left holding the dashboard's
// model (and through it the wallet) once the navigator is gone.
TEST_F(DexRangeOrdersPageRouteTest, ClosingTheWindowOverTheLegacyPageLetsTheVisitGo) {
    fixture.open(WalletType::bsc);
    std::shared_ptr<DashboardViewModel> model = fixture.model();
    const std::weak_ptr<DashboardViewModel> watched = model;
    CorvaneOpenArgs args;
    args.buy = false;
    args.range = true;
    QWidget* home = window.findChild<QWidget*>(QStringLiteral("home"));
    ExceptionHandler::runGuarded(CorvaneEntry::open(QPointer<QWidget>(home), model, services(), args));
    model.reset();
    QPointer<DexRangeOrdersPage> page;
    ASSERT_TRUE(waitUntil([&] {
        page = window.findChild<DexRangeOrdersPage*>();
        return page && page->isVisible() && !page->state().loading().get();
    }));
    page->findChild<QPushButton*>(DexRangeOrdersPage::legacyKey())->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 3; }));
    ASSERT_FALSE(watched.expired());

    delete navigator;
    navigator = nullptr;
    // The deferred deletions the application's event loop would run; the test runs none of its own.
    const bool released = waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return watched.expired();
        },
        5000);
    EXPECT_TRUE(released) << "the model is still held";
}

} // namespace
} // namespace qv
