// The bottom of the send confirmation follows the execution state: the part for each kind, the swipe that
// commits, Close on an error, and no replacement while the kind stays the same.
#include "ui/new/send/send_confirm_bottom.h"

#include "settings/material_theme.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"

#include "send_parts_test.h"
#include "wait_until.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class SendConfirmBottomTest : public SendPartsTest {
protected:
    reactive::Observable<ExecutionState> state;
    int swipes = 0, closes = 0;
};

TEST_F(SendConfirmBottomTest, EachStateShowsItsPart) {
    SendConfirmBottomWidget bottom(
        state, [this] { ++swipes; }, [this] { ++closes; });
    bottom.resize(380, 200);
    bottom.QWidget::show();
    const struct {
        ExecutionState state;
        const char* part; // objectName of what is shown; empty for nothing
        const char* text; // the loading text, when loading
    } cases[] = {
        {ExecutionState::executing(), "loading_bottom_widget", "Generating transaction..."},
        {ExecutionState::success(), "", nullptr},
        {ExecutionState::failure(QStringLiteral("Insufficient funds")), "transaction_error_actions", nullptr},
        {ExecutionState::deviceSigningResponse(), "loading_bottom_widget", "Signing transaction..."},
        {ExecutionState::committing(), "loading_bottom_widget", "Sending..."},
        {ExecutionState::committed(), "", nullptr},
        {ExecutionState::initialState(), "", nullptr},
        {ExecutionState::awaitingDeviceResponse(), "", nullptr},
    };
    for (const auto& c : cases) {
        state.set(c.state);
        QWidget* shown = bottom.shown();
        const std::string label = c.state.toString().toStdString();
        if (c.state.kind == ExecutionState::Kind::executedSuccessfully) {
            ASSERT_TRUE(qobject_cast<ConfirmSwiper*>(shown)) << label;
            continue;
        }
        if (!*c.part) {
            EXPECT_EQ(shown, nullptr) << label;
            continue;
        }
        ASSERT_TRUE(shown) << label;
        EXPECT_EQ(shown->objectName(), QString::fromLatin1(c.part)) << label;
        if (c.text) {
            EXPECT_EQ(shown->accessibleName(), QString::fromLatin1(c.text)) << label;
            auto* text = shown->findChild<QLabel*>(QStringLiteral("loading_bottom_widget_text"));
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text(), QString::fromLatin1(c.text));
        }
    }
}

TEST_F(SendConfirmBottomTest, ANewKindCrossFadesWithTheOldAndTheBottomResizesToIt) {
    const double scale = setAnimationScale(1);
    QWidget holder;
    holder.resize(380, 400);
    auto* column = new QVBoxLayout(&holder);
    column->addStretch(1);
    auto* bottom = new SendConfirmBottomWidget(
        state, [this] { ++swipes; }, [this] { ++closes; }, &holder);
    column->addWidget(bottom);
    state.set(ExecutionState::executing());
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    ASSERT_TRUE(waitUntil([&] { return !bottom->isResizing() && !bottom->leaving(); }, 3000));
    QPointer<QWidget> loading = bottom->shown();
    ASSERT_TRUE(loading);
    const int loadingHeight = bottom->height();

    state.set(ExecutionState::failure(QStringLiteral("Insufficient funds")));
    QPointer<QWidget> error = bottom->shown();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->objectName(), QStringLiteral("transaction_error_actions"));
    EXPECT_EQ(bottom->leaving(), loading.data()) << "the old part stays while it fades out";
    EXPECT_TRUE(bottom->isResizing());
    EXPECT_EQ(bottom->height(), loadingHeight) << "the resize starts from the old height";
    EXPECT_EQ(loading->geometry().bottom(), bottom->rect().bottom()) << "anchored at the bottom";
    ASSERT_TRUE(waitUntil([&] { return !loading && !bottom->isResizing(); }, 3000)) << "the old part goes";
    EXPECT_GT(bottom->height(), loadingHeight) << "the error with its button is taller";
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->graphicsEffect()) << "faded in fully";

    // The same kind again (another rebuild) fades nothing.
    state.set(ExecutionState::failure(QStringLiteral("Insufficient funds")));
    EXPECT_EQ(bottom->shown(), error.data());
    EXPECT_FALSE(bottom->leaving());
    setAnimationScale(scale);
}

TEST_F(SendConfirmBottomTest, TheSwipeCommitsAndCloseClosesOnAnError) {
    state.set(ExecutionState::success());
    SendConfirmBottomWidget bottom(
        state, [this] { ++swipes; }, [this] { ++closes; });
    bottom.resize(380, 200);
    bottom.QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bottom));
    auto* swiper = qobject_cast<ConfirmSwiper*>(bottom.shown());
    ASSERT_TRUE(swiper);
    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();
    EXPECT_EQ(swipes, 1);

    state.set(ExecutionState::success(QStringLiteral("rebuilt")));
    EXPECT_EQ(bottom.shown(), swiper) << "the same kind keeps its part";

    state.set(ExecutionState::failure(QStringLiteral("Insufficient funds")));
    QWidget* error = bottom.shown();
    ASSERT_TRUE(error);
    auto* box = error->findChild<QWidget*>(QStringLiteral("transaction_error_box"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Transaction Error\nInsufficient funds"));
    EXPECT_EQ(error->findChild<QLabel*>(QStringLiteral("transaction_error_text"))->text(),
              QStringLiteral("Insufficient funds"));
    QTest::mouseClick(error->findChild<QWidget*>(QStringLiteral("transaction_error_close")), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    state.set(ExecutionState::failure(QStringLiteral("Fee too low")));
    ASSERT_TRUE(bottom.shown());
    EXPECT_EQ(bottom.shown()->findChild<QLabel*>(QStringLiteral("transaction_error_text"))->text(),
              QStringLiteral("Fee too low"))
        << "another error is shown";
}

TEST_F(SendConfirmBottomTest, AsSeenInBothThemes) {
    pictures(
        QStringLiteral("confirm_bottom"), {380, 330}, kit::ColorRole::surface,
        [](QWidget& page) {
            auto* column = new QVBoxLayout(&page);
            column->addWidget(new LoadingBottomWidget(QStringLiteral("Generating transaction..."), &page));
            column->addWidget(new TransactionErrorActions(
                QStringLiteral("Not enough funds to pay the fee. Lower the amount and try again."), {},
                &page));
            column->addWidget(
                new ConfirmSwiper(QStringLiteral("Swipe to send"), QStringLiteral("Send"), {}, &page));
            column->addStretch(1);
        },
        [](QWidget& page) {
            for (const char* key : {"loading_bottom_widget_spinner", "loading_bottom_widget_text",
                                    "transaction_error_text", "transaction_error_close"}) {
                QWidget* w = page.findChild<QWidget*>(QString::fromLatin1(key));
                inside(page, w, QString::fromLatin1(key));
                if (w) {
                    EXPECT_FALSE(w->size().isEmpty()) << key;
                }
            }
        });
}

} // namespace
} // namespace qv::test
