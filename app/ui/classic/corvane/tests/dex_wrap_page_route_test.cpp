// A visit asked for the wrap, with the module's pages registered, opens the wrap page on the visit's
// client, and its back control leaves it. The stub wallet has no node, so the page's first read fails and
// the page says so.

#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_module.h"
#include "ui/classic/corvane/dex_wrap_page.h"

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
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroSignal>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// The glyph drawn for the "x" of "0x12" in the font, and the font's own glyph for "x".
std::pair<quint32, quint32> xOfAnAddress(const QFont& font) {
    QTextLayout layout(QStringLiteral("0x12"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns(1, 1);
    if (runs.isEmpty() || runs.first().glyphIndexes().isEmpty())
        return {0, 1};
    const QList<quint32> plain = runs.first().rawFont().glyphIndexesForString(QStringLiteral("x"));
    return {runs.first().glyphIndexes().first(), plain.isEmpty() ? 0 : plain.first()};
}

// An action that ends only once the gate fires.
QCoro::Task<void> untilOpened(QTimer* gate) {
    co_await qCoro(gate, &QTimer::timeout);
}

class DexWrapPageRouteTest : public test::DexRouteTest {};

TEST_F(DexWrapPageRouteTest, TheWrapVisitOpensTheWrapPageInTheSettingsLanguage) {
    struct Case {
        const char* language;
        const char* amount;
    };
    for (const Case& c : {Case{"en", "Amount"}, Case{"ru", "Количество"}}) {
        SCOPED_TRACE(c.language);
        fixture.settings->languageCode.set(QString::fromLatin1(c.language));
        fixture.open(WalletType::bsc);
        std::shared_ptr<DashboardViewModel> model = fixture.model();
        CorvaneOpenArgs args;
        args.buy = true;
        args.wrap = true;
        QWidget* home = window.findChild<QWidget*>(QStringLiteral("home"));
        ExceptionHandler::runGuarded(CorvaneEntry::open(QPointer<QWidget>(home), model, services(), args));
        QPointer<DexWrapPage> page;
        ASSERT_TRUE(waitUntil([&] {
            page = window.findChild<DexWrapPage*>();
            return page && page->isVisible();
        }));
        EXPECT_EQ(navigator->depth(), 2);
        EXPECT_EQ(page->findChild<QLabel*>(DexPageBase::titleKey())->text(), QStringLiteral("Wrap / Unwrap"));
        EXPECT_EQ(page->findChild<QLineEdit*>(DexWrapPage::amountKey())->accessibleName(),
                  QString::fromUtf8(c.amount));
        ASSERT_TRUE(waitUntil([&] { return page && !page->state().loading().get(); }));
        // The stand-in typeface would draw an address's "0x1" as "0×1"; the visit's pages draw it as typed.
        auto* title = page->findChild<QLabel*>(DexPageBase::titleKey());
        QFont shaped = title->font();
        shaped.setStyleStrategy(QFont::PreferDefault);
        const auto [drawnShaped, plainShaped] = xOfAnAddress(shaped);
        EXPECT_NE(drawnShaped, plainShaped) << "the stand-in face's alternate this guards against";
        const auto [drawn, plain] = xOfAnAddress(title->font());
        EXPECT_EQ(drawn, plain);
        EXPECT_TRUE(page->state().error().get().has_value()) << "no node behind the stub wallet";
        EXPECT_EQ(page->state().storagePrefix(),
                  QStringLiteral("corvane.dex.56.") + page->state().chain()->session().maker().toLower());
        // While an action runs, a back request (the back key's too) leaves the page where it is.
        QTimer gate;
        gate.setSingleShot(true);
        ExceptionHandler::runGuarded(page->state().work([&gate] { return untilOpened(&gate); }));
        ASSERT_TRUE(page->state().busy().get());
        EXPECT_FALSE(navigator->maybePop());
        EXPECT_EQ(navigator->depth(), 2);
        gate.start(0);
        ASSERT_TRUE(waitUntil([&] { return page && !page->state().busy().get(); }));
        page->findChild<kit::BackButton*>(DexPageBase::backKey())->click();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

} // namespace
} // namespace qv
