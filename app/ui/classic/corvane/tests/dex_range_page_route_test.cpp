// A visit asked for the legacy range positions, with the module's pages registered, opens the legacy range
// page in the settings' language, and its back control leaves it. Nothing is saved for the stub wallet,
// so the page reads nothing from its node and shows its empty list.

#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_module.h"
#include "ui/classic/corvane/dex_range_page.h"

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

class DexRangePageRouteTest : public test::DexRouteTest {};


TEST_F(DexRangePageRouteTest, TheLegacyVisitOpensTheLegacyRangePage) {
    struct Case {
        const char* language;
        const char* title;
        const char* empty;
    };
    for (const Case& c : {Case{"en", "Legacy Range LP", "No positions loaded."},
                          Case{"ru", "Старые Range LP", "Позиции пока не загружены."}}) {
        SCOPED_TRACE(c.language);
        fixture.settings->languageCode.set(QString::fromLatin1(c.language));
        fixture.open(WalletType::bsc);
        std::shared_ptr<DashboardViewModel> model = fixture.model();
        CorvaneOpenArgs args;
        args.buy = true;
        args.legacyRange = true;
        QWidget* home = window.findChild<QWidget*>(QStringLiteral("home"));
        ExceptionHandler::runGuarded(CorvaneEntry::open(QPointer<QWidget>(home), model, services(), args));
        QPointer<DexRangePage> page;
        ASSERT_TRUE(waitUntil([&] {
            page = window.findChild<DexRangePage*>();
            return page && page->isVisible();
        }));
        EXPECT_EQ(navigator->depth(), 2);
        EXPECT_EQ(page->findChild<QLabel*>(DexPageBase::titleKey())->text(), QString::fromUtf8(c.title));
        ASSERT_TRUE(waitUntil([&] { return page && !page->state().loading().get(); }));
        EXPECT_EQ(page->state().error().get(), std::nullopt);
        EXPECT_EQ(page->findChild<QLabel*>(DexRangePage::emptyKey())->text(), QString::fromUtf8(c.empty));
        EXPECT_EQ(page->positionsKey(), QStringLiteral("corvane.dex.56.") +
                                            page->state().chain()->session().maker().toLower() +
                                            QStringLiteral(".range.positions"));
        page->findChild<kit::BackButton*>(DexPageBase::backKey())->click();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

} // namespace
} // namespace qv
