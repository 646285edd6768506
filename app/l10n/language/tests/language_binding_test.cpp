// The language setting drives the text table, Qt's own control texts and the layout direction, and
// open widgets hear of every change.
#include "l10n/language/language_binding.h"
#include "l10n/toolkit_texts.h"

#include <gtest/gtest.h>

#include <qvreactive/core.h>
#include <qvreactive/reaction.h>

#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace qv {
namespace {

// Counts the language changes a widget receives, as a page's retranslate() would see them.
class ListeningWidget : public QWidget {
public:
    int changes = 0;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange)
            ++changes;
        QWidget::changeEvent(event);
    }
};

class LanguageBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        binding = std::make_unique<LanguageBinding>(
            languageCode,
            LanguageBinding::Options{{}, [](Qt::LayoutDirection d) { QApplication::setLayoutDirection(d); }});
    }
    void TearDown() override {
        binding.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
        l10n::TextTable::setCurrent(S::base());
    }
    void choose(const char* code) {
        reactive::runInAction([&] { languageCode.set(QString::fromLatin1(code)); });
        QCoreApplication::processEvents();
    }
    static QString cancelOfAMessageBox() {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        return box.button(QMessageBox::Cancel)->text();
    }
    static QString copyOfTheLineEditMenu() {
        QLineEdit edit(QStringLiteral("text"));
        edit.selectAll();
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        // The copy entry is the one showing the copy shortcut after its text.
        const QString shortcut = QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions())
            if (action->text().endsWith(QLatin1Char('\t') + shortcut))
                return action->text().section(QLatin1Char('\t'), 0, 0);
        return QString();
    }

    reactive::Observable<QString> languageCode{QStringLiteral("en")};
    std::unique_ptr<LanguageBinding> binding;
};

TEST_F(LanguageBindingTest, QtsOwnControlsSpeakTheChosenLanguage) {
    EXPECT_EQ(cancelOfAMessageBox(), QStringLiteral("Cancel"));
    struct Case {
        const char* code;
        QString cancel;
        QString copy;
    } cases[] = {
        {"ha", QStringLiteral("KANƘO"), QStringLiteral("KOPIYA")},
        {"yo", QStringLiteral("FAGILE"), QStringLiteral("DÚPLÍKÉTÍ")},
        {"de", QStringLiteral("Abbrechen"), QStringLiteral("&Kopieren")},
        {"en", QStringLiteral("Cancel"), QStringLiteral("&Copy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        choose(c.code);
        EXPECT_EQ(cancelOfAMessageBox(), c.cancel);
        EXPECT_EQ(copyOfTheLineEditMenu(), c.copy);
    }
    choose("ha");
    EXPECT_EQ(QCoreApplication::translate(l10n::kitBackContext, l10n::kitBack), QStringLiteral("Farawa"));
}

// A Qt message box under Hausa, written to SHOTS_DIR when one is given (hausa_message_box.png).
TEST_F(LanguageBindingTest, PictureOfAHausaMessageBox) {
    choose("ha");
    QMessageBox box(QMessageBox::Question, S::current().delete_wallet(),
                    S::current().delete_wallet_confirm_message(QStringLiteral("Alpha")),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("KANƘO"));
    const QPixmap grabbed = box.grab();
    EXPECT_FALSE(grabbed.isNull());
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(grabbed.save(QDir(shots).filePath(QStringLiteral("hausa_message_box.png"))));
    }
}

TEST_F(LanguageBindingTest, SwitchingLanguagesReachesOpenWidgetsTheTableAndTheDirection) {
    ListeningWidget page;
    page.show();
    struct Step {
        const char* code;
        Qt::LayoutDirection direction;
    } steps[] = {{"de", Qt::LeftToRight}, {"ar", Qt::RightToLeft},   {"de", Qt::LeftToRight},
                 {"fa", Qt::RightToLeft}, {"ur", Qt::RightToLeft},   {"gn", Qt::LeftToRight},
                 {"hy", Qt::LeftToRight}, {"pt_BR", Qt::LeftToRight}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code);
        const int before = page.changes;
        choose(step.code);
        EXPECT_EQ(S::current().localeCode(), QString::fromLatin1(step.code));
        EXPECT_EQ(S::current().textDirection(), Qt::LeftToRight);
        EXPECT_EQ(QApplication::layoutDirection(), step.direction);
        EXPECT_EQ(page.layoutDirection(), step.direction);
        EXPECT_GT(page.changes, before);
        // Amounts keep their fixed form: the binding leaves the process locale alone.
        EXPECT_EQ(QLocale().toString(0.5), QStringLiteral("0.5"));
    }
}

TEST_F(LanguageBindingTest, ATableReadInsideAnAutorunFollowsTheSetting) {
    QString shown;
    reactive::Disposer view = reactive::autorun([&] { shown = S::current().localeCode().toString(); });
    choose("ar");
    EXPECT_EQ(shown, QStringLiteral("ar"));
    choose("de");
    EXPECT_EQ(shown, QStringLiteral("de"));
}

} // namespace
} // namespace qv
