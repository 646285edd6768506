#include "ui/classic/details/detail_rows_list.h"
#include "ui/classic/details/details_routes.h"
#include "ui/classic/details/transaction_details_page.h"

#include "core/transaction_description.h"
#include "core_services/service_registry.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/new_wallet/select_button.h"
#include "ui/classic/routing/navigator.h"

#include "dashboard_fixture.h"
#include "kit_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// The pieces of a formatted address: "L:<text>" for a label, "A:<text>" for a segmented address and
// "gap" for a block's end.
QStringList pieces(QWidget* column) {
    QStringList out;
    auto* layout = column->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->spacerItem()) {
            out << QStringLiteral("gap");
            continue;
        }
        auto* label = qobject_cast<QLabel*>(item->widget());
        if (!label)
            continue;
        const bool segmented = label->objectName() == QStringLiteral("formatted_address_segmented");
        out << (segmented ? QStringLiteral("A:") + label->accessibleName()
                          : QStringLiteral("L:") + label->text());
    }
    return out;
}

TEST(FormattedAddress, LabelsAddressesAndBlocks) {
    const QString a1 = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    const QString a2 = QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4");
    const QString twenty = QStringLiteral("Exactly twenty chars");
    ASSERT_EQ(twenty.size(), 20);
    struct Case {
        QString value;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Rent\n") + a1 + QStringLiteral("\n") + a2, {"L:Rent", "A:" + a1, "A:" + a2}},
        {a1 + QStringLiteral("\n") + a2, {"A:" + a1, "A:" + a2}},
        {twenty + QStringLiteral("\n") + a1, {"A:" + twenty, "A:" + a1}},
        // Inside blocks the first line is the label whatever its length.
        {twenty + QStringLiteral("\n") + a1 + QStringLiteral("\n\n  Savings \n") + a2,
         {"L:" + twenty, "A:" + a1, "gap", "L:Savings", "A:" + a2, "gap"}},
        {QStringLiteral("  ") + a1 + QStringLiteral("  "), {"A:" + a1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        QWidget host;
        QWidget* column = getFormattedAddress(&host, c.value, WalletType::bitcoin);
        EXPECT_EQ(pieces(column), c.shown);
    }
}

TEST(TransactionDetailsCopy, OnlyTheIdLosesItsDirection) {
    struct Case {
        QString title, value, copied;
    };
    const std::vector<Case> cases = {
        {"Transaction ID", "abc_outgoing", "abc"},
        {"transaction id", "abc_incoming", "abc"},
        {"Transaction ID", "abc_OUTGOING", "abc_OUTGOING"},
        {"Transaction ID", "abc_outgoing_x", "abc_outgoing_x"},
        {"Memo", "abc_outgoing", "abc_outgoing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transactionDetailsCopyText(StandartListItem(c.title, c.value)), c.copied)
            << c.title.toStdString();
}

// The note row: what reaches the submit action for each way of leaving the field.
TEST(TextFieldListRowTest, SubmitsOnDoneAndOnLeavingButNeverTheSameTextTwice) {
    struct Case {
        const char* name;
        QString typed; // appended to "note"
        bool pressDone;
        QStringList submitted;
    };
    const std::vector<Case> cases = {
        {"leaving without done", " more", false, {"note more"}},
        {"done, then leaving", " more", true, {"note more"}},
        {"focus and leave", "", false, {"note"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QStringList submitted;
        details::TextFieldListRow::Config config;
        config.title = QStringLiteral("Note");
        config.initialValue = QStringLiteral("note");
        config.onSubmit = [&](const QString& text) { submitted << text; };
        auto* row = new details::TextFieldListRow(config, &window);
        auto* other = new QPlainTextEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(row);
        layout->addWidget(other);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        row->editor()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return row->editor()->hasFocus(); }));
        row->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(row->editor(), c.typed);
        if (c.pressDone)
            QTest::keyClick(row->editor(), Qt::Key_Return);
        other->setFocus();
        ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
        EXPECT_EQ(submitted, c.submitted);
        EXPECT_FALSE(row->editor()->toPlainText().contains(QLatin1Char('\n')));
    }
}

class TransactionDetailsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.boxes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = fixture.boxes->openBox(TransactionDescription::boxName, qvcommon::SecureBytes(32, 3));
        wallet = fixture.open(WalletType::bitcoin);
        auto tx = std::make_shared<TransactionInfo>();
        tx->setId(QStringLiteral("f00d_outgoing"));
        tx->setDirection(TransactionDirection::outgoing);
        tx->setDate(QDateTime(QDate(2025, 3, 1), QTime(13, 5), QTimeZone::utc()));
        viewModel =
            std::make_shared<TransactionDetailsViewModel>(tx, false, fixture.appStore, wallet, descriptions);
        navigator = new Navigator([this](const RouteSettings& s) { return table.createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(420, 820);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator->pushNamed(QStringLiteral("/empty"));
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }

    TransactionDetailsPage* show() {
        auto* page = new TransactionDetailsPage(viewModel, [this] { ++refreshes; });
        PageRoute route;
        route.builder = [page](QWidget* parent) {
            page->setParent(parent);
            return page;
        };
        navigator->push(std::move(route));
        page->ensureBuilt();
        QApplication::processEvents();
        return page;
    }
    void tapRow(details::DetailRowsList* list, int position) {
        const QRect rect = list->visualRect(list->shownIndexOf(position));
        ASSERT_TRUE(rect.isValid());
        list->scrollTo(list->shownIndexOf(position));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->shownIndexOf(position)).center());
    }

    test::DashboardFixture fixture;
    std::shared_ptr<qvbox::Box> descriptions;
    std::shared_ptr<test::StubWallet> wallet;
    std::shared_ptr<TransactionDetailsViewModel> viewModel;
    std::any bumpArguments;
    ServiceRegistry registry;
    RouteTable table{registry,
                     {test::blankPageRoute(QStringLiteral("/empty")),
                      {QStringLiteral("/bump_fee_page"), PageRouteKind::standard, route_flags::none,
                       [this](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                           bumpArguments = s.arguments;
                           return handleRouteWithPlatformAwareness(
                               [](QWidget* parent) { return new QWidget(parent); });
                       }}}};
    QMainWindow window;
    Navigator* navigator = nullptr;
    int refreshes = 0;
};

TEST_F(TransactionDetailsPageTest, RowsByKindCopyAndTheirAddressLayoutInAnyLanguage) {
    bool explored = false;
    QStringList notes;
    const QString address = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    viewModel->items = {
        std::make_shared<StandartListItem>(QStringLiteral("Date"), QStringLiteral("March 1, 2025")),
        std::make_shared<ConfirmationsListItem>(QStringLiteral("Confirmations"), QStringLiteral("3/10")),
        // A translated title: still laid out as addresses.
        std::make_shared<AddressListItem>(QStringLiteral("Adresses du destinataire"),
                                          QStringLiteral("Loyer\n") + address),
        std::make_shared<BlockExplorerListItem>(QStringLiteral("View in Block Explorer"),
                                                QStringLiteral("mempool"), std::nullopt,
                                                [&] { explored = true; }),
        std::make_shared<TextFieldListItem>(
            QStringLiteral("Note"), QStringLiteral("rent"), [&](const QString& t) { notes << t; },
            QStringLiteral("transaction_note_key")),
        std::make_shared<UnspentCoinsSwitchItem>(
            QStringLiteral("Freeze"), [] { return false; }, [](bool) {}),
        std::make_shared<StandartListItem>(QStringLiteral("Transaction ID"), QStringLiteral("f00d_outgoing")),
    };
    TransactionDetailsPage* page = show();
    EXPECT_EQ(refreshes, 1);
    details::DetailRowsList* list = page->list();
    const auto kept = list->listModel()->keptRows();
    ASSERT_EQ(kept.size(), 8); // and the closing separator
    EXPECT_EQ(std::get<kit::ListRow>(kept[0]).title, QStringLiteral("Date:"));
    EXPECT_EQ(std::get<kit::ListRow>(kept[1]).value, QStringLiteral("3/10"));
    EXPECT_EQ(std::get<kit::ListRow>(kept[3]).valueColor, kit::ThemeX::color(kit::ColorRole::primary));
    // The address row carries the layout.
    QWidget* addressRow = list->indexWidget(list->shownIndexOf(2));
    ASSERT_TRUE(addressRow);
    auto* formatted = addressRow->findChild<QWidget*>(QStringLiteral("formatted_address"));
    ASSERT_TRUE(formatted);
    EXPECT_EQ(pieces(formatted), (QStringList{"L:Loyer", "A:" + address}));
    ASSERT_TRUE(qobject_cast<details::TextFieldListRow*>(list->indexWidget(list->shownIndexOf(4))));
    QWidget* empty = list->indexWidget(list->shownIndexOf(5));
    ASSERT_TRUE(empty);
    EXPECT_EQ(list->visualRect(list->shownIndexOf(5)).height(), 0);

    tapRow(list, 6);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("f00d"));
    EXPECT_TRUE(
        waitUntil([] { return test::barShown(QStringLiteral("Transaction ID copied to Clipboard")); }));
    tapRow(list, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("March 1, 2025"));
    tapRow(list, 3);
    EXPECT_TRUE(explored);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("March 1, 2025"));
}

TEST_F(TransactionDetailsPageTest, BumpFeeAppearsWhenTheCheckEndsAndOpensTheFeeBump) {
    viewModel->rawTransaction = QStringLiteral("0200ff");
    TransactionDetailsPage* page = show();
    auto* bump = page->findChild<SelectButton*>(QStringLiteral("transaction_details_bump_fee_button_key"));
    ASSERT_TRUE(bump);
    EXPECT_FALSE(bump->isVisible());
    reactive::runInAction([&] { viewModel->canReplaceByFee.set(true); });
    ASSERT_TRUE(waitUntil([&] { return bump->isVisible(); }));
    EXPECT_EQ(bump->shownText(), QStringLiteral("Bump fee"));
    QTest::mouseClick(bump, Qt::LeftButton, {}, bump->rect().center());
    ASSERT_TRUE(waitUntil([&] { return bumpArguments.has_value(); }));
    const auto args = std::any_cast<std::pair<std::shared_ptr<TransactionInfo>, QString>>(bumpArguments);
    EXPECT_EQ(args.first, viewModel->transactionInfo);
    EXPECT_EQ(args.second, QStringLiteral("0200ff"));
}

TEST_F(TransactionDetailsPageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    TransactionDetailsPage* page = show();
    reactive::runInAction([&] { viewModel->canReplaceByFee.set(true); });
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    l10n::TextTable::setCurrent(S::base());
}

} // namespace
} // namespace qv
