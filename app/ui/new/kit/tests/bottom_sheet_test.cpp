// The request-sheet queue and its listener: one sheet at a time in the order asked for, each result back to
// its asker, taps outside only where the request allows them, the close timer, the height limit.
#include "ui/new/kit/bottom_sheet_listener.h"
#include "ui/new/kit/bottom_sheet_service.h"
#include "ui/new/kit/modal_sheet.h"

#include "new_kit_test_support.h"
#include "wait_until.h"

#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv::test {
namespace {

using newui::BottomSheetListener;
using newui::BottomSheetService;
using newui::SheetResult;
using newui::WCBottomSheetResult;

// A request sheet named `name` with two buttons: approve (one) and close (reject).
newui::SheetContent request(const QString& name, int height = 120) {
    return [name, height](std::function<void(SheetResult)> close) -> QWidget* {
        auto* page = new QWidget;
        page->setObjectName(name);
        page->setMinimumHeight(height);
        auto* layout = new QVBoxLayout(page);
        auto* approve = new QPushButton(QStringLiteral("Approve"), page);
        approve->setObjectName(name + QStringLiteral("_approve"));
        QObject::connect(approve, &QPushButton::clicked, page, [close] { close(WCBottomSheetResult::one); });
        auto* reject = new QPushButton(QStringLiteral("Close"), page);
        reject->setObjectName(name + QStringLiteral("_close"));
        QObject::connect(reject, &QPushButton::clicked, page,
                         [close] { close(WCBottomSheetResult::reject); });
        layout->addWidget(approve);
        layout->addWidget(reject);
        return page;
    };
}

class RequestSheetsTest : public NewKitTest {
protected:
    // Queues and keeps what the asker receives; the answers outlive the test, as an answer may come later.
    void ask(const QString& name, int closeAfter = 0, bool dismissible = false, int height = 120) {
        const std::size_t slot = answers->size();
        answers->emplace_back();
        [](QCoro::Task<SheetResult> wait, std::shared_ptr<std::vector<std::optional<SheetResult>>> out,
           std::size_t at) -> QCoro::Task<void> {
            (*out)[at] = co_await wait;
        }(service->queueBottomSheet(request(name, height), closeAfter, dismissible), answers, slot);
    }
    QWidget* shown(const QString& name) const {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* w = top->findChild<QWidget*>(name); w && w->isVisible())
                return w;
        }
        return nullptr;
    }
    void tap(const QString& name) {
        auto* button = qobject_cast<QPushButton*>(shown(name));
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }

    std::shared_ptr<BottomSheetService> service = std::make_shared<BottomSheetService>();
    std::shared_ptr<std::vector<std::optional<SheetResult>>> answers =
        std::make_shared<std::vector<std::optional<SheetResult>>>();
    std::vector<std::optional<SheetResult>>& results = *answers;
};

TEST_F(RequestSheetsTest, SheetsComeOneAtATimeInOrderAndEachAskerGetsItsOwnAnswer) {
    BottomSheetListener listener(service, &window);
    ask(QStringLiteral("first"));
    ask(QStringLiteral("second"));
    ask(QStringLiteral("third"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("first")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("second")), nullptr);
    EXPECT_EQ(service->queued(), 2u);
    tap(QStringLiteral("first_approve"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("second")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("first")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("third")), nullptr);
    tap(QStringLiteral("second_close"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("third")) != nullptr; }));
    tap(QStringLiteral("third_approve"));
    ASSERT_TRUE(waitUntil([&] { return results[2].has_value(); }));
    EXPECT_EQ(results[0], SheetResult(WCBottomSheetResult::one));
    EXPECT_EQ(results[1], SheetResult(WCBottomSheetResult::reject));
    EXPECT_EQ(results[2], SheetResult(WCBottomSheetResult::one));
    EXPECT_EQ(service->currentSheet.get(), nullptr);
    EXPECT_EQ(toString(WCBottomSheetResult::all), QStringLiteral("WCBottomSheetResult.all"));
}

TEST_F(RequestSheetsTest, ATapOutsideClosesOnlyAMessageSheetWithNoAnswer) {
    BottomSheetListener listener(service, &window);
    ask(QStringLiteral("request"));
    ask(QStringLiteral("message"), 0, true);
    ASSERT_TRUE(waitUntil([&] { return listener.shownSheet() != nullptr; }));
    const QPoint outside(window.width() / 2, 10);
    QTest::mouseClick(listener.shownSheet(), Qt::LeftButton, {}, outside);
    QApplication::processEvents();
    EXPECT_NE(shown(QStringLiteral("request")), nullptr) << "a request sheet stays on a tap outside";
    tap(QStringLiteral("request_close"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("message")) != nullptr; }));
    QTest::mouseClick(listener.shownSheet(), Qt::LeftButton, {}, outside);
    ASSERT_TRUE(waitUntil([&] { return results[1].has_value(); }));
    EXPECT_EQ(*results[1], std::nullopt);
    EXPECT_EQ(service->currentSheet.get(), nullptr);
}

TEST_F(RequestSheetsTest, ATimedSheetClosesByItselfAndTheNextFollows) {
    BottomSheetListener listener(service, &window);
    ask(QStringLiteral("go_back"), 1);
    ask(QStringLiteral("after"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("go_back")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return results[0].has_value(); }, 5000));
    EXPECT_EQ(*results[0], std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("after")) != nullptr; }));
}

TEST_F(RequestSheetsTest, AnEmptyQueueEmptiesTheSlotAndTheNextRequestShowsAtOnce) {
    BottomSheetListener listener(service, &window);
    service->showNext();
    EXPECT_EQ(service->currentSheet.get(), nullptr);
    EXPECT_EQ(listener.shownSheet(), nullptr);
    // A very tall one stops at 90 % of the window.
    ask(QStringLiteral("tall"), 0, false, 2000);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("request_sheet_panel")) != nullptr; }));
    EXPECT_LE(shown(QStringLiteral("request_sheet_panel"))->height(), int(window.height() * 0.9));
}

TEST_F(RequestSheetsTest, NothingShowsWhileThePageIsAwayAndTheWaitingOneComesWithIt) {
    auto listener = std::make_unique<BottomSheetListener>(service, &window);
    window.hide();
    ask(QStringLiteral("later"));
    QApplication::processEvents();
    EXPECT_EQ(shown(QStringLiteral("later")), nullptr);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("later")) != nullptr; }));
    // The page going with its sheet answers the asker with none.
    listener.reset();
    ASSERT_TRUE(waitUntil([&] { return results[0].has_value(); }));
    EXPECT_EQ(*results[0], std::nullopt);
}

} // namespace
} // namespace qv::test
