// WalletConnect's sheets through the one queue and its listener, as their askers use them: one at a time
// in the order asked for, each answer back to its asker, a refusal told apart from no answer, the go-back
// sheet closing by itself, tall sheets kept within the window; a listener that comes while a sheet waits
// shows it, and a sheet's close timer ends with that sheet.

#include "ui/new/wallet_connect/wallet_connect_sheets_module.h"
#include "ui/new/wallet_connect/wc_request_sheets.h"

#include "wc_sheets_test_support.h"

#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_primary_button.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

namespace qv::test {
namespace {

using newui::BottomSheetListener;

wc_sheet::SigningRequest signing(const QString& message, std::optional<int> count = std::nullopt) {
    wc_sheet::SigningRequest request;
    request.title = QStringLiteral("Signing request");
    request.swipeText = QStringLiteral("Swipe to sign");
    request.dappName = QStringLiteral("Harbor Swap");
    request.method = QStringLiteral("https://harbor.example");
    request.message = message;
    request.walletName = QStringLiteral("Main");
    request.address = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
    request.requestCount = count;
    return request;
}

wc_sheet::ConnectionRequest connection() {
    wc_sheet::ConnectionRequest request;
    request.proposer = {QStringLiteral("Harbor Swap"), QStringLiteral("https://harbor.example"), {}};
    return request;
}

// The queue's timers are coarse: they may fire up to 5 % early.
constexpr qint64 kThreeSecondsAtLeast = 2800;

class WCSheetQueueTest : public WCSheetsTest {
protected:
    // The message of the signing sheet on screen, or empty.
    static QString shownMessage() {
        auto* text = shown<QTextEdit>(QStringLiteral("wc_message_text"));
        return text ? text->toPlainText() : QString();
    }
    static void swipe() {
        auto* swiper = shown<newui::ConfirmSwiper>(QStringLiteral("wc_swiper"));
        ASSERT_NE(swiper, nullptr);
        if (swiper->isButtonForm()) {
            swiper->button()->click();
            return;
        }
        swiper->dragBy(swiper->maxDrag());
        swiper->endDrag();
    }
    static void tap(const QString& name) {
        auto* button = shown<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    void tapOutside(BottomSheetListener& listener) {
        ASSERT_NE(listener.shownSheet(), nullptr);
        QTest::mouseClick(listener.shownSheet(), Qt::LeftButton, {}, QPoint(window.width() / 2, 10));
    }
};

TEST_F(WCSheetQueueTest, ThreeSheetsShowInTurnAndEachAskerGetsItsOwnAnswer) {
    BottomSheetListener listener(queue, &window);
    const std::size_t connect = ask(connection());
    const std::size_t first = ask(signing(QStringLiteral("first message")));
    const std::size_t all = ask(signing(QStringLiteral("three messages"), 3));
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("wc_connection_request_sheet")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("wc_signing_request_sheet")), nullptr);
    EXPECT_EQ(queue->queued(), 2u);
    swipe();
    ASSERT_TRUE(waitUntil([] { return shownMessage() == QStringLiteral("first message"); }));
    ASSERT_TRUE(waitUntil([&] { return answered(connect); }));
    EXPECT_EQ(answer(connect), WCSheetAnswer(WCBottomSheetResult::one));
    EXPECT_FALSE(answered(first));
    tap(QStringLiteral("wc_sheet_header_close"));
    ASSERT_TRUE(waitUntil([] { return shownMessage() == QStringLiteral("three messages"); }));
    ASSERT_TRUE(waitUntil([&] { return answered(first); }));
    EXPECT_EQ(answer(first), WCSheetAnswer(WCBottomSheetResult::reject));
    EXPECT_FALSE(answered(all));
    tap(QStringLiteral("wc_sign_all_button"));
    ASSERT_TRUE(waitUntil([&] { return answered(all); }));
    EXPECT_EQ(answer(all), WCSheetAnswer(WCBottomSheetResult::all));
    EXPECT_EQ(queue->currentSheet.get(), nullptr);
}

TEST_F(WCSheetQueueTest, ARefusalIsRejectWhileAMessageSheetAndATapOutsideGiveNoAnswer) {
    // The accessible form of the swipe answers as the swipe does.
    accessibleNavigation(true);
    BottomSheetListener listener(queue, &window);
    const std::size_t request = ask(connection());
    const std::size_t outside = ask(wc_sheet::Message{QStringLiteral("Pairing failed"), true}, 0, true);
    const std::size_t closed = ask(wc_sheet::Message{QStringLiteral("Unauthorised request"), true}, 0, true);
    const std::size_t approved = ask(signing(QStringLiteral("approve me")));
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("wc_connection_request_sheet")) != nullptr; }));
    // A request sheet stays on a tap outside it.
    tapOutside(listener);
    ASSERT_TRUE(drainPostedEvents());
    ASSERT_NE(shown(QStringLiteral("wc_connection_request_sheet")), nullptr);
    EXPECT_FALSE(answered(request));
    tap(QStringLiteral("wc_sheet_header_close"));
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("wc_message_sheet")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return answered(request); }));
    EXPECT_EQ(answer(request), WCSheetAnswer(WCBottomSheetResult::reject));
    tapOutside(listener);
    ASSERT_TRUE(waitUntil([&] { return answered(outside); }));
    EXPECT_EQ(answer(outside), std::nullopt);
    ASSERT_TRUE(waitUntil([] {
        auto* text = shown<QLabel>(QStringLiteral("wc_message_sheet_text"));
        return text && text->text() == QStringLiteral("Unauthorised request");
    }));
    tap(QStringLiteral("wc_message_sheet_close"));
    ASSERT_TRUE(waitUntil([&] { return answered(closed); }));
    EXPECT_EQ(answer(closed), std::nullopt);
    ASSERT_TRUE(waitUntil([] { return shownMessage() == QStringLiteral("approve me"); }));
    auto* swiper = shown<newui::ConfirmSwiper>(QStringLiteral("wc_swiper"));
    ASSERT_TRUE(swiper && swiper->isButtonForm());
    EXPECT_EQ(swiper->button()->text(), QStringLiteral("Confirm"));
    swipe();
    ASSERT_TRUE(waitUntil([&] { return answered(approved); }));
    EXPECT_EQ(answer(approved), WCSheetAnswer(WCBottomSheetResult::one));
}

TEST_F(WCSheetQueueTest, TheSuccessfulGoBackSheetClosesByItselfAfterThreeSecondsAndTheNextFollows) {
    BottomSheetListener listener(queue, &window);
    const std::size_t goBack = ask(wc_sheet::GoBack{true, QStringLiteral("Success"), std::nullopt}, 3);
    const std::size_t next = ask(signing(QStringLiteral("after the way back")));
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("wc_go_back_sheet")) != nullptr; }));
    QElapsedTimer onScreen;
    onScreen.start();
    ASSERT_TRUE(waitUntil([&] { return answered(goBack); }, 10000));
    EXPECT_GE(onScreen.elapsed(), kThreeSecondsAtLeast);
    EXPECT_EQ(answer(goBack), std::nullopt);
    ASSERT_TRUE(waitUntil([] { return shownMessage() == QStringLiteral("after the way back"); }));
    EXPECT_FALSE(answered(next));
}

TEST_F(WCSheetQueueTest, AVeryTallSheetStaysWithinNinetyPercentOfTheWindowWithItsControlsInView) {
    BottomSheetListener listener(queue, &window);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1 of a long typed-data message").arg(i);
    ask(signing(lines.join(QLatin1Char('\n')), 2));
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("wc_sign_all_button")) != nullptr; }));
    QApplication::processEvents();
    QWidget* panel = shown(QStringLiteral("request_sheet_panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->height(), int(window.height() * 0.9));
    const QRect inWindow = window.rect();
    for (const QString& control : {QStringLiteral("wc_swiper"), QStringLiteral("wc_sign_all_button"),
                                   QStringLiteral("wc_sheet_header_close")}) {
        QWidget* w = shown(control);
        ASSERT_NE(w, nullptr) << control.toStdString();
        EXPECT_TRUE(inWindow.contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size())))
            << control.toStdString();
        // What a click at its centre lands on: the control, not a widget lying over it.
        QWidget* hit = window.childAt(w->mapTo(&window, w->rect().center()));
        EXPECT_TRUE(hit == w || w->isAncestorOf(hit))
            << control.toStdString() << " is under " << (hit ? hit->objectName().toStdString() : "nothing");
    }
    auto* body = shown<QScrollArea>(QStringLiteral("wc_sheet_body"));
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0) << "the message scrolls inside the sheet";
}

TEST_F(WCSheetQueueTest, AListenerThatComesWhileASheetIsCurrentShowsItAtOnce) {
    // Asked while no page listens: the sheet is current and waits.
    const std::size_t waiting = ask(signing(QStringLiteral("asked before the dashboard")));
    const std::size_t behind = ask(connection());
    ASSERT_NE(queue->currentSheet.get(), nullptr);
    // The dashboard comes on screen with its listener: no further change of the slot is needed.
    BottomSheetListener listener(queue, &window);
    ASSERT_TRUE(
        waitUntil([] { return shownMessage() == QStringLiteral("asked before the dashboard"); }, 5000));
    swipe();
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("wc_connection_request_sheet")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return answered(waiting); }));
    EXPECT_EQ(answer(waiting), WCSheetAnswer(WCBottomSheetResult::one));
    EXPECT_FALSE(answered(behind));
}

TEST_F(WCSheetQueueTest, ASheetsCloseTimerEndsWithItsSheetAndNeverClosesTheNext) {
    BottomSheetListener listener(queue, &window);
    // A timed sheet that the user closes before its time.
    const std::size_t early = ask(wc_sheet::Message{QStringLiteral("closed early"), true}, 1, true);
    const std::size_t timed = ask(wc_sheet::GoBack{true, QStringLiteral("Success"), std::nullopt}, 3);
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("wc_message_sheet")) != nullptr; }));
    tap(QStringLiteral("wc_message_sheet_close"));
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("wc_go_back_sheet")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return answered(early); }));
    EXPECT_EQ(answer(early), std::nullopt);
    QElapsedTimer onScreen;
    onScreen.start();
    // Past the first sheet's timer, the second is still there.
    ASSERT_TRUE(passTimersOf(1600));
    EXPECT_NE(shown(QStringLiteral("wc_go_back_sheet")), nullptr);
    EXPECT_FALSE(answered(timed));
    // It goes at its own time.
    ASSERT_TRUE(waitUntil([&] { return answered(timed); }, 10000));
    EXPECT_GE(onScreen.elapsed(), kThreeSecondsAtLeast);
}

TEST_F(WCSheetQueueTest, TheRegisteredQueueShowsOverTheDashboardsQueueAndAnswersItsAsker) {
    ServiceRegistry registry;
    registry.registerSingleton<AppStore>(appStore);
    registry.registerSingleton<WalletConnectKeyService>(keys);
    RegistrySetup setup(registry);
    newWalletConnectSheetsModule().registerServices(setup);
    ASSERT_TRUE(registry.isRegistered<newui::BottomSheetService>());
    const std::shared_ptr<BottomSheetService> registered = registry.get<BottomSheetService>();
    EXPECT_EQ(registered, registry.get<BottomSheetService>()) << "one instance";
    service = std::dynamic_pointer_cast<newui::BottomSheetServiceImpl>(registered);
    ASSERT_NE(service, nullptr);
    BottomSheetListener listener(registry.get<newui::BottomSheetService>(), &window);
    const std::size_t asked = ask(signing(QStringLiteral("through the registry")));
    ASSERT_TRUE(waitUntil([] { return shownMessage() == QStringLiteral("through the registry"); }));
    swipe();
    ASSERT_TRUE(waitUntil([&] { return answered(asked); }));
    EXPECT_EQ(answer(asked), WCSheetAnswer(WCBottomSheetResult::one));
}

} // namespace
} // namespace qv::test
