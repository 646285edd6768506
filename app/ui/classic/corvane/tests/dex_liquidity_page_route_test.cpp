// A visit asked for liquidity, with the module's pages registered, opens the Easy LP page on the visit's
// client in the settings' language, and its back control leaves it. The stub wallet has no node, so the
// page's first read fails and the position stays unknown.

#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_module.h"
#include "ui/classic/corvane/dex_liquidity_page.h"

#include "dex_route_fixture.h"
#include "wait_until.h"

#include "corvane/corvane_client.h"

#include "app_core/exception_handler.h"
#include "core_services/service_registry.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/routing/navigator.h"
#include "wallets/evm/proxy/qv_evm.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

class DexLiquidityPageRouteTest : public test::DexRouteTest {};

TEST_F(DexLiquidityPageRouteTest, TheLiquidityVisitOpensTheEasyLpPageInTheSettingsLanguage) {
    struct Case {
        const char* language;
        const char* bnb;
    };
    for (const Case& c : {Case{"en", "BNB amount"}, Case{"ru", "Сумма BNB"}}) {
        SCOPED_TRACE(c.language);
        fixture.settings->languageCode.set(QString::fromLatin1(c.language));
        fixture.open(WalletType::bsc);
        std::shared_ptr<DashboardViewModel> model = fixture.model();
        CorvaneOpenArgs args;
        args.buy = true;
        args.liquidity = true;
        QWidget* home = window.findChild<QWidget*>(QStringLiteral("home"));
        ExceptionHandler::runGuarded(CorvaneEntry::open(QPointer<QWidget>(home), model, services(), args));
        QPointer<DexLiquidityPage> page;
        ASSERT_TRUE(waitUntil([&] {
            page = window.findChild<DexLiquidityPage*>();
            return page && page->isVisible();
        }));
        EXPECT_EQ(navigator->depth(), 2);
        EXPECT_EQ(page->findChild<QLabel*>(DexPageBase::titleKey())->text(),
                  QStringLiteral("Easy LP · KVN / BNB"));
        EXPECT_EQ(page->findChild<QLineEdit*>(DexLiquidityPage::bnbKey())->accessibleName(),
                  QString::fromUtf8(c.bnb));
        ASSERT_TRUE(waitUntil([&] { return page && !page->state().loading().get(); }));
        EXPECT_TRUE(page->state().error().get().has_value()) << "no node behind the stub wallet";
        EXPECT_FALSE(page->position());
        EXPECT_TRUE(page->findChild<QLabel*>(DexLiquidityPage::positionKey())->isVisible());
        page->findChild<kit::BackButton*>(DexPageBase::backKey())->click();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

} // namespace
} // namespace qv
