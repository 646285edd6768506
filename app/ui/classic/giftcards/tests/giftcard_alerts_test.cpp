#include "ui/classic/giftcards/qova_pay_alert_modal.h"
#include "ui/classic/giftcards/three_checkbox_alert.h"
#include "ui/classic/giftcards/three_checkbox_alert_content.h"
#include "ui/classic/kit/checkboxes.h"

#include "kit_themed_test.h"
#include "run_task.h"
#include "wait_until.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace qv {
namespace {

const QUrl kTermsUrl(QStringLiteral("https://shop.test/terms"));

class GiftCardAlertsTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    UrlOpener recordingOpener() {
        return [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
    }

    // An alert that records what its buttons hand on.
    std::unique_ptr<ThreeCheckboxAlert> makeAlert() {
        auto alert = std::make_unique<ThreeCheckboxAlert>(
            &window, QStringLiteral("Confirm Purchase"), QStringLiteral("Cancel"), QStringLiteral("Confirm"),
            [this] { ++leftPresses; },
            [this](bool a, bool b, bool c) {
                confirmed.push_back({a, b, c});
            },
            kTermsUrl, recordingOpener());
        alert->show();
        QApplication::processEvents();
        return alert;
    }

    static kit::StandardCheckbox* box(const QWidget& alert, int index) {
        return alert.findChild<kit::StandardCheckbox*>(
            QString::fromLatin1(ThreeCheckboxAlertContent::kCheckboxNames[index]));
    }
    static QPushButton* button(const QWidget& alert, const char* name) {
        return alert.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static bool warningShown(const QWidget& alert) {
        return alert.findChild<QLabel*>(QString::fromLatin1(ThreeCheckboxAlertContent::kWarningName))
            ->isVisible();
    }
    static void tap(QWidget* target, QPoint at = {}) {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at.isNull() ? target->rect().center() : at);
        QApplication::processEvents();
    }
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }
    static QString focusedName() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    QDialog* findOpen(const char* name) const {
        auto* dialog = window.findChild<QDialog*>(QString::fromLatin1(name));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    QWidget window;
    std::vector<QUrl> opened;
    int leftPresses = 0;
    std::vector<std::array<bool, 3>> confirmed;
};

TEST_F(GiftCardAlertsTest, ConfirmationsShowTheirTextsAndStartUnticked) {
    const auto alert = makeAlert();
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alert_title"))->text(),
              QStringLiteral("Confirm Purchase"));
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alert_header_title")), nullptr);
    EXPECT_EQ(alert->findChild<QWidget*>(QStringLiteral("alert_header_image")), nullptr);
    EXPECT_NE(alert->findChild<QWidget*>(QStringLiteral("alert_divider")), nullptr);
    const QString captions[3] = {
        QStringLiteral("I confirm I am not using a Proxy or VPN"),
        QStringLiteral("I understand redemption attempts from a restricted country will void any refund"),
        QStringLiteral("I agree to the terms and conditions presented here:")};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(box(*alert, i), nullptr) << i;
        EXPECT_EQ(box(*alert, i)->text(), captions[i]);
        EXPECT_FALSE(box(*alert, i)->value()) << i;
    }
    EXPECT_EQ(button(*alert, ThreeCheckboxAlertContent::kTermsLinkName)->text(),
              QStringLiteral("Terms and Conditions"));
    EXPECT_EQ(alert->findChild<QLabel*>(QString::fromLatin1(ThreeCheckboxAlertContent::kWarningName))->text(),
              QStringLiteral("Please confirm all checkboxes"));
    EXPECT_TRUE(warningShown(*alert));
    // Cancel on the left in the secondary style, confirm on the right in the primary style.
    QPushButton* left = button(*alert, ThreeCheckboxAlert::kLeftButtonName);
    QPushButton* right = button(*alert, ThreeCheckboxAlert::kRightButtonName);
    EXPECT_EQ(left->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(right->text(), QStringLiteral("Confirm"));
    EXPECT_LT(left->geometry().x(), right->geometry().x());
    EXPECT_EQ(left->property("backgroundRole").toString(), QStringLiteral("surfaceContainer"));
    EXPECT_EQ(right->property("backgroundRole").toString(), QStringLiteral("primary"));
    // Every caption is laid out whole inside the card: nothing to scroll, no box cut off.
    auto* scroll = alert->card()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    for (int i = 0; i < 3; ++i) {
        const QRect inCard(box(*alert, i)->mapTo(alert->card(), QPoint(0, 0)), box(*alert, i)->size());
        EXPECT_TRUE(alert->card()->rect().contains(inCard)) << i;
        // Each caption has the height its wrapped lines need.
        auto* caption = box(*alert, i)->findChild<QLabel*>(QStringLiteral("checkbox_caption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << i;
    }
}

// Each box's state reaches the confirm action as it is; the alert never refuses, the warning tells.
TEST_F(GiftCardAlertsTest, ConfirmHandsOnEachBoxAsTicked) {
    const std::vector<std::vector<int>> cases = {{}, {0}, {0, 2}, {1, 2}, {0, 1, 2}, {0, 1, 2, 1}};
    for (const auto& ticks : cases) {
        confirmed.clear();
        const auto alert = makeAlert();
        std::array<bool, 3> expected{};
        for (int index : ticks) {
            tap(box(*alert, index));
            expected[index] = !expected[index];
            EXPECT_EQ(box(*alert, index)->value(), expected[index]);
        }
        const bool all = expected[0] && expected[1] && expected[2];
        EXPECT_EQ(warningShown(*alert), !all) << ticks.size();
        EXPECT_EQ(alert->content()->showConfirmWarning(), !all);
        button(*alert, ThreeCheckboxAlert::kRightButtonName)->click();
        ASSERT_EQ(confirmed.size(), 1u);
        EXPECT_EQ(confirmed.front(), expected) << ticks.size();
        EXPECT_EQ((std::array{alert->checkbox1(), alert->checkbox2(), alert->checkbox3()}), expected);
        EXPECT_EQ(leftPresses, 0);
        // The action decides about closing; the press alone leaves it open.
        EXPECT_TRUE(alert->isVisible());
    }
}

TEST_F(GiftCardAlertsTest, WarningHidesOnlyWhileAllThreeAreTicked) {
    const auto alert = makeAlert();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(warningShown(*alert)) << i;
        tap(box(*alert, i));
    }
    EXPECT_FALSE(warningShown(*alert));
    const int cardHeight = alert->card()->height();
    for (int i = 0; i < 3; ++i) {
        tap(box(*alert, i));
        EXPECT_TRUE(warningShown(*alert)) << i;
        tap(box(*alert, i));
        EXPECT_FALSE(warningShown(*alert)) << i;
    }
    // The warning's line stays reserved: the buttons do not move as it comes and goes.
    EXPECT_EQ(alert->card()->height(), cardHeight);
    button(*alert, ThreeCheckboxAlert::kLeftButtonName)->click();
    EXPECT_EQ(leftPresses, 1);
    EXPECT_TRUE(confirmed.empty());
}

TEST_F(GiftCardAlertsTest, TermsLinkOpensTheTermsPageOnlyThroughAWebOpener) {
    const auto alert = makeAlert();
    tap(button(*alert, ThreeCheckboxAlertContent::kTermsLinkName));
    EXPECT_EQ(opened, std::vector<QUrl>{kTermsUrl});
    // The link does not tick the third box.
    EXPECT_FALSE(alert->checkbox3());

    // Without an opener, or for an address that is no web page, nothing is opened.
    for (const QUrl& url :
         {kTermsUrl, QUrl(QStringLiteral("file:///etc/passwd")), QUrl(QStringLiteral("shop:terms"))}) {
        opened.clear();
        const bool withOpener = url != kTermsUrl;
        ThreeCheckboxAlertContent content(false, false, false, {}, {}, {}, url,
                                          withOpener ? recordingOpener() : UrlOpener{});
        button(content, ThreeCheckboxAlertContent::kTermsLinkName)->click();
        EXPECT_TRUE(opened.empty()) << url.toString().toStdString();
    }
}

TEST_F(GiftCardAlertsTest, AskingAnswersWithTheBoxesOnConfirmAndNothingOtherwise) {
    enum class End { confirm, cancel, tapOutside };
    const struct {
        std::vector<int> ticks;
        End end;
        std::optional<PurchaseConfirmations> answer;
    } cases[] = {
        {{0, 1, 2}, End::confirm, PurchaseConfirmations{true, true, true}},
        {{0, 2}, End::confirm, PurchaseConfirmations{true, false, true}},
        {{}, End::confirm, PurchaseConfirmations{false, false, false}},
        {{0, 1, 2}, End::cancel, std::nullopt},
        {{0, 1, 2}, End::tapOutside, std::nullopt},
    };
    for (const auto& c : cases) {
        QCoro::Task<std::optional<PurchaseConfirmations>> asked =
            askPurchaseConfirmations(&window, QStringLiteral("Confirm Purchase"), QStringLiteral("Cancel"),
                                     QStringLiteral("Confirm"), kTermsUrl, recordingOpener());
        ASSERT_TRUE(test::waitUntil([&] { return findOpen("three_checkbox_alert") != nullptr; }));
        auto* alert = static_cast<ThreeCheckboxAlert*>(findOpen("three_checkbox_alert"));
        for (int index : c.ticks)
            tap(box(*alert, index));
        switch (c.end) {
        case End::confirm:
            button(*alert, ThreeCheckboxAlert::kRightButtonName)->click();
            break;
        case End::cancel:
            button(*alert, ThreeCheckboxAlert::kLeftButtonName)->click();
            break;
        case End::tapOutside:
            tap(alert, QPoint(3, 3));
            break;
        }
        const std::optional<PurchaseConfirmations> answer = test::runTask(std::move(asked));
        EXPECT_EQ(answer, c.answer) << c.ticks.size() << int(c.end);
        if (answer) {
            EXPECT_EQ(answer->allConfirmed(), c.ticks.size() == 3);
        }
        ASSERT_TRUE(test::waitUntil([&] { return window.findChild<QDialog*>() == nullptr; }));
    }
    // Over a context that is not shown nothing is asked.
    QWidget hidden;
    EXPECT_EQ(test::runTask(askPurchaseConfirmations(&hidden, QStringLiteral("T"), QStringLiteral("L"),
                                                     QStringLiteral("R"), kTermsUrl, recordingOpener())),
              std::nullopt);
}

// Tab goes box by box, then the link and the two buttons, and stays in the alert; Space ticks, Space and
// Enter press.
TEST_F(GiftCardAlertsTest, KeyboardReachesEveryBoxAndButton) {
    QCoro::Task<std::optional<PurchaseConfirmations>> asked =
        askPurchaseConfirmations(&window, QStringLiteral("Confirm Purchase"), QStringLiteral("Cancel"),
                                 QStringLiteral("Confirm"), kTermsUrl, recordingOpener());
    ASSERT_TRUE(test::waitUntil([&] { return findOpen("three_checkbox_alert") != nullptr; }));
    const QStringList expected = {QString::fromLatin1(ThreeCheckboxAlertContent::kCheckboxNames[0]),
                                  QString::fromLatin1(ThreeCheckboxAlertContent::kCheckboxNames[1]),
                                  QString::fromLatin1(ThreeCheckboxAlertContent::kCheckboxNames[2]),
                                  QString::fromLatin1(ThreeCheckboxAlertContent::kTermsLinkName),
                                  QString::fromLatin1(ThreeCheckboxAlert::kLeftButtonName),
                                  QString::fromLatin1(ThreeCheckboxAlert::kRightButtonName)};
    auto* alert = static_cast<ThreeCheckboxAlert*>(findOpen("three_checkbox_alert"));
    if (!QApplication::focusWidget() || !alert->isAncestorOf(QApplication::focusWidget()))
        box(*alert, 0)->setFocus(Qt::TabFocusReason);
    // Wherever the layer put the focus first, one full round of Tab meets every stop once, in order.
    const int start = static_cast<int>(expected.indexOf(focusedName()));
    ASSERT_GE(start, 0) << focusedName().toStdString();
    for (int step = 1; step <= expected.size(); ++step) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focusedName(), expected[(start + step) % expected.size()]) << step;
    }
    while (focusedName() != expected[0])
        key(Qt::Key_Tab);
    key(Qt::Key_Space);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Space);
    EXPECT_TRUE(alert->checkbox1());
    EXPECT_FALSE(alert->checkbox2());
    EXPECT_TRUE(alert->checkbox3());
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QString::fromLatin1(ThreeCheckboxAlertContent::kTermsLinkName));
    key(Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<QUrl>{kTermsUrl});
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Space);
    EXPECT_TRUE(alert->checkbox2());
    while (focusedName() != QString::fromLatin1(ThreeCheckboxAlert::kRightButtonName))
        key(Qt::Key_Tab);
    key(Qt::Key_Return);
    EXPECT_EQ(test::runTask(std::move(asked)), (PurchaseConfirmations{true, true, true}));

    // Space on the cancel button leaves without an answer.
    QCoro::Task<std::optional<PurchaseConfirmations>> cancelled =
        askPurchaseConfirmations(&window, QStringLiteral("Confirm Purchase"), QStringLiteral("Cancel"),
                                 QStringLiteral("Confirm"), kTermsUrl, recordingOpener());
    ASSERT_TRUE(test::waitUntil([&] { return findOpen("three_checkbox_alert") != nullptr; }));
    button(*findOpen("three_checkbox_alert"), ThreeCheckboxAlert::kLeftButtonName)
        ->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_EQ(test::runTask(std::move(cancelled)), std::nullopt);
}

class GiftCardModalTest : public GiftCardAlertsTest {
protected:
    static QLabel* bodyText(const QString& text) {
        auto* label = new QLabel(text);
        label->setProperty("textStyle", QStringLiteral("bodyMedium"));
        label->setWordWrap(true);
        return label;
    }
};

TEST_F(GiftCardModalTest, ButtonAndTapOutsideCloseAsAsked) {
    for (bool dismissOnTapOutside : {true, false}) {
        for (bool showCloseButton : {false, true}) {
            QPointer<QovaPayAlertModal> modal =
                new QovaPayAlertModal(&window, QStringLiteral("Title"), bodyText(QStringLiteral("Body")),
                                      QStringLiteral("Got it"), showCloseButton, dismissOnTapOutside);
            modal->setAttribute(Qt::WA_DeleteOnClose);
            int result = -1;
            QObject::connect(modal, &QDialog::finished, [&result](int r) { result = r; });
            modal->open();
            QApplication::processEvents();
            auto* close = modal->findChild<QPushButton*>(QStringLiteral("alert_close_button"));
            EXPECT_EQ(close != nullptr, showCloseButton);
            // A tap inside the box never closes it; one outside only when asked to.
            tap(modal, modal->box()->geometry().center());
            EXPECT_TRUE(modal->isVisible());
            tap(modal, QPoint(3, 3));
            EXPECT_EQ(result, dismissOnTapOutside ? int(QDialog::Rejected) : -1);
            if (dismissOnTapOutside)
                continue;
            if (showCloseButton) {
                EXPECT_TRUE(modal->box()->rect().contains(close->geometry()));
                tap(close);
                EXPECT_EQ(result, int(QDialog::Rejected));
                continue;
            }
            auto* action =
                modal->findChild<QPushButton*>(QString::fromLatin1(QovaPayAlertModal::kActionButtonName));
            EXPECT_EQ(action->text(), QStringLiteral("Got it"));
            tap(action);
            EXPECT_EQ(result, int(QDialog::Accepted));
        }
    }
    ASSERT_TRUE(test::waitUntil([&] { return window.findChild<QDialog*>() == nullptr; }));
}

TEST_F(GiftCardModalTest, BoxIsAsSmallAsItsContentWithinItsBounds) {
    // A short body: no title line when the title is empty, the body right at the top.
    QovaPayAlertModal untitled(&window, QString(), bodyText(QStringLiteral("One line")),
                               QStringLiteral("OK"));
    untitled.show();
    QApplication::processEvents();
    EXPECT_EQ(untitled.findChild<QLabel*>(QString::fromLatin1(QovaPayAlertModal::kTitleName)), nullptr);
    auto* content = untitled.findChild<QWidget*>(QString::fromLatin1(QovaPayAlertModal::kContentName));
    EXPECT_EQ(content->y(), 24);
    const QRect box = untitled.box()->geometry();
    EXPECT_EQ(box.width(), 400 - 32);
    EXPECT_EQ(box.center().x(), window.rect().center().x());
    EXPECT_LT(box.height(), 200);

    // A long body: at most 80 % of the window high, scrolling inside, button still whole.
    QovaPayAlertModal titled(&window, QStringLiteral("Terms and Conditions"),
                             bodyText(QStringLiteral("A long line of terms. ").repeated(200)),
                             QStringLiteral("Agree"), true);
    titled.show();
    QApplication::processEvents();
    EXPECT_LE(titled.box()->height(), window.height() * 8 / 10);
    EXPECT_GE(titled.box()->height(), window.height() * 8 / 10 - 1);
    auto* scroll = titled.findChild<QScrollArea*>(QString::fromLatin1(QovaPayAlertModal::kContentName));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    auto* title = titled.findChild<QLabel*>(QString::fromLatin1(QovaPayAlertModal::kTitleName));
    EXPECT_EQ(title->y(), 24);
    EXPECT_EQ(scroll->y(), title->geometry().bottom() + 1 + 12);
    auto* action = titled.findChild<QPushButton*>(QString::fromLatin1(QovaPayAlertModal::kActionButtonName));
    auto* close = titled.findChild<QPushButton*>(QStringLiteral("alert_close_button"));
    EXPECT_EQ(action->y(), scroll->geometry().bottom() + 1 + 24);
    EXPECT_EQ(close->y(), action->geometry().bottom() + 1 + 16);
    EXPECT_EQ(close->geometry().bottom() + 1 + 24, titled.box()->height());
}

TEST_F(GiftCardModalTest, TermsAndUsageModalsShowTheirTextsAndOpenTheirLinks) {
    const QString terms = QStringLiteral("Read <b>all</b> of https://shop.test/rules before use.");
    QPointer<QDialog> termsModal = showTermsAndCondition(&window, terms, recordingOpener());
    ASSERT_NE(termsModal, nullptr);
    EXPECT_TRUE(termsModal->isVisible());
    EXPECT_EQ(termsModal->findChild<QLabel*>(QString::fromLatin1(QovaPayAlertModal::kTitleName))->text(),
              QStringLiteral("Terms and Conditions"));
    auto* termsText = termsModal->findChild<QLabel*>(QStringLiteral("qova_pay_links_text"));
    ASSERT_NE(termsText, nullptr);
    EXPECT_EQ(termsText->alignment(), Qt::AlignLeft | Qt::AlignBottom);
    // The service's text is shown as text: its markup is not obeyed.
    EXPECT_TRUE(termsText->text().contains(QStringLiteral("&lt;b&gt;all&lt;/b&gt;")));
    EXPECT_TRUE(termsText->text().contains(QStringLiteral("font-style: italic")));
    EXPECT_EQ(termsModal->findChildren<QPushButton*>(QStringLiteral("alert_close_button")).size(), 0);
    // From the button, Tab comes round to the text and then to its link, which Return opens through the
    // opener.
    auto* agree =
        termsModal->findChild<QPushButton*>(QString::fromLatin1(QovaPayAlertModal::kActionButtonName));
    EXPECT_EQ(agree->text(), QStringLiteral("Agree"));
    agree->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), termsText);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), termsText);
    key(Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://shop.test/rules"))});
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), agree);
    key(Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return termsModal.isNull(); }));

    opened.clear();
    QPointer<QDialog> usage =
        showHowToUseCard(&window, QStringLiteral("Grocery Card"),
                         QStringLiteral("Redeem at https://shop.test/redeem."), recordingOpener());
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->findChild<QLabel*>(QString::fromLatin1(QovaPayAlertModal::kTitleName))->text(),
              QStringLiteral("How to use this card"));
    EXPECT_EQ(usage->findChild<QLabel*>(QStringLiteral("qova_pay_how_to_use_card_name"))->text(),
              QStringLiteral("Grocery Card"));
    auto* usageText = usage->findChild<QLabel*>(QStringLiteral("qova_pay_links_text"));
    emit usageText->linkActivated(QStringLiteral("https://shop.test/redeem."));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(
        usage->findChild<QPushButton*>(QString::fromLatin1(QovaPayAlertModal::kActionButtonName))->text(),
        QStringLiteral("Got it"));
    // A tap outside closes it.
    tap(usage, QPoint(3, 3));
    ASSERT_TRUE(test::waitUntil([&] { return usage.isNull(); }));

    // Nothing is opened over a context that is not shown.
    QWidget hidden;
    EXPECT_EQ(showTermsAndCondition(&hidden, terms, recordingOpener()), nullptr);
    EXPECT_EQ(showHowToUseCard(&hidden, QStringLiteral("Card"), terms, recordingOpener()), nullptr);
}

// Not a check: saves each alert (the boxes unticked and ticked, the terms and the usage notes) in the light
// and dark themes, in a phone-sized and a desktop-sized window, when QV_ROAD_SHOTS names a folder.
TEST_F(GiftCardModalTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString terms =
        QStringLiteral("This card can be redeemed online only. It cannot be exchanged for cash, reloaded or "
                       "replaced when lost or stolen. Full terms: https://shop.test/terms/grocery-card\n\n")
            .repeated(6);
    const QString usage =
        QStringLiteral("1. Sign in to your account at https://shop.test/redeem\n2. Enter the "
                       "card number and PIN shown in your order.\n3. The balance is added at once.");
    // A page under the alerts, as the buy page is, so that the veil over it shows.
    auto* page = new QLabel(
        QStringLiteral("Grocery Card\n\nValue  25.00 USD\nQuantity  1\nTotal  25.00 USD\n\n").repeated(4),
        &window);
    page->setProperty("textStyle", QStringLiteral("titleLarge"));
    page->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    page->setContentsMargins(24, 24, 24, 24);
    page->show();
    const auto save = [&](const QString& name) {
        page->setGeometry(window.rect());
        page->lower();
        QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/%1.png").arg(name))) << name.toStdString();
    };
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const QSize size : {QSize(420, 800), QSize(1024, 720)}) {
            window.resize(size);
            QApplication::processEvents();
            const QString suffix = QStringLiteral("%1_%2").arg(QLatin1String(themeName)).arg(size.width());
            {
                const auto alert = makeAlert();
                save(QStringLiteral("giftcard_confirmations_unticked_") + suffix);
                tap(box(*alert, 0));
                tap(box(*alert, 2));
                save(QStringLiteral("giftcard_confirmations_partly_") + suffix);
                tap(box(*alert, 1));
                box(*alert, 1)->setFocus(Qt::TabFocusReason);
                save(QStringLiteral("giftcard_confirmations_ticked_") + suffix);
            }
            QPointer<QDialog> termsModal = showTermsAndCondition(&window, terms, recordingOpener());
            save(QStringLiteral("giftcard_terms_") + suffix);
            termsModal->close();
            QPointer<QDialog> usageModal =
                showHowToUseCard(&window, QStringLiteral("Grocery Card"), usage, recordingOpener());
            save(QStringLiteral("giftcard_how_to_use_") + suffix);
            usageModal->close();
            QovaPayAlertModal closable(&window, QString(),
                                       bodyText(QStringLiteral("A modal without a title, with its "
                                                               "round close button.")),
                                       QStringLiteral("OK"), true);
            closable.show();
            save(QStringLiteral("giftcard_modal_close_button_") + suffix);
            closable.close();
            ASSERT_TRUE(test::waitUntil([&] { return termsModal.isNull() && usageModal.isNull(); }));
        }
    }
}

} // namespace
} // namespace qv
