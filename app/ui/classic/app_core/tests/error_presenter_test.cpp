#include "ui/classic/app_core/error_presenter.h"

#include "alert_test_support.h"
#include "kit_window_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "run_task.h"
#include "wait_until.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

class ErrorPresenterTest : public test::KitWindowTest {
protected:
    QWidget* navigator = new QWidget(&window);
    ClassicErrorPresenter presenter{navigator};

    QDialog* alert(const char* name) const { return test::findAlert(window, name); }
    void press(const char* alertName, const char* buttonName) {
        ASSERT_TRUE(test::pressAlertButton(window, alertName, buttonName));
    }
    static QString textOf(QDialog* dialog, const char* label) {
        auto* found = dialog->findChild<QLabel*>(QString::fromLatin1(label));
        return found ? found->text() : QString();
    }
};

// The offer answers with the button the user pressed.
TEST_F(ErrorPresenterTest, ReportOfferAnswersWithTheChosenButton) {
    EXPECT_TRUE(presenter.hasNavigatorContext());
    const struct {
        const char* button;
        bool send;
    } cases[] = {{"error_report_send_button", true}, {"error_report_do_not_send_button", false}};
    for (const auto& c : cases) {
        QCoro::Task<bool> offer = presenter.offerErrorReport();
        ASSERT_TRUE(test::waitUntil([&] { return alert("error_report_alert") != nullptr; }));
        QDialog* dialog = alert("error_report_alert");
        EXPECT_EQ(textOf(dialog, "alert_title"), QStringLiteral("Error"));
        EXPECT_EQ(textOf(dialog, "alert_content"),
                  QStringLiteral("Oops, we got some error.\n\nPlease send the error report to our support "
                                 "team to make the application better."));
        EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("alert_divider")), nullptr);
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("error_report_send_button"))->text(),
                  QStringLiteral("Send"));
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("error_report_do_not_send_button"))->text(),
                  QStringLiteral("Don't send"));
        press("error_report_alert", c.button);
        EXPECT_EQ(test::runTask(std::move(offer)), c.send) << c.button;
        ASSERT_TRUE(test::waitUntil([&] { return alert("error_report_alert") == nullptr; }));
    }
}

TEST_F(ErrorPresenterTest, LedgerAlertShowsTheMessageOfItsKeyAndClosesOnItsButton) {
    QCoro::Task<> shown = presenter.showLedgerError(QStringLiteral("ledger_error_tx_rejected_by_user"));
    ASSERT_TRUE(test::waitUntil([&] { return alert("ledger_error_alert") != nullptr; }));
    EXPECT_EQ(textOf(alert("ledger_error_alert"), "alert_title"), QStringLiteral("Ledger Error"));
    EXPECT_EQ(textOf(alert("ledger_error_alert"), "alert_content"),
              QStringLiteral("Transaction rejected on device"));
    // Open while the language changes: its button follows; the message stays as the device's key gave it.
    QStringList left = l10n::englishLeftAfterALanguageChange(*alert("ledger_error_alert"));
    l10n::TextTable::setCurrent(S::base());
    left.removeIf([](const QString& shown) { return shown.startsWith(QStringLiteral("alert_content: ")); });
    EXPECT_EQ(left, QStringList());
    press("ledger_error_alert", "ledger_error_close_button");
    test::runTask(std::move(shown));

    EXPECT_EQ(ClassicErrorPresenter::ledgerMessage(QStringLiteral("ledger_connection_error")),
              QStringLiteral("Failed to connect to your Ledger. Please try again."));
    EXPECT_EQ(ClassicErrorPresenter::ledgerMessage(QStringLiteral("ledger_error_wrong_app")),
              QStringLiteral("Please make sure you opened the right app on your ledger"));
    EXPECT_EQ(ClassicErrorPresenter::ledgerMessage(QStringLiteral("ledger_error_device_locked")),
              QStringLiteral("The Ledger is locked"));
    // A key without a text of its own is shown as it is.
    EXPECT_EQ(ClassicErrorPresenter::ledgerMessage(QStringLiteral("ledger_error_unknown_status")),
              QStringLiteral("ledger_error_unknown_status"));
}

// The copy pop-up answers yes on "Copy"; copying puts the text on the clipboard and confirms it.
TEST_F(ErrorPresenterTest, CopyPopupAndCopyToClipboard) {
    const QString text = QStringLiteral("Node answered 502");
    QCoro::Task<bool> popup = presenter.showCopyPopup(text);
    ASSERT_TRUE(test::waitUntil([&] { return alert("error_copy_alert") != nullptr; }));
    EXPECT_EQ(textOf(alert("error_copy_alert"), "alert_content"), text);
    press("error_copy_alert", "error_copy_button");
    EXPECT_TRUE(test::runTask(std::move(popup)));
    ASSERT_TRUE(test::waitUntil([&] { return alert("error_copy_alert") == nullptr; }));

    QCoro::Task<bool> closed = presenter.showCopyPopup(text);
    press("error_copy_alert", "error_copy_close_button");
    EXPECT_FALSE(test::runTask(std::move(closed)));

    QGuiApplication::clipboard()->clear();
    presenter.copyToClipboard(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    auto* bar = window.findChild<QLabel*>(QStringLiteral("message_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Copied to Clipboard"));
}

// The alerts read their titles, texts and buttons from the table of the language they open in: none of
// them shows an English text of the table under another language.
TEST_F(ErrorPresenterTest, TheAlertsShowTheTextsOfTheCurrentLanguage) {
    ClassicCorruptedSeedsPresenter seeds{navigator};
    const struct {
        const char* alert;
        const char* closer;
        std::function<QCoro::Task<bool>()> open;
    } cases[] = {
        {"error_report_alert", "error_report_do_not_send_button",
         [&] { return presenter.offerErrorReport(); }},
        {"error_copy_alert", "error_copy_close_button",
         [&] { return presenter.showCopyPopup(QStringLiteral("Node answered 502")); }},
        {"corrupted_seeds_alert", "corrupted_seeds_cancel_button_key",
         [&] { return seeds.showCorruptedSeedsNotice(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        for (const bool pseudo : {false, true}) {
            l10n::TextTable::setCurrent(pseudo ? l10n::pseudoTable() : S::base());
            QCoro::Task<bool> shown = c.open();
            ASSERT_TRUE(test::waitUntil([&] { return alert(c.alert) != nullptr; }));
            const QStringList english = l10n::englishTextsShownIn(*alert(c.alert));
            EXPECT_EQ(english.isEmpty(), pseudo) << english.join(u'|').toStdString();
            // Opened in English, the alert follows a change to another language while it is open.
            if (!pseudo) {
                EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*alert(c.alert)), QStringList());
                l10n::TextTable::setCurrent(S::base());
            }
            press(c.alert, c.closer);
            EXPECT_FALSE(test::runTask(std::move(shown)));
            ASSERT_TRUE(test::waitUntil([&] { return alert(c.alert) == nullptr; }));
        }
    }
    l10n::TextTable::setCurrent(S::base());
}

// Without a shown window no pop-up appears and nothing waits; a pop-up whose window goes away ends.
TEST_F(ErrorPresenterTest, NoWindowMeansNoPopupAndAVanishedOneEnds) {
    window.hide();
    EXPECT_FALSE(presenter.hasNavigatorContext());
    EXPECT_FALSE(test::runTask(presenter.offerErrorReport()));
    EXPECT_EQ(alert("error_report_alert"), nullptr);

    auto other = std::make_unique<QWidget>();
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    ClassicErrorPresenter onOther{other.get()};
    QCoro::Task<bool> offer = onOther.offerErrorReport();
    ASSERT_TRUE(test::waitUntil(
        [&] { return other->findChild<QDialog*>(QStringLiteral("error_report_alert")) != nullptr; }));
    other.reset();
    EXPECT_FALSE(test::runTask(std::move(offer)));
    EXPECT_FALSE(onOther.hasNavigatorContext());
}

// The notice leads to the seeds; "Copy" puts them on the clipboard marked as a secret and leaves the
// dialog open, "OK" closes it.
TEST_F(ErrorPresenterTest, CorruptedSeedsAreCopiedAsSensitiveData) {
    ClassicCorruptedSeedsPresenter seeds{navigator};
    QCoro::Task<bool> notice = seeds.showCorruptedSeedsNotice();
    ASSERT_TRUE(test::waitUntil([&] { return alert("corrupted_seeds_alert") != nullptr; }));
    EXPECT_EQ(textOf(alert("corrupted_seeds_alert"), "alert_title"), QStringLiteral("Corrupted seeds"));
    press("corrupted_seeds_alert", "corrupted_seeds_show_seed_button_key");
    EXPECT_TRUE(test::runTask(std::move(notice)));

    const QString text =
        QStringLiteral("opening error\nCorrupted wallets seeds (if retrievable, empty otherwise):");
    QGuiApplication::clipboard()->clear();
    QCoro::Task<> shown = seeds.showSeeds(text);
    ASSERT_TRUE(test::waitUntil([&] { return alert("corrupted_seeds_text_alert") != nullptr; }));
    EXPECT_EQ(textOf(alert("corrupted_seeds_text_alert"), "alert_content"), text);
    press("corrupted_seeds_text_alert", "corrupted_seeds_copy_button_key");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    ASSERT_NE(QGuiApplication::clipboard()->mimeData(), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
              QByteArrayLiteral("secret"));
    EXPECT_NE(alert("corrupted_seeds_text_alert"), nullptr) << "copying leaves the dialog open";
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*alert("corrupted_seeds_text_alert")), QStringList());
    l10n::TextTable::setCurrent(S::base());
    press("corrupted_seeds_text_alert", "corrupted_seeds_ok_button_key");
    test::runTask(std::move(shown));
    ASSERT_TRUE(test::waitUntil([&] { return alert("corrupted_seeds_text_alert") == nullptr; }));
    QGuiApplication::clipboard()->clear();
}

} // namespace
} // namespace qv
