// A visit asked for a limit order, with the module's pages registered, opens the limit page of the asked
// market and side on the visit's client, in the settings' language, and its back control leaves it. The
// stub wallet has no node and no backend, so the page's first refresh fails and the page says so.

#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_module.h"
#include "ui/classic/corvane/dex_limit_page.h"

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

#include <QTimer>

#include <QCoroSignal>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// An action that ends only once the gate fires.
QCoro::Task<void> untilOpened(QTimer* gate) {
    co_await qCoro(gate, &QTimer::timeout);
}

class DexLimitPageRouteTest : public test::DexRouteTest {};

TEST_F(DexLimitPageRouteTest, TheLimitVisitOpensTheLimitPageOfItsMarketAndSide) {
    struct Case {
        const char* language;
        DexMarket market;
        bool buy;
        const char* title;
        const char* heading;
        const char* amount;
    };
    for (const Case& c : {Case{"en", DexMarket::wbnb, false, "Limit · KVN/WBNB", "Sell KVN at your price", "KVN amount"},
                          Case{"ru", DexMarket::usdt, true, "Limit · KVN/USDT", "Купить KVN по вашей цене",
                               "Количество KVN"}}) {
        SCOPED_TRACE(c.language);
        fixture.settings->languageCode.set(QString::fromLatin1(c.language));
        fixture.open(WalletType::bsc);
        std::shared_ptr<DashboardViewModel> model = fixture.model();
        CorvaneOpenArgs args;
        args.buy = c.buy;
        args.limit = true;
        args.market = c.market;
        QWidget* home = window.findChild<QWidget*>(QStringLiteral("home"));
        ExceptionHandler::runGuarded(CorvaneEntry::open(QPointer<QWidget>(home), model, services(), args));
        QPointer<DexLimitPage> page;
        ASSERT_TRUE(waitUntil([&] {
            page = window.findChild<DexLimitPage*>();
            return page && page->isVisible();
        }));
        EXPECT_EQ(navigator->depth(), 2);
        EXPECT_EQ(page->title(), QString::fromUtf8(c.title));
        QStringList labels;
        for (QLabel* label : page->findChildren<QLabel*>())
            labels << label->text();
        EXPECT_TRUE(labels.contains(QString::fromUtf8(c.heading)));
        EXPECT_EQ(page->findChild<QLineEdit*>(DexLimitPage::amountKey())->accessibleName(), QString::fromUtf8(c.amount));
        EXPECT_EQ(page->findChild<QWidget*>(DexLimitPage::wrapKey()) != nullptr, c.market == DexMarket::wbnb);
        ASSERT_TRUE(waitUntil([&] { return page && !page->loading(); }));
        EXPECT_TRUE(page->error().has_value()) << "no node or backend behind the stub wallet";
        EXPECT_TRUE(page->findChild<QLabel*>(DexLimitPage::errorKey())->isVisible());
        // While an action runs, a back request (the back key's too) leaves the page where it is.
        QTimer gate;
        gate.setSingleShot(true);
        ExceptionHandler::runGuarded(page->work([&gate] { return untilOpened(&gate); }));
        ASSERT_TRUE(page->busy());
        EXPECT_FALSE(navigator->maybePop());
        EXPECT_EQ(navigator->depth(), 2);
        gate.start(0);
        ASSERT_TRUE(waitUntil([&] { return page && !page->busy(); }));
        page->findChild<kit::BackButton*>(DexLimitPage::backKey())->click();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

} // namespace
} // namespace qv
