// The addresses page over the Bitcoin proxy double, by route and object name: the search (case, label
// before address), the current mark and a tap, hiding and unhiding through the row menu, the label and
// info pop-ups, the rows and their actions for screen readers, and pick mode handing the address back.

#include "receive_pages_fixture.h"
#include "receive_test_wallet.h"
#include "send_test_doubles.h"

#include "app_core/app_store.h"
#include "core/app_database.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/long_press_menu.h"
#include "ui/new/receive/addresses_page.h"
#include "ui/new/receive/receive_routes.h"

#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

const bool kDoubles = test::registerSendDoubles();

using test::waitUntil;

ElectrumSubAddress row(int id, const char* address, const char* label = nullptr, int txCount = 0) {
    ElectrumSubAddress a;
    a.id = id;
    a.address = QString::fromLatin1(address);
    if (label)
        a.name = QString::fromLatin1(label);
    a.txCount = txCount;
    a.derivationPath = QStringLiteral("m/84'/0'/0'/0/%1").arg(id);
    return a;
}

class AddressesPageTest : public test::ReceivePagesTest {
protected:
    void registerViewModels() override {
        test::bitcoinDouble()->subAddresses = {row(0, "bc1qalphaone", nullptr, 2), row(1, "bc1qBETAtwo"),
                                               row(2, "bc1qgammathree", "Shop"),
                                               row(3, "bc1qshopless", "rent")};
        wallet = std::make_shared<test::ReceiveWallet>(WalletType::bitcoin);
        wallet->book.shown = QStringLiteral("bc1qalphaone");
        appStore->wallet.set(wallet);
        registerAddressViewModels();
    }
    newui::NewAddressesPage* open(const QString& route, std::any args = {}, RouteResult onResult = {}) {
        return openPage<newui::NewAddressesPage>(route, std::move(args), std::move(onResult));
    }
    static QStringList shown(const newui::NewAddressesPage& page) {
        QStringList out;
        for (const auto& item : page.shownItems())
            out << item->address;
        return out;
    }
    static void clickRow(QListView* list, int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    std::shared_ptr<test::ReceiveWallet> wallet;
};

TEST(AddressSearch, IgnoresCaseAndLooksAtTheLabelWhenThereIsOne) {
    WalletAddressListItem plain;
    plain.address = QStringLiteral("bc1qMixedCase");
    WalletAddressListItem labelled;
    labelled.address = QStringLiteral("bc1qshop");
    labelled.name = QStringLiteral("Rent");
    WalletAddressListItem emptyLabel = plain;
    emptyLabel.name = QString();
    struct Case {
        const WalletAddressListItem* item;
        const char* search;
        bool matches;
    };
    const Case cases[] = {
        {&plain, "", true},           {&plain, "MIXED", true},   {&plain, "mixedcase", true},
        {&plain, "other", false},     {&labelled, "rent", true}, {&labelled, "shop", false},
        {&emptyLabel, "mixed", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newui::addressMatchesSearch(*c.item, QString::fromLatin1(c.search)), c.matches)
            << c.item->address.toStdString() << " / " << c.search;
}

TEST(AccountPreviewCard, IsAMiniatureOfTheAccountsCardThatFollowsLaterDesignChanges) {
    reactive::Observable<CardDesign> design{CardDesign::brandedDesign()};
    const CardDesign plain =
        CardDesign::gradientOnlyDesign().withGradient(CardDesign::presetGradients().at(3));
    ASSERT_FALSE(plain == CardDesign::brandedDesign());
    {
        newui::MiniatureBalanceCard card([&] { return design.get(); });
        EXPECT_EQ(card.width(), 50);
        EXPECT_EQ(card.height(), int(std::lround(50 * CardStackGeometry::kHeightRatio)));
        EXPECT_TRUE(card.testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(card.data().design, CardDesign::brandedDesign());
        const QImage before = card.grab().toImage();
        reactive::runInAction([&] { design.set(plain); });
        EXPECT_EQ(card.data().design, plain) << "the card kept the design it was made with";
        EXPECT_NE(card.grab().toImage(), before) << "the new design was not drawn";
    }
    // Gone with the card: a later change reaches nothing.
    reactive::runInAction([&] { design.set(CardDesign::brandedDesign()); });
}

// The open list, and the hidden one, show every text in the new language after a change.
TEST_F(AddressesPageTest, AnOpenListShowsItsTextsInANewLanguage) {
    for (const bool hidden : {false, true}) {
        auto* page = open(QStringLiteral("/receive_addresses"), hidden);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(test::englishLeftAfterALanguageChange(*page), QStringList()) << hidden;
        EXPECT_EQ(page->searchField()->accessibleName(), S::current().search());
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
    }
}

TEST_F(AddressesPageTest, SearchFiltersTheRowsAndATapMakesARowCurrent) {
    auto* page = open(QStringLiteral("/receive_addresses"), false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shown(*page).size(), 4);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("show_hidden_addresses"))->isVisible());
    QTest::keyClicks(page->searchField(), QStringLiteral("BETA"));
    EXPECT_EQ(shown(*page), QStringList{"bc1qBETAtwo"});
    page->searchField()->setText(QStringLiteral("shop"));
    EXPECT_EQ(shown(*page), QStringList{"bc1qgammathree"}) << "by its label, not the other row's address";
    page->searchField()->clear();
    clickRow(page->list(), 1);
    EXPECT_EQ(wallet->book.shown, "bc1qBETAtwo");
    EXPECT_EQ(addresses->address.get().address, "bc1qBETAtwo");
}

TEST_F(AddressesPageTest, HidingMovesTheRowToTheHiddenListWhereItCanBeUnhidden) {
    auto* page = open(QStringLiteral("/receive_addresses"), false);
    ASSERT_NE(page, nullptr);
    newui::LongPressPopup* menu = page->openMenu(1);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->menu()->items().size(), 3);
    EXPECT_EQ(menu->menu()->items()[0].label, "Set label");
    EXPECT_EQ(menu->menu()->items()[1].label, "Hide address");
    EXPECT_EQ(menu->menu()->items()[2].label, "Info");
    menu->menu()->items()[1].onTap();
    menu->accept();
    ASSERT_TRUE(waitUntil([&] { return shown(*page).size() == 3; }));
    EXPECT_FALSE(shown(*page).contains(QStringLiteral("bc1qBETAtwo")));
    EXPECT_TRUE(wallet->book.hiddenAddresses.contains(QStringLiteral("bc1qBETAtwo")));

    auto* hidden = open(QStringLiteral("/receive_addresses"), true);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(shown(*hidden), QStringList{"bc1qBETAtwo"});
    EXPECT_EQ(hidden->findChild<QWidget*>(QStringLiteral("show_hidden_addresses")), nullptr) << "no header";
    newui::LongPressPopup* hiddenMenu = hidden->openMenu(0);
    ASSERT_NE(hiddenMenu, nullptr);
    EXPECT_EQ(hiddenMenu->menu()->items()[1].label, "Unhide address");
    hiddenMenu->menu()->items()[1].onTap();
    hiddenMenu->accept();
    ASSERT_TRUE(waitUntil([&] { return shown(*hidden).isEmpty(); }));
    EXPECT_FALSE(wallet->book.hiddenAddresses.contains(QStringLiteral("bc1qBETAtwo")));
}

TEST_F(AddressesPageTest, ScreenReadersGetEachRowWithTheTapAndTheMenuEntriesAsActions) {
    auto* page = open(QStringLiteral("/receive_addresses"), false);
    ASSERT_NE(page, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page->list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 4);
    struct Row {
        int index;
        const char* name;
        const char* description;
        bool current;
    };
    const Row rows[] = {
        {0, "bc1qalphaone", "Transactions: 2, Balance: ", true},
        {2, "Shop, bc1qgammathree", "Transactions: 0, Balance: ", false},
    };
    for (const Row& r : rows) {
        QAccessibleInterface* node = list->child(r.index);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::ListItem);
        EXPECT_EQ(node->parent(), list);
        EXPECT_EQ(list->indexOfChild(node), r.index);
        EXPECT_EQ(node->text(QAccessible::Name), r.name);
        EXPECT_TRUE(node->text(QAccessible::Description).startsWith(QLatin1String(r.description)))
            << node->text(QAccessible::Description).toStdString();
        EXPECT_EQ(node->state().selected, r.current) << r.name;
        ASSERT_NE(node->actionInterface(), nullptr);
        EXPECT_EQ(
            node->actionInterface()->actionNames(),
            (QStringList{QAccessibleActionInterface::pressAction(), "Set label", "Hide address", "Info"}));
    }
    const QRect rowRect = page->list()->visualRect(page->list()->model()->index(1, 0));
    EXPECT_EQ(list->childAt(page->list()->viewport()->mapToGlobal(rowRect.center()).x(),
                            page->list()->viewport()->mapToGlobal(rowRect.center()).y()),
              list->child(1));

    // Press makes the row current; Info opens its pop-up; Hide takes the row off the list.
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(addresses->address.get().address, "bc1qBETAtwo");
    EXPECT_TRUE(list->child(1)->state().selected);
    list->child(2)->actionInterface()->doAction(QStringLiteral("Info"));
    auto* info = window.findChild<newui::AddressInfoPopup*>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), "Index: 2\nDerivation Path: m/84'/0'/0'/0/2");
    info->close();
    list->child(1)->actionInterface()->doAction(QStringLiteral("Hide address"));
    ASSERT_TRUE(waitUntil([&] { return list->childCount() == 3; }));
    EXPECT_TRUE(wallet->book.hiddenAddresses.contains(QStringLiteral("bc1qBETAtwo")));
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "Shop, bc1qgammathree")
        << "the node follows its place";
    EXPECT_EQ(list->child(3), nullptr);

    auto* hidden = open(QStringLiteral("/receive_addresses"), true);
    ASSERT_NE(hidden, nullptr);
    QAccessibleInterface* hiddenList = QAccessible::queryAccessibleInterface(hidden->list());
    ASSERT_EQ(hiddenList->childCount(), 1);
    EXPECT_EQ(hiddenList->child(0)->actionInterface()->actionNames().at(2), "Unhide address");
    hiddenList->child(0)->actionInterface()->doAction(QStringLiteral("Unhide address"));
    ASSERT_TRUE(waitUntil([&] { return hiddenList->childCount() == 0; }));
    EXPECT_FALSE(wallet->book.hiddenAddresses.contains(QStringLiteral("bc1qBETAtwo")));
}

TEST_F(AddressesPageTest, LabelAndInfoPopUps) {
    auto* page = open(QStringLiteral("/receive_addresses"), false);
    ASSERT_NE(page, nullptr);
    const auto item = page->shownItems()[2];
    auto* info = qobject_cast<newui::AddressInfoPopup*>(page->showInfo(item));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), "Index: 2\nDerivation Path: m/84'/0'/0'/0/2");
    info->close();

    // The pop-up deletes itself once closed.
    const QPointer<newui::AddressLabelInputPopup> label =
        qobject_cast<newui::AddressLabelInputPopup*>(page->editLabel(item));
    ASSERT_FALSE(label.isNull());
    ASSERT_TRUE(waitUntil([&] { return label->field()->text() == QLatin1String("Shop"); }));
    label->field()->setText(QStringLiteral("Groceries"));
    QTest::keyClick(label->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !label || !label->isVisible(); }));
    ASSERT_EQ(test::bitcoinDouble()->renamedAddresses.size(), 1);
    EXPECT_EQ(test::bitcoinDouble()->renamedAddresses[0],
              qMakePair(QStringLiteral("bc1qgammathree"), QStringLiteral("Groceries")));
}

// The label pop-up, opened from a row's menu, takes a language change while it is open and keeps what was
// typed; the info pop-up has no text of the table.
TEST_F(AddressesPageTest, TheLabelPopUpFollowsALanguageChangeWhileOpen) {
    auto* page = open(QStringLiteral("/receive_addresses"), false);
    ASSERT_NE(page, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page->list());
    ASSERT_NE(list, nullptr);
    list->child(2)->actionInterface()->doAction(QStringLiteral("Set label"));
    QPointer<newui::AddressLabelInputPopup> label;
    ASSERT_TRUE(waitUntil([&] { return (label = window.findChild<newui::AddressLabelInputPopup*>()); }));
    ASSERT_TRUE(waitUntil([&] { return label->field()->text() == QLatin1String("Shop"); }));
    label->field()->setText(QStringLiteral("Groc"));
    EXPECT_EQ(l10n::englishTextsShownIn(*label), QStringList{QStringLiteral("label: Label")});
    EXPECT_EQ(test::englishLeftAfterALanguageChange(*label), QStringList());
    EXPECT_EQ(label->field()->accessibleName(), S::current().label());
    l10n::TextTable::setCurrent(S::base());
    EXPECT_EQ(label->field()->text(), QStringLiteral("Groc"));
    label->close();
}

TEST_F(AddressesPageTest, PickModeReturnsTheTappedAddressAndLeavesTheCurrentOne) {
    std::optional<QString> picked;
    auto* page = open(QStringLiteral("/picker_wallet_address"), {}, [&](const std::any& result) {
        if (const auto* text = std::any_cast<QString>(&result))
            picked = *text;
    });
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->args().pickMode);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("show_hidden_addresses")), nullptr);
    clickRow(page->list(), 2);
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));
    EXPECT_EQ(*picked, "bc1qgammathree");
    EXPECT_EQ(wallet->book.shown, "bc1qalphaone");
}

TEST_F(AddressesPageTest, PicturesOfTheListInBothThemes) {
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        useTheme(theme);
        auto* page = open(QStringLiteral("/receive_addresses"), false);
        ASSERT_NE(page, nullptr);
        QApplication::processEvents();
        // Every row lies inside the list, which lies inside the window.
        const QRect list(page->list()->mapTo(&window, QPoint(0, 0)), page->list()->size());
        EXPECT_TRUE(window.rect().contains(list));
        for (int r = 0; r < page->list()->model()->rowCount(); ++r)
            EXPECT_LE(page->list()->visualRect(page->list()->model()->index(r, 0)).right(),
                      page->list()->viewport()->width());
        const QImage image = window.grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(shots).filePath(QStringLiteral("receive_addresses_%1.png").arg(name))));
        }
        navigator->pop();
    }
}

} // namespace
} // namespace qv
