// The coin-control page over a real "Unspent" box and the Bitcoin proxy double: its sections, selection
// through the check box area, persistent mode without check boxes (as the wallet's settings open it), and
// leaving while saves run.

#include "engine_boxes.h"
#include "receive_pages_fixture.h"
#include "send_test_doubles.h"
#include "stub_wallet.h"

#include "core/coin_control_page_args.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "ui/new/receive/coin_control_page.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

const bool kDoubles = test::registerSendDoubles();

using test::waitUntil;

class CoinControlPageTest : public test::ReceivePagesTest {
protected:
    void registerViewModels() override {
        boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        box = boxes->openBox("Unspent");
        wallet =
            std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("w"), WalletType::bitcoin),
                                               nullptr, WalletType::bitcoin, std::nullopt);
        appStore->wallet.set(wallet);
        registry.registerFactoryParam<UnspentCoinsListViewModel, UnspentCoinType>(
            [this](std::optional<UnspentCoinType> type) {
                made = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, box,
                                                                   type.value_or(UnspentCoinType::any));
                return made;
            });
    }
    void coin(const char* hash, qint64 value, bool frozen, bool sending = true) {
        const QString address = QStringLiteral("bc1q%1address").arg(QLatin1String(hash));
        test::bitcoinDouble()->unspents.push_back(std::make_shared<Unspent>(address, hash, value, 0));
        box->add(qvbox::Value::object(
            UnspentCoinsInfo(wallet->walletInfo()->id, hash, frozen, sending, {}, address, value, 0, false)));
    }
    newui::NewCoinControlPage* open(std::any args = {}) {
        navigator->pushNamed(QStringLiteral("/unspent_coins_list"), std::move(args));
        newui::NewCoinControlPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<newui::NewCoinControlPage*>(navigator->currentPage());
            return page && page->findChild<QWidget*>(QStringLiteral("coin_control_scroll"))->isVisible();
        }));
        return page;
    }
    static void clickRow(QListView* list, int row, bool checkArea) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          checkArea ? QPoint(20, r.center().y()) : QPoint(r.center().x(), r.center().y()));
    }

    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> box;
    std::shared_ptr<test::StubWallet> wallet;
    std::shared_ptr<UnspentCoinsListViewModel> made;
};

// The open page shows every text in the new language after a change, its frozen section's caption too.
TEST_F(CoinControlPageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    coin("aa", 50000, false);
    coin("cc", 90000, true, false);
    auto* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return find<QListView>(QStringLiteral("coin_control_frozen"))->isVisible(); }));
    EXPECT_EQ(test::englishLeftAfterALanguageChange(*page), QStringList());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(CoinControlPageTest, SelectionModeListsBothSectionsAndTogglesACoin) {
    coin("aa", 50000, false);
    coin("bb", 20000, false);
    coin("cc", 90000, true, false);
    auto* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isSelectionMode()) << "no argument: selection mode";
    auto* spendable = find<QListView>(QStringLiteral("coin_control_spendable"));
    auto* frozen = find<QListView>(QStringLiteral("coin_control_frozen"));
    ASSERT_TRUE(spendable && frozen);
    EXPECT_EQ(spendable->model()->rowCount(), 2);
    EXPECT_EQ(frozen->model()->rowCount(), 1);
    EXPECT_EQ(spendable->height(), 2 * newui::NewCoinControlPage::kRowHeight);
    EXPECT_TRUE(find(QStringLiteral("select_deselect_all_bar"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("no_unspent_coins"))->isVisible());

    // For review: the page as drawn, when a folder for pictures is given.
    if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty())
        window.grab().save(QDir(shots).filePath(QStringLiteral("coin_control_page.png")));

    clickRow(spendable, 0, true); // the larger spendable coin
    ASSERT_TRUE(waitUntil([&] { return !made->isSavingItems.get(); }));
    EXPECT_FALSE(made->nonFrozenItems.get()[0]->isSending.get());
    QTest::mouseClick(find<QPushButton>(QStringLiteral("select_all_button")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !made->isSavingItems.get(); }));
    EXPECT_TRUE(made->isAllSelected.get());
    EXPECT_FALSE(made->frozenItems.get()[0]->isSending.get()) << "select all leaves the frozen coin";
}

// The route's argument as the wallet's settings and the payment pages give it: the page opens in the mode
// asked for, over the coins of the kind asked for (the one coin is no MWEB coin).
TEST_F(CoinControlPageTest, TheRouteArgumentPicksTheModeAndTheKindOfCoins) {
    coin("aa", 50000, false);
    const struct {
        const char* what;
        std::any args;
        bool selection;
        UnspentCoinType coins;
        int rows;
    } cases[] = {
        {"no argument", std::any(), true, UnspentCoinType::any, 1},
        {"the settings row", CoinControlPageArgs{std::nullopt, false}, false, UnspentCoinType::any, 1},
        {"selection of non-MWEB coins", CoinControlPageArgs{UnspentCoinType::nonMweb, true}, true,
         UnspentCoinType::nonMweb, 1},
        {"mode left open", CoinControlPageArgs{UnspentCoinType::mweb, std::nullopt}, true,
         UnspentCoinType::mweb, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        made.reset();
        auto* page = open(c.args);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(page->isSelectionMode(), c.selection);
        EXPECT_EQ(made->coinTypeToSpendFrom, c.coins);
        EXPECT_EQ(find<QListView>(QStringLiteral("coin_control_spendable"))->model()->rowCount(), c.rows);
        ASSERT_TRUE(navigator->maybePop());
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

TEST_F(CoinControlPageTest, PersistentModeHasNoCheckBoxesAndAnEmptyWalletSaysSo) {
    auto* page = open(CoinControlPageArgs{std::nullopt, false});
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isSelectionMode());
    EXPECT_FALSE(find(QStringLiteral("select_deselect_all_bar"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("no_unspent_coins"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("coin_control_spendable"))->isVisible());
}

TEST_F(CoinControlPageTest, PersistentModeTapOpensTheDetailsNotTheCheckBox) {
    coin("aa", 50000, false);
    open(CoinControlPageArgs{std::nullopt, false});
    clickRow(find<QListView>(QStringLiteral("coin_control_spendable")), 0, true);
    EXPECT_TRUE(made->items[0]->isSending.get()) << "no selection without check boxes";
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 3; })) << "the details route was pushed";
}

TEST_F(CoinControlPageTest, LeavingIsRefusedWhileSavingThenThePageClosesAfterDispose) {
    coin("aa", 50000, false);
    auto* page = open();
    ASSERT_NE(page, nullptr);
    made->toggleSelectAll(false); // saves run until the next turn
    ASSERT_TRUE(made->isSavingItems.get());
    EXPECT_FALSE(navigator->maybePop()) << "refused while a save runs";
    EXPECT_EQ(navigator->depth(), 2);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; })) << "closed once dispose has finished";
    EXPECT_GE(test::bitcoinDouble()->unspentUpdates, 2) << "dispose refreshed the coins";
}

} // namespace
} // namespace qv
