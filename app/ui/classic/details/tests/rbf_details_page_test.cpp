#include "ui/classic/details/detail_rows_list.h"
#include "ui/classic/details/rbf_details_page.h"

#include "core/pending_transaction.h"
#include "core/transaction_description.h"
#include "core_services/service_registry.h"
#include "send/fees_view_model.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/confirm_sending_sheet.h"
#include "ui/classic/routing/navigator.h"

#include "alert_language_test_support.h"
#include "dashboard_fixture.h"
#include "kit_test_support.h"
#include "page_test_support.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

class ReplacementStandIn : public PendingTransaction {
public:
    explicit ReplacementStandIn(CryptoCurrency::Ptr coin) : m_coin(std::move(coin)) {}
    QString id() const override { return QStringLiteral("replacement"); }
    Money amount() const override { return Money::parse(QStringLiteral("0.001"), m_coin); }
    Money fee() const override { return Money::parse(QStringLiteral("0.00002"), m_coin); }
    QString amountFormatted() const override { return QStringLiteral("0.001 BTC"); }
    QString hex() const override { return QStringLiteral("00"); }
    QCoro::Task<void> commit() override { co_return; }
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override { co_return {}; }

private:
    CryptoCurrency::Ptr m_coin;
};

bool alertShows(const QString& name, const QString& text) {
    QWidget* alert = test::shownWidget(name);
    if (!alert)
        return false;
    for (QLabel* label : alert->findChildren<QLabel*>())
        if (label->text() == text)
            return true;
    return false;
}

class RBFDetailsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.boxes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = fixture.boxes->openBox(TransactionDescription::boxName, qvcommon::SecureBytes(32, 3));
        wallet = fixture.open(WalletType::bitcoin);
        auto tx = std::make_shared<TransactionInfo>();
        tx->setId(QStringLiteral("f00d"));
        tx->setDirection(TransactionDirection::outgoing);
        tx->setDate(QDateTime(QDate(2025, 3, 1), QTime(13, 5)));
        viewModel =
            std::make_shared<TransactionDetailsViewModel>(tx, true, fixture.appStore, wallet, descriptions);
        SendViewModelCollaborators c;
        c.appStore = fixture.appStore;
        c.fiatConversionStore = std::make_shared<FiatConversionStore>();
        c.transactionDescriptionBox = descriptions;
        c.feesViewModel = std::make_shared<FeesViewModel>(fixture.appStore);
        c.scheduler = &fixture.clock;
        send = std::make_shared<SendViewModel>(std::move(c));
        navigator = new Navigator([this](const RouteSettings& s) { return table.createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(420, 820);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator->pushNamed(QStringLiteral("/empty"));
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }

    RBFDetailsPage* show() {
        auto* page = new RBFDetailsPage(viewModel, send, QStringLiteral("0200"));
        viewModel->rbfListItems = {
            std::make_shared<StandartListItem>(QStringLiteral("Old fee"), QStringLiteral("0.00001 BTC")),
            std::make_shared<StandardExpandableListItem>(QStringLiteral("Inputs"), QString(),
                                                         QStringList{"bc1qin1", "bc1qin2"}),
            std::make_shared<AddressListItem>(QStringLiteral("Other"), QStringLiteral("x")),
        };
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
    void setState(ExecutionState state) {
        reactive::runInAction([&] { send->state.set(std::move(state)); });
    }

    test::DashboardFixture fixture;
    std::shared_ptr<qvbox::Box> descriptions;
    std::shared_ptr<test::StubWallet> wallet;
    std::shared_ptr<TransactionDetailsViewModel> viewModel;
    std::shared_ptr<SendViewModel> send;
    ServiceRegistry registry;
    RouteTable table{registry, {test::blankPageRoute(QStringLiteral("/empty"))}};
    QMainWindow window;
    Navigator* navigator = nullptr;
};

TEST_F(RBFDetailsPageTest, TheRowsByKind) {
    RBFDetailsPage* page = show();
    const auto kept = page->list()->listModel()->keptRows();
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(std::get<kit::ListRow>(kept[0]).title, QStringLiteral("Old fee:"));
    auto* inputs =
        qobject_cast<kit::StandardExpandableList*>(page->list()->indexWidget(page->list()->shownIndexOf(1)));
    ASSERT_TRUE(inputs);
    EXPECT_TRUE(inputs->findChild<QPushButton*>()->text().contains(QStringLiteral("Inputs: 2")));
    // A kind this page does not list shows nothing.
    EXPECT_EQ(page->list()->visualRect(page->list()->shownIndexOf(2)).height(), 0);
}

TEST_F(RBFDetailsPageTest, BuildingFailingAskingAndDismissingTheReplacement) {
    RBFDetailsPage* page = show();
    kit::LoadingPrimaryButton* button = page->sendButton();

    // Busy: loading, and the sheet says so.
    setState(ExecutionState::executing());
    EXPECT_TRUE(button->isLoading());
    ASSERT_TRUE(waitUntil([] { return test::shownWidget(QStringLiteral("rbf_loading_sheet")) != nullptr; }));
    // A failed build closes the sheet and tells why.
    setState(ExecutionState::failure(QStringLiteral("no coins")));
    EXPECT_FALSE(button->isLoading());
    ASSERT_TRUE(
        waitUntil([] { return alertShows(QStringLiteral("rbf_error_alert"), QStringLiteral("no coins")); }));
    EXPECT_TRUE(waitUntil([] { return !test::shownWidget(QStringLiteral("rbf_loading_sheet")); }));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(test::shownWidget(QStringLiteral("rbf_error_button"))),
              QStringList()); // open while the language changes
    QTest::mouseClick(test::shownWidget(QStringLiteral("rbf_error_button")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return !test::shownWidget(QStringLiteral("rbf_error_alert")); }));

    // The change cannot pay: the question, and its cancel ends in the failure the send view model sets.
    bool confirmed = false;
    setState(ExecutionState::awaitingConfirmation(
        QStringLiteral("Confirm Fee Deduction"),
        QStringLiteral("Do you agree to deduct the fee from the output?"), [&] { confirmed = true; },
        [this] { setState(ExecutionState::failure(QStringLiteral("Insufficient change for fee"))); }));
    ASSERT_TRUE(waitUntil([] {
        return alertShows(QStringLiteral("rbf_fee_question"),
                          QStringLiteral("Do you agree to deduct the fee from the output?"));
    }));
    // Open while the language changes: its buttons follow; the question comes as the send view model put it.
    QStringList left =
        test::englishLeftOnTheAlertOf(test::shownWidget(QStringLiteral("rbf_fee_question_cancel")));
    left.removeIf([](const QString& shown) {
        return shown.startsWith(QStringLiteral("alert_title: ")) ||
               shown.startsWith(QStringLiteral("alert_content: "));
    });
    EXPECT_EQ(left, QStringList());
    QTest::mouseClick(test::shownWidget(QStringLiteral("rbf_fee_question_cancel")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] {
        return alertShows(QStringLiteral("rbf_error_alert"), QStringLiteral("Insufficient change for fee"));
    }));
    EXPECT_FALSE(confirmed);
    QTest::mouseClick(test::shownWidget(QStringLiteral("rbf_error_button")), Qt::LeftButton);

    // Built: the confirmation sheet, the button disabled; closing the sheet drops the replacement and
    // keeps the page.
    reactive::runInAction([&] {
        send->pendingTransaction.set(std::make_shared<ReplacementStandIn>(wallet->currency()));
        send->state.set(ExecutionState::success());
    });
    EXPECT_TRUE(button->isDisabledState());
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (sheet = test::shownWidget(QStringLiteral("rbf_confirm_sending_bottom_sheet"))) != nullptr;
    }));
    auto* overlay = qobject_cast<QDialog*>(sheet->parentWidget());
    ASSERT_TRUE(overlay);
    overlay->reject();
    ASSERT_TRUE(waitUntil([&] { return send->state.get().kind == ExecutionState::Kind::initial; }));
    EXPECT_FALSE(send->pendingTransaction.get());
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_FALSE(button->isDisabledState());
}

} // namespace
} // namespace qv
