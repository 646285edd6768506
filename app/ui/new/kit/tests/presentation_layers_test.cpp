// Sheets, pickers and alerts are layers of the window they cover, driven here only through the window as
// the display server hands it the mouse and the keys: a route pushed onto the window's navigator from a
// sheet comes above the sheet and takes the clicks and keys, and popping it shows the sheet as it was; an
// alert over a picker has the input until it closes; keys typed into the window never reach what lies
// under the top layer; a route removed takes the sheets opened over its page with it.
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"

#include "new_kit_test_support.h"
#include "wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using newui::ModalHeightModes;
using newui::ModalNavigator;
using newui::ModalSheet;

bool holds(const QWidget* container, const QWidget* widget) {
    return container && widget && (container == widget || container->isAncestorOf(widget));
}

// Every route is a page named after it with a text field and a button. "/pin" gives its field the
// keyboard once shown, as the PIN page does; "/detail"'s button pushes "/pin" onto the window's navigator,
// as the send page asks for the PIN; the others count their presses.
class PresentationLayersTest : public NewKitTest {
protected:
    void SetUp() override {
        NewKitTest::SetUp();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        root = new Navigator([this](const RouteSettings& s) { return route(s); }, &window);
        layout->addWidget(root);
        root->pushNamed(QStringLiteral("/home"));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override {
        window.hide();
        NewKitTest::TearDown();
    }

    PageRoute route(const RouteSettings& settings) {
        const QString name = settings.name.value_or(QStringLiteral("null"));
        return handleRouteWithPlatformAwareness([this, name](QWidget* parent) -> QWidget* {
            auto* page = new QWidget(parent);
            page->setObjectName(name);
            auto* column = new QVBoxLayout(page);
            auto* field = new QLineEdit(page);
            field->setObjectName(name + QStringLiteral("_field"));
            auto* button = new QPushButton(name, page);
            button->setObjectName(name + QStringLiteral("_button"));
            QObject::connect(button, &QPushButton::clicked, page, [this, name] {
                presses << name;
                if (name == QStringLiteral("/detail"))
                    root->pushNamed(QStringLiteral("/pin"));
            });
            column->addWidget(field);
            column->addWidget(button);
            column->addStretch();
            if (name == QStringLiteral("/pin"))
                QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
            return page;
        });
    }

    template <class T = QWidget> T* find(const QString& name) const { return window.findChild<T*>(name); }

    // A press and release where the window shows the widget's middle, as the display server sends it.
    void clickOn(const QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(&window, widget->rect().center()));
    }
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(window.windowHandle(), c.toLatin1());
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
    // What the window shows under the widget's middle is the widget (or a part of it).
    bool onTop(const QWidget* widget) const {
        return widget && holds(widget, window.childAt(widget->mapTo(&window, widget->rect().center())));
    }

    // A sheet over the page, holding a navigator of its own over the window's routes; its first page has a
    // field and two buttons: one opens "/detail" inside the sheet, the other counts.
    ModalSheet* openSheet(QWidget* from) {
        return newui::showModalSheet(from, [this](ModalSheet& sheet) -> QWidget* {
            return new ModalNavigator(
                [this](QWidget* parent) -> QWidget* {
                    auto* page = new QWidget(parent);
                    page->setObjectName(QStringLiteral("sheet_page"));
                    auto* column = new QVBoxLayout(page);
                    auto* field = new QLineEdit(page);
                    field->setObjectName(QStringLiteral("sheet_field"));
                    auto* more = new QPushButton(QStringLiteral("More"), page);
                    more->setObjectName(QStringLiteral("sheet_more"));
                    QObject::connect(more, &QPushButton::clicked, page, [page] {
                        if (auto* inner = qobject_cast<Navigator*>(page->parentWidget()))
                            inner->pushNamed(QStringLiteral("/detail"));
                    });
                    auto* count = new QPushButton(QStringLiteral("Count"), page);
                    count->setObjectName(QStringLiteral("sheet_count"));
                    QObject::connect(count, &QPushButton::clicked, page,
                                     [this] { presses << QStringLiteral("sheet"); });
                    column->addWidget(field);
                    column->addWidget(more);
                    column->addWidget(count);
                    page->setMinimumHeight(300);
                    return page;
                },
                root->routeGenerator(), ModalHeightModes::fullScreen, {}, &sheet);
        });
    }

    Navigator* root = nullptr;
    QStringList presses;
};

TEST_F(PresentationLayersTest, ARoutePushedFromASheetComesAboveItAndPoppingItShowsTheSheetAsItWas) {
    QPointer<ModalSheet> sheet = openSheet(find(QStringLiteral("/home")));
    ASSERT_TRUE(sheet);
    auto* field = find<QLineEdit>(QStringLiteral("sheet_field"));
    ASSERT_TRUE(waitUntil([&] { return field && field->isVisible() && onTop(field); }));
    clickOn(field);
    type(QStringLiteral("draft"));
    EXPECT_EQ(field->text(), QStringLiteral("draft"));

    // A page inside the sheet stays inside it.
    clickOn(find(QStringLiteral("sheet_more")));
    auto* detail = find<QPushButton>(QStringLiteral("/detail_button"));
    ASSERT_TRUE(waitUntil([&] { return detail && detail->isVisible() && onTop(detail); }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(root->depth(), 1);

    // From there the window's navigator is asked for "/pin": it is what the window shows, and it has the
    // mouse and the keys.
    clickOn(detail);
    ASSERT_EQ(root->depth(), 2);
    auto* pinButton = find<QPushButton>(QStringLiteral("/pin_button"));
    auto* pinField = find<QLineEdit>(QStringLiteral("/pin_field"));
    ASSERT_TRUE(pinButton && pinField);
    EXPECT_TRUE(pinButton->isVisible());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(onTop(pinButton));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == pinField; }));
    type(QStringLiteral("2580"));
    EXPECT_EQ(pinField->text(), QStringLiteral("2580"));
    clickOn(pinButton);
    EXPECT_EQ(presses.count(QStringLiteral("/pin")), 1);

    // Popped, it shows the sheet again on the page it had, with what was typed into it, on top.
    root->pop();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(detail->isVisible());
    EXPECT_TRUE(onTop(detail));
    EXPECT_TRUE(holds(sheet, QApplication::focusWidget()));
    clickOn(detail);
    EXPECT_EQ(root->depth(), 2);
    root->pop();
    qobject_cast<ModalNavigator*>(sheet->content())->back();
    ASSERT_TRUE(waitUntil([&] { return field->isVisible(); }));
    EXPECT_EQ(field->text(), QStringLiteral("draft"));
}

TEST_F(PresentationLayersTest, AnAlertOverAPickerHasTheInputUntilItClosesAndThenThePickerHasIt) {
    int alerts = 0;
    QPointer<QDialog> alert;
    QDialog* picker = kit::showPopUp(
        [&](QWidget* w) -> QDialog* {
            auto* choose = new QPushButton(QStringLiteral("Choose"));
            choose->setObjectName(QStringLiteral("picker_choose"));
            QObject::connect(choose, &QPushButton::clicked, choose, [&, choose] {
                ++alerts;
                alert = kit::showPopUp(
                    [](QWidget* w2) -> QDialog* {
                        kit::TwoActionsOptions options;
                        options.alertBarrierDismissible = false;
                        options.alertLeftActionButtonKey = QStringLiteral("alert_no");
                        options.alertRightActionButtonKey = QStringLiteral("alert_yes");
                        return new kit::AlertWithTwoActions(w2, QStringLiteral("Sure?"),
                                                            QStringLiteral("Really."), QStringLiteral("No"),
                                                            QStringLiteral("Yes"), {}, {}, options);
                    },
                    choose, false);
                kit::closeOnPress(alert, QStringLiteral("alert_yes"));
            });
            return new kit::PickerWrapperWidget(w, {choose});
        },
        find(QStringLiteral("/home")));
    ASSERT_NE(picker, nullptr);
    auto* choose = find<QPushButton>(QStringLiteral("picker_choose"));
    ASSERT_TRUE(waitUntil([&] { return choose->isVisible() && onTop(choose); }));
    clickOn(choose);
    ASSERT_EQ(alerts, 1);
    ASSERT_TRUE(alert);
    auto* yes = alert->findChild<QPushButton*>(QStringLiteral("alert_yes"));
    ASSERT_TRUE(waitUntil([&] { return yes->isVisible() && onTop(yes); }));

    // The picker lies under the alert: a press where its button is reaches the alert's backdrop, and
    // Tab walks the alert's buttons only.
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(onTop(choose));
    clickOn(choose);
    EXPECT_EQ(alerts, 1);
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Tab);
        EXPECT_TRUE(holds(alert, QApplication::focusWidget())) << "after " << i + 1 << " Tab";
    }

    // Closed, it gives the picker back the mouse and the keys.
    clickOn(yes);
    ASSERT_TRUE(waitUntil([&] { return !alert || !alert->isVisible(); }));
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(onTop(choose));
    EXPECT_TRUE(holds(picker, QApplication::focusWidget()));
    clickOn(choose);
    EXPECT_EQ(alerts, 2);
}

TEST_F(PresentationLayersTest, KeysTypedIntoTheWindowNeverReachWhatLiesUnderTheTopLayer) {
    auto* homeField = find<QLineEdit>(QStringLiteral("/home_field"));
    homeField->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), homeField);
    QPointer<ModalSheet> sheet = openSheet(homeField);
    auto* field = find<QLineEdit>(QStringLiteral("sheet_field"));
    ASSERT_TRUE(waitUntil([&] { return field && field->isVisible() && onTop(field); }));
    EXPECT_TRUE(holds(sheet, QApplication::focusWidget()));

    // Neither the page's own wish for the focus nor Tab take the keyboard under the sheet.
    homeField->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(holds(sheet, QApplication::focusWidget()));
    for (int i = 0; i < 8; ++i) {
        press(Qt::Key_Tab);
        EXPECT_TRUE(holds(sheet, QApplication::focusWidget())) << "after " << i + 1 << " Tab";
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(holds(sheet, QApplication::focusWidget())) << "after " << i + 1 << " Backtab";
    }
    clickOn(field);
    type(QStringLiteral("abc"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    EXPECT_TRUE(homeField->text().isEmpty());

    // Escape goes to the sheet, which closes; the page has the keyboard again where it had it.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), homeField);
    type(QStringLiteral("z"));
    EXPECT_EQ(homeField->text(), QStringLiteral("z"));
}

TEST_F(PresentationLayersTest, ARouteRemovedTakesTheSheetsOpenedOverItsPageWithIt) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "popped");
        root->pushNamed(QStringLiteral("/a"));
        QPointer<ModalSheet> sheet = openSheet(find(QStringLiteral("/a")));
        ASSERT_TRUE(sheet);
        QSignalSpy finished(sheet.data(), &QDialog::finished);
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        if (replace)
            root->pushReplacementNamed(QStringLiteral("/b"));
        else
            root->pop();
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(sheet);
        // What the window shows now has the mouse.
        auto* button = find<QPushButton>(root->currentPage()->objectName() + QStringLiteral("_button"));
        EXPECT_TRUE(onTop(button));
        if (replace)
            root->pop();
    }
}

} // namespace
} // namespace qv::test
