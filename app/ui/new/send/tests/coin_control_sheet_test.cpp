// The send page's coin control in its sheet, over a real "Unspent" box and the Bitcoin proxy double:
// the page in selection mode, a sheet that neither a tap outside nor a drag closes, and its own Done and
// back that do.
#include "ui/new/send/coin_control_sheet.h"

#include "send/coin_control/unspent_coins_list_view_model.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/receive/coin_control_page.h"

#include "engine_boxes.h"
#include "send_page_test_support.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class CoinControlSheetTest : public SendViewModelPartsTest {
protected:
    void SetUp() override {
        SendViewModelPartsTest::SetUp();
        wallet = f.useWallet(WalletType::bitcoin);
        boxes = openEngineBoxes(f.dir.filePath(QStringLiteral("coins")));
        coinsBox = boxes->openBox("Unspent");
        const QString address = QStringLiteral("bc1qcoinaddress");
        bitcoinDouble()->unspents.push_back(
            std::make_shared<Unspent>(address, QStringLiteral("aa"), 5000, 0));
        coinsBox->add(qvbox::Value::object(UnspentCoinsInfo(wallet->walletInfo()->id, QStringLiteral("aa"),
                                                            false, true, {}, address, 5000, 0, false)));
        coins =
            std::make_shared<UnspentCoinsListViewModel>(f.appStore, f.fiat, coinsBox, UnspentCoinType::any);
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        // Leaving refreshes the coins and closes from the event loop: let that end before the wallet goes.
        EXPECT_TRUE(passTimersOf(0));
        bitcoinDouble()->unspents.clear();
        SendViewModelPartsTest::TearDown();
    }
    ModalSheet* open() {
        ModalSheet* sheet = openCoinControlSheet(&window, coins, [this](const RouteSettings& settings) {
            asked.push_back(settings.name.value_or(QString()));
            return handleRouteWithPlatformAwareness([](QWidget* parent) { return new QLabel(parent); });
        });
        EXPECT_TRUE(sheet);
        if (!sheet)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] {
            auto* list = sheet->findChild<QWidget*>(QStringLiteral("coin_control_scroll"));
            return list && list->isVisible();
        }));
        return sheet;
    }
    static bool closed(const QPointer<ModalSheet>& sheet) { return !sheet || !sheet->isVisible(); }

    QWidget window;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> coinsBox;
    std::shared_ptr<UnspentCoinsListViewModel> coins;
    QStringList asked;
};

TEST_F(CoinControlSheetTest, OnlyTheSheetsOwnControlsCloseIt) {
    QPointer<ModalSheet> sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->barrierDismissible());
    EXPECT_FALSE(sheet->dragDismissible());
    auto* page = sheet->findChild<NewCoinControlPage*>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isSelectionMode()) << "the coins chosen are for this payment";

    // A tap above the panel and a drag down on it leave the sheet where it is.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 4));
    QWidget* panel = sheet->panelFrame();
    const QPoint top = panel->mapTo(sheet, QPoint(panel->width() / 2, 10));
    QTest::mousePress(sheet, Qt::LeftButton, {}, top);
    for (int dy = 20; dy <= 600; dy += 20)
        QTest::mouseMove(sheet, top + QPoint(0, dy));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, top + QPoint(0, 600));
    QApplication::processEvents();
    EXPECT_FALSE(closed(sheet));
    EXPECT_EQ(sheet->dragOffset(), 0);

    auto* done = sheet->findChild<QPushButton*>(QStringLiteral("coin_control_done"));
    ASSERT_TRUE(done);
    done->click();
    EXPECT_TRUE(waitUntil([&] { return closed(sheet); })) << "Done closes the sheet";
}

TEST_F(CoinControlSheetTest, BackClosesTheSheetAndDetailsOpenInsideIt) {
    QPointer<ModalSheet> sheet = open();
    ASSERT_TRUE(sheet);
    auto* stack = sheet->findChild<ModalNavigator*>(QStringLiteral("coin_control_sheet"));
    ASSERT_TRUE(stack);
    auto* page = sheet->findChild<NewCoinControlPage*>();
    ASSERT_TRUE(page);
    ASSERT_EQ(coins->items.size(), 1u);
    page->openDetails(coins->items[0]);
    ASSERT_TRUE(waitUntil([&] { return stack->navigator()->depth() == 2; }));
    EXPECT_EQ(asked, QStringList{QStringLiteral("/unspent_coins_details")});
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return stack->navigator()->depth() == 1; }));
    EXPECT_FALSE(closed(sheet)) << "back leaves the details first";
    stack->back();
    EXPECT_TRUE(waitUntil([&] { return closed(sheet); }));
}

TEST_F(CoinControlSheetTest, AsSeenInBothThemes) {
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        useTheme(theme);
        QPointer<ModalSheet> sheet = open();
        ASSERT_TRUE(sheet);
        auto* done = sheet->findChild<QPushButton*>(QStringLiteral("coin_control_done"));
        ASSERT_TRUE(done);
        EXPECT_TRUE(QRect(QPoint(0, 0), sheet->size())
                        .contains(QRect(done->mapTo(sheet, QPoint(0, 0)), done->size())));
        const QImage image = sheet->grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (!shots.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(shots).filePath(QStringLiteral("send_coin_control_sheet_%1.png").arg(name))));
        }
        sheet->close();
        ASSERT_TRUE(waitUntil([&] { return closed(sheet); }));
    }
}

} // namespace
} // namespace qv::test
