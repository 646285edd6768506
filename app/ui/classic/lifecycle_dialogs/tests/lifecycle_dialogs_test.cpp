#include "ui/classic/lifecycle_dialogs/account_creation_modal.h"
#include "ui/classic/lifecycle_dialogs/vulnerable_seeds_popup.h"

#include "app_core/exception_handler.h"
#include "ui/classic/kit/buttons.h"

#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "alert_language_test_support.h"
#include "wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QCoroTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// Saves after the test releases it, ending in the state the test chose (or throwing its text).
class AccountViewModelDouble : public WalletAccountEditOrCreateViewModel {
public:
    int saves = 0;
    bool released = false;
    ExecutionState outcome = ExecutionState::success();
    std::optional<QString> throwText;
    QStringList labels;

    QCoro::Task<void> save() override {
        ++saves;
        labels.append(label.get());
        reactive::runInAction([&] { state.set({ExecutionState::Kind::isExecuting, {}}); });
        while (!released) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(10);
            co_await tick;
        }
        if (throwText)
            throw std::runtime_error(throwText->toStdString());
        reactive::runInAction([&] { state.set(outcome); });
    }
};

class DialogsTest : public ::testing::Test {
protected:
    QWidget window;
    std::shared_ptr<AccountViewModelDouble> viewModel = std::make_shared<AccountViewModelDouble>();

    void SetUp() override {
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    AccountCreationModal* openModal(std::function<QString()> names = {}) {
        auto* modal = new AccountCreationModal(&window, viewModel, std::move(names));
        modal->open();
        return modal;
    }
    static QLineEdit* field(AccountCreationModal* m) {
        return m->findChild<QLineEdit*>(AccountCreationModal::nameFieldKey());
    }
    static kit::LoadingPrimaryButton* continueButton(AccountCreationModal* m) {
        return m->findChild<kit::LoadingPrimaryButton*>(AccountCreationModal::continueButtonKey());
    }
    kit::BaseAlertDialog* errorAlert() const {
        for (auto* alert : window.findChildren<kit::BaseAlertDialog*>())
            if (alert->isVisible())
                return alert;
        return nullptr;
    }
};

TEST_F(DialogsTest, TheNameIsRequiredAndKeptToTwentyFiveCharacters) {
    const QString generated = QStringLiteral("Remarkably Extraordinary Elephant");
    AccountCreationModal* modal = openModal([&] { return generated; });
    struct Case {
        QString typed;
        QString kept;
        bool canContinue;
    };
    const Case cases[] = {{QString(), QString(), false},
                          {QStringLiteral("   "), QStringLiteral("   "), false},
                          {QString(25, QLatin1Char('a')), QString(25, QLatin1Char('a')), true},
                          {QString(26, QLatin1Char('b')), QString(25, QLatin1Char('b')), true}};
    for (const Case& c : cases) {
        field(modal)->clear();
        QTest::keyClicks(field(modal), c.typed);
        EXPECT_EQ(field(modal)->text(), c.kept);
        EXPECT_EQ(modal->canContinue(), c.canContinue) << c.typed.toStdString();
        EXPECT_EQ(continueButton(modal)->isEnabled(), c.canContinue);
    }
    modal->findChild<QToolButton*>(AccountCreationModal::generateButtonKey())->click();
    EXPECT_EQ(field(modal)->text(), generated.left(25));
}

// The sheet opens in the current language: no English text of the table is left on it.
TEST_F(DialogsTest, TheSheetOpensInTheCurrentLanguage) {
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    AccountCreationModal* modal = openModal();
    EXPECT_EQ(l10n::englishTextsShownIn(*modal), QStringList());
    QStringList texts;
    for (const QLabel* label : modal->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(S::current().account_creation_description())) << texts.join(u'|').toStdString();
    l10n::TextTable::setCurrent(S::base());
    modal->reject();
}

// Open when the language changes, the sheet shows its texts in the new language and keeps the name typed.
TEST_F(DialogsTest, TheOpenSheetFollowsALanguageChange) {
    AccountCreationModal* modal = openModal();
    QTest::keyClicks(field(modal), QStringLiteral("Travel"));
    EXPECT_FALSE(l10n::englishTextsShownIn(*modal).isEmpty());
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*modal), QStringList());
    EXPECT_EQ(field(modal)->placeholderText(), S::current().account_name());
    EXPECT_EQ(field(modal)->text(), QStringLiteral("Travel"));
    EXPECT_EQ(continueButton(modal)->label(), S::current().continue_text());
    EXPECT_EQ(modal->findChild<QToolButton*>(AccountCreationModal::closeButtonKey())->accessibleName(),
              S::current().close());
    l10n::TextTable::setCurrent(S::base());
    modal->reject();
}

TEST_F(DialogsTest, OneSaveForTwoPressesAndNoClosingWhileSaving) {
    QPointer<AccountCreationModal> modal = openModal();
    QTest::keyClicks(field(modal), QStringLiteral(" Savings "));
    continueButton(modal)->click();
    continueButton(modal)->click();
    EXPECT_EQ(viewModel->saves, 1);
    // The name goes over as typed, blanks and all.
    EXPECT_EQ(viewModel->labels, QStringList{QStringLiteral(" Savings ")});
    EXPECT_TRUE(continueButton(modal)->isLoading());
    modal->findChild<QToolButton*>(AccountCreationModal::closeButtonKey())->click();
    QTest::keyClick(modal, Qt::Key_Escape);
    EXPECT_TRUE(modal->isVisible());

    int result = -1;
    QObject::connect(modal, &QDialog::finished, [&](int r) { result = r; });
    viewModel->released = true;
    EXPECT_TRUE(waitUntil([&] { return result != -1; }));
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(viewModel->saves, 1);
}

TEST_F(DialogsTest, AFailedSaveShowsItsTextAndKeepsTheSheetWithTheName) {
    struct Case {
        ExecutionState outcome;
        std::optional<QString> thrown;
        QString shown;
    };
    const Case cases[] = {
        {ExecutionState::failure(QStringLiteral("Account limit reached")), std::nullopt,
         QStringLiteral("Account limit reached")},
        {ExecutionState::initialState(), std::nullopt, QStringLiteral("An error occurred while processing")},
        {ExecutionState::success(), QStringLiteral("wallet is closed"), QStringLiteral("wallet is closed")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        viewModel = std::make_shared<AccountViewModelDouble>();
        viewModel->outcome = c.outcome;
        viewModel->throwText = c.thrown;
        viewModel->released = true;
        QPointer<AccountCreationModal> modal = openModal();
        QTest::keyClicks(field(modal), QStringLiteral("Savings"));
        continueButton(modal)->click();
        ASSERT_TRUE(waitUntil([&] { return errorAlert() != nullptr; }));
        EXPECT_EQ(errorAlert()->titleText(), QStringLiteral("Error"));
        auto* content = errorAlert()->findChild<QLabel*>(QStringLiteral("alert_content"));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->text(), c.shown);
        EXPECT_EQ(test::englishLeftOnTheAlertOf(errorAlert()), QStringList()); // open while the language changes
        errorAlert()->findChild<QAbstractButton*>(QStringLiteral("account_creation_error_ok_key"))->click();
        EXPECT_TRUE(waitUntil([&] { return errorAlert() == nullptr; }));
        ASSERT_TRUE(modal);
        EXPECT_TRUE(modal->isVisible());
        EXPECT_FALSE(modal->isSaving());
        EXPECT_EQ(field(modal)->text(), QStringLiteral("Savings"));
        modal->reject();
        delete modal;
    }
}

TEST_F(DialogsTest, TheWeakSeedNoticeNamesTheWalletsAndTheSupportMailbox) {
    QTemporaryDir dir;
    ExceptionHandlerEnvironment handler;
    handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
    handler.supportMailbox = QStringLiteral("help@example.test");
    ExceptionHandler::install(std::move(handler));

    auto* popup = new VulnerableSeedsPopup(&window, {QStringLiteral("Main"), QStringLiteral("Savings")});
    popup->open();
    const QString text = popup->findChild<QLabel*>(VulnerableSeedsPopup::messageName())->text();
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[2], QStringLiteral("Vulnerable wallet name(s):"));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], QStringLiteral("[Main, Savings]"));
    EXPECT_EQ(lines[6],
              QStringLiteral("For assistance, please use the in-app support or email help@example.test"));
    EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("vulnerable_seeds_title"))->text(),
              QStringLiteral("Emergency Notice"));

    // A tap beside the dialog leaves it; the close button closes it.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(popup->isVisible());
    popup->findChild<kit::AlertCloseButton*>()->click();
    EXPECT_FALSE(popup->isVisible());
}

} // namespace
} // namespace qv
