// The dialog in which a WalletConnect link is pasted, worked with mouse and keyboard as a person does,
// the paste flow's error alerts, and the connections page's header card.

#include "wc_sheets_test_support.h"

#include "alert_language_test_support.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/new/wallet_connect/enter_wallet_connect_uri_widget.h"
#include "ui/new/wallet_connect/wc_hero_card.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace qv::test {
namespace {

class WCScreensTest : public WCSheetsTest {
protected:
    struct Outcome {
        bool done = false;
        std::optional<QString> text;
    };

    // Opens the dialog over the window, as the connections page does, and finds it shown.
    std::shared_ptr<Outcome> open() {
        auto out = std::make_shared<Outcome>();
        [](QPointer<QWidget> context, std::shared_ptr<Outcome> into) -> QCoro::Task<void> {
            auto asked = newui::enterWalletConnectURI(context);
            into->text = co_await asked;
            into->done = true;
        }(&window, out);
        dialog = shown<newui::EnterWalletConnectURIWrapperWidget>(QStringLiteral("wc_enter_uri_dialog"));
        return out;
    }
    QLineEdit* edit() const { return dialog->controller()->lineEdit(); }
    QAbstractButton* confirm() const {
        return dialog->findChild<QAbstractButton*>(
            QString::fromLatin1(newui::EnterWalletConnectURIWrapperWidget::kConfirmButtonName));
    }
    static QString label(QWidget* in, const QString& name) {
        auto* l = in->findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }

    QPointer<newui::EnterWalletConnectURIWrapperWidget> dialog;
};

TEST_F(WCScreensTest, TheDialogShowsItsTitleHelpHintAndButton) {
    const auto out = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(label(dialog, QStringLiteral("alert_title")), QStringLiteral("Enter WalletConnect URI"));
    EXPECT_EQ(label(dialog, QStringLiteral("wc_enter_uri_text")),
              QStringLiteral("Copy the WalletConnect link from dApp and paste here"));
    EXPECT_EQ(edit()->placeholderText(), QStringLiteral("Enter WalletConnect URI"));
    ASSERT_NE(confirm(), nullptr);
    EXPECT_EQ(confirm()->text(), QStringLiteral("Confirm"));
    EXPECT_EQ(dialog->content()->pasteButton()->accessibleName(), QStringLiteral("Paste"));
    // Visible inside the window, with the field ready for typing.
    EXPECT_TRUE(dialog->card()->isVisible());
    EXPECT_TRUE(
        window.rect().contains(QRect(dialog->card()->mapTo(&window, QPoint()), dialog->card()->size())));
    EXPECT_TRUE(edit()->hasFocus());
    EXPECT_FALSE(out->done);
}

TEST_F(WCScreensTest, ConfirmClosesWithTheTextAndATapOutsideWithNone) {
    enum class Close { confirmClick, confirmByKeyboard, tapOutside, tapOnCard };
    struct Case {
        const char* what;
        QString typed;
        Close close;
        bool closes;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"typed and confirmed", QStringLiteral(" wc:abc@2?symKey=k "), Close::confirmClick, true,
         QStringLiteral(" wc:abc@2?symKey=k ")},
        {"confirmed empty", QString(), Close::confirmClick, true, QString()},
        {"confirmed from the keyboard", QStringLiteral("wc:abc@2"), Close::confirmByKeyboard, true,
         QStringLiteral("wc:abc@2")},
        {"a tap outside", QStringLiteral("wc:abc@2"), Close::tapOutside, true, std::nullopt},
        {"a tap on the card keeps it open", QStringLiteral("wc:abc@2"), Close::tapOnCard, false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = open();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(edit(), c.typed);
        EXPECT_EQ(dialog->controller()->text(), c.typed);
        switch (c.close) {
        case Close::confirmClick:
            QTest::mouseClick(confirm(), Qt::LeftButton);
            break;
        case Close::confirmByKeyboard:
            // Tab past the paste icon to the button, then Space.
            QTest::keyClick(edit(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), confirm());
            QTest::keyClick(confirm(), Qt::Key_Space);
            break;
        case Close::tapOutside:
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
            break;
        case Close::tapOnCard:
            QTest::mouseClick(dialog, Qt::LeftButton, {},
                              dialog->card()->geometry().topLeft() + QPoint(6, 6));
            break;
        }
        if (!c.closes) {
            ASSERT_TRUE(drainPostedEvents());
            EXPECT_FALSE(out->done);
            EXPECT_TRUE(dialog->isVisible());
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        }
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        if (c.closes) {
            EXPECT_EQ(out->text, c.expected);
        }
        // The field goes with the dialog.
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    }
}

TEST_F(WCScreensTest, ThePasteIconTakesTheClipboardUnlessItIsEmpty) {
    struct Case {
        const char* what;
        QString clipboard;
        QString expected;
    };
    const Case cases[] = {
        {"a link replaces the typed text", QStringLiteral("wc:7f6e504b@2?relay-protocol=irn&symKey=587d5484"),
         QStringLiteral("wc:7f6e504b@2?relay-protocol=irn&symKey=587d5484")},
        {"an empty clipboard leaves the field", QString(), QStringLiteral("typed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = open();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(edit(), QStringLiteral("typed"));
        QGuiApplication::clipboard()->setText(c.clipboard);
        QTest::mouseClick(dialog->content()->pasteButton(), Qt::LeftButton);
        EXPECT_EQ(dialog->controller()->text(), c.expected);
        EXPECT_EQ(edit()->text(), c.expected);
        QTest::mouseClick(confirm(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        EXPECT_EQ(out->text, c.expected);
    }
}

TEST_F(WCScreensTest, NothingOpensOverAContextThatIsGone) {
    auto* gone = new QWidget(&window);
    QPointer<QWidget> context(gone);
    delete gone;
    auto out = std::make_shared<Outcome>();
    [](QPointer<QWidget> ctx, std::shared_ptr<Outcome> into) -> QCoro::Task<void> {
        auto asked = newui::enterWalletConnectURI(ctx);
        into->text = co_await asked;
        into->done = true;
    }(context, out);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->text, std::nullopt);
    EXPECT_EQ(shown(QStringLiteral("wc_enter_uri_dialog")), nullptr);
}

TEST_F(WCScreensTest, ThePasteFlowAlertsOnNoTextAndOnTextThatIsNoLink) {
    struct Case {
        const char* what;
        std::optional<QString> typed; // none: a tap outside the dialog
        QString alert;                // empty: no alert
        QString uri;                  // empty: none to pair with
    };
    const Case cases[] = {
        {"a tap outside", std::nullopt, QStringLiteral("URI is null"), {}},
        {"an empty field", QString(), QStringLiteral("Invalid input"), {}},
        {"a word without a scheme", QStringLiteral("hello"), QStringLiteral("Invalid input"), {}},
        {"a link with blanks and an @",
         QStringLiteral("  @wc:abc@2?symKey=k "),
         {},
         QStringLiteral("wc:abc@2?symKey=k")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Paired {
            bool done = false;
            std::optional<QUrl> uri;
        };
        auto out = std::make_shared<Paired>();
        [](QPointer<QWidget> context, std::shared_ptr<Paired> into) -> QCoro::Task<void> {
            auto asked = newui::askPairingUri(context);
            into->uri = co_await asked;
            into->done = true;
        }(&window, out);
        dialog = shown<newui::EnterWalletConnectURIWrapperWidget>(QStringLiteral("wc_enter_uri_dialog"));
        ASSERT_NE(dialog, nullptr);
        if (c.typed) {
            QTest::keyClicks(edit(), *c.typed);
            QTest::mouseClick(confirm(), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        }
        ASSERT_TRUE(waitUntil([&] { return out->done && dialog.isNull(); }));
        EXPECT_EQ(out->uri ? out->uri->toString() : QString(), c.uri);
        QPointer<QDialog> alert = shown<QDialog>(QStringLiteral("wc_invalid_uri_alert"));
        if (c.alert.isEmpty()) {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(label(alert, QStringLiteral("alert_title")), QStringLiteral("Error"));
        EXPECT_EQ(label(alert, QStringLiteral("alert_content")), c.alert);
        // A tap outside leaves it; OK closes it.
        QTest::mouseClick(alert, Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(drainPostedEvents());
        ASSERT_FALSE(alert.isNull());
        EXPECT_TRUE(alert->isVisible());
        auto* ok = alert->findChild<QAbstractButton*>(QStringLiteral("wc_invalid_uri_ok_button"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return alert.isNull(); }));
    }
}

// The paste flow's dialog and its error alerts take a language change while they are open.
TEST_F(WCScreensTest, ThePasteFlowsAlertsFollowALanguageChangeWhileOpen) {
    const struct {
        const char* what;
        std::optional<QString> typed; // none: a tap outside the dialog
    } cases[] = {{"a tap outside", std::nullopt}, {"a word without a scheme", QStringLiteral("hello")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto done = std::make_shared<bool>(false);
        [](QPointer<QWidget> context, std::shared_ptr<bool> into) -> QCoro::Task<void> {
            auto asked = newui::askPairingUri(context);
            co_await asked;
            *into = true;
        }(&window, done);
        dialog = shown<newui::EnterWalletConnectURIWrapperWidget>(QStringLiteral("wc_enter_uri_dialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(alertFollowsALanguageChange(window, "wc_enter_uri_dialog"));
        // The paste icon has no text: its name is read.
        l10n::englishLeftAfterALanguageChange(*dialog);
        EXPECT_EQ(dialog->content()->pasteButton()->accessibleName(), S::current().paste());
        l10n::TextTable::setCurrent(S::base());
        if (c.typed) {
            QTest::keyClicks(edit(), *c.typed);
            QTest::mouseClick(confirm(), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        }
        ASSERT_TRUE(waitUntil([&] { return *done && dialog.isNull(); }));
        EXPECT_TRUE(alertFollowsALanguageChange(window, "wc_invalid_uri_alert"));
        EXPECT_TRUE(pressAlertButton(window, "wc_invalid_uri_alert", "wc_invalid_uri_ok_button"));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("wc_invalid_uri_alert")) == nullptr; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WCScreensTest, TheHeroCardShowsTheIconNameAndSubtitle) {
    newui::WCHeroCard card(&window);
    card.setFixedWidth(360);
    card.show();
    ASSERT_TRUE(drainPostedEvents());
    EXPECT_EQ(label(&card, QStringLiteral("wc_hero_title")), QStringLiteral("WalletConnect"));
    EXPECT_EQ(label(&card, QStringLiteral("wc_hero_subtitle")),
              QStringLiteral("Connect your wallet with WalletConnect or manage existing apps."));
    auto* icon = card.findChild<QWidget*>(QStringLiteral("wc_hero_icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(newui::WCHeroCard::kIconSize, newui::WCHeroCard::kIconSize));
    // Centred: the icon's middle is the card's.
    EXPECT_EQ(icon->geometry().center().x(), card.rect().center().x());
}

} // namespace
} // namespace qv::test
