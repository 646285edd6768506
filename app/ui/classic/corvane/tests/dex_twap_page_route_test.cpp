// A visit asked for a TWAP schedule, with the module's pages registered, opens the TWAP page of the
// asked market and side in the settings' language, and its back control leaves it. The stub wallet has no
// node, so the page's first read fails and the page says so.

#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_module.h"
#include "ui/classic/corvane/dex_twap_page.h"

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
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

class DexTwapPageRouteTest : public test::DexRouteTest {};

TEST_F(DexTwapPageRouteTest, TheTwapVisitOpensTheMarketsPageInTheSettingsLanguage) {
    struct Case {
        const char* language;
        DexMarket market;
        bool buy;
        const char* title;
        const char* amount;
    };
    for (const Case& c : {Case{"en", DexMarket::usdt, true, "TWAP · KVN / USDT", "Amount to spend · USDT"},
                          Case{"ru", DexMarket::wbnb, false, "TWAP · KVN / WBNB", "Сумма списания · KVN"}}) {
        SCOPED_TRACE(c.language);
        fixture.settings->languageCode.set(QString::fromLatin1(c.language));
        fixture.open(WalletType::bsc);
        std::shared_ptr<DashboardViewModel> model = fixture.model();
        CorvaneOpenArgs args;
        args.buy = c.buy;
        args.twap = true;
        args.market = c.market;
        QWidget* home = window.findChild<QWidget*>(QStringLiteral("home"));
        ExceptionHandler::runGuarded(CorvaneEntry::open(QPointer<QWidget>(home), model, services(), args));
        QPointer<DexTwapPage> page;
        ASSERT_TRUE(waitUntil([&] {
            page = window.findChild<DexTwapPage*>();
            return page && page->isVisible();
        }));
        EXPECT_EQ(navigator->depth(), 2);
        EXPECT_EQ(page->findChild<QLabel*>(DexPageBase::titleKey())->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(page->findChild<QLineEdit*>(DexTwapPage::amountKey())->accessibleName(), QString::fromUtf8(c.amount));
        EXPECT_EQ(page->sell(), !c.buy);
        ASSERT_TRUE(waitUntil([&] { return page && !page->state().loading().get(); }));
        EXPECT_TRUE(page->state().error().get().has_value()) << "no node behind the stub wallet";
        EXPECT_EQ(page->orderKey(), QStringLiteral("corvane.dex.56.") +
                                        page->state().chain()->session().maker().toLower() + QStringLiteral(".twap.") +
                                        dexMarketCode(c.market) + QStringLiteral(".plan"));
        page->findChild<kit::BackButton*>(DexPageBase::backKey())->click();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

} // namespace
} // namespace qv
