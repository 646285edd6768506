#include "ui/classic/kit/seed_editor.h"

#include <qvcommon/bip39.h>

#include <QInputMethodEvent>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

const QColor kValid(0, 128, 0);
const QColor kInvalid(200, 0, 0);

QStringList englishWords() {
    QStringList words;
    for (const std::string_view w : qvcommon::wordlists::english)
        words << QString::fromUtf8(w.data(), static_cast<qsizetype>(w.size()));
    return words;
}

ValidatableAnnotatedEditableTextOptions seedOptions(bool normalize = false) {
    return {.key = QStringLiteral("seed_text_key"),
            .cursorColor = QColor(1, 2, 3),
            .validStyle = TextStyle{16, 400, 0, kValid},
            .invalidStyle = TextStyle{16, 400, 0, kInvalid},
            .words = englishWords(),
            .normalizeSeed = normalize};
}

// The colour each character is drawn in, as one letter: v valid, x invalid, o anything else.
QString drawnColours(const QPlainTextEdit& editor) {
    QString out;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        for (int i = 0; i < block.length() - 1; ++i) {
            QColor colour;
            for (const QTextLayout::FormatRange& f : formats) {
                if (i >= f.start && i < f.start + f.length)
                    colour = f.format.foreground().color();
            }
            out += colour == kValid     ? QLatin1Char('v')
                   : colour == kInvalid ? QLatin1Char('x')
                                        : QLatin1Char('o');
        }
        if (block.next().isValid())
            out += QLatin1Char('|');
    }
    return out;
}

// Types the text as a user would: ASCII on the keyboard, anything else through the input method.
void type(QWidget* editor, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(editor, QString(c));
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QCoreApplication::sendEvent(editor, &commit);
    }
}

struct DrawCase {
    const char* name;
    QString typed;
    QString colours;
    bool normalize;
};

class SeedEditorDrawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(SeedEditorDrawing, ColoursEveryWordAndKeepsTheText) {
    const DrawCase& c = GetParam();
    ValidatableAnnotatedEditableText editor(seedOptions(c.normalize));
    type(&editor, c.typed);
    EXPECT_EQ(editor.toPlainText(), c.typed) << c.name << ": the editor never changes the text";
    EXPECT_EQ(drawnColours(editor), c.colours) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeedEditorDrawing,
    ::testing::Values(DrawCase{"spaces only are drawn plainly valid", "   ", "vvv", false},
                      DrawCase{"list word then other word", "abandon zzz", "vvvvvvvoxxx", false},
                      DrawCase{"ideographic spaces split like spaces", "abandon\xE3\x80\x80zzz",
                               "vvvvvvvoxxx", false},
                      DrawCase{"capitals only valid when normalising", "ZOO zoo", "xxxovvv", false},
                      DrawCase{"normalised capitals and full-width letters",
                               "ZOO \xEF\xBD\x9A\xEF\xBD\x8F\xEF\xBD\x8F", "vvvovvv", true},
                      DrawCase{"repeated word coloured each time", "zoo zoo zoo", "vvvovvvovvv", false},
                      DrawCase{"act inside action", "act action", "vvvovvvooo", false}));

TEST(SeedEditor, EmptyEditorHasNoRanges) {
    ValidatableAnnotatedEditableText editor(seedOptions());
    EXPECT_TRUE(editor.getRanges().empty());
    EXPECT_EQ(drawnColours(editor), QString());
}

TEST(SeedEditor, AnEditOnOneLineRecoloursTheOthers) {
    ValidatableAnnotatedEditableText editor(seedOptions(true));
    editor.setPlainText(QStringLiteral("act\nzz"));
    EXPECT_EQ(drawnColours(editor), QStringLiteral("xxx|xx"));
    // A space at the start of the second line ends the first word at the line break; trimmed, it is
    // a list word, so the first line changes colour although the edit was on the second.
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(4);
    editor.setTextCursor(cursor);
    QTest::keyClicks(&editor, QStringLiteral(" "));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("act\n zz"));
    EXPECT_EQ(drawnColours(editor), QStringLiteral("vvv|oxx"));
}

TEST(SeedEditor, AnotherWordListRedrawsTheWordsAgainstIt) {
    ValidatableAnnotatedEditableText editor(seedOptions());
    editor.setPlainText(QStringLiteral("abandon casa ZOO"));
    EXPECT_EQ(drawnColours(editor), QStringLiteral("vvvvvvvoxxxxoxxx"));
    editor.setWordList({QStringLiteral("casa"), QStringLiteral("zoo")}, true);
    EXPECT_FALSE(editor.validate(QStringLiteral("abandon")));
    EXPECT_EQ(drawnColours(editor), QStringLiteral("xxxxxxxovvvvovvv"));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("abandon casa ZOO"));
}

TEST(SeedEditor, KeepsNoHistoryAndTeachesTheInputMethodNothing) {
    ValidatableAnnotatedEditableText editor(seedOptions());
    EXPECT_EQ(editor.objectName(), QStringLiteral("seed_text_key"));
    QTest::keyClicks(&editor, QStringLiteral("abandon ability"));
    EXPECT_FALSE(editor.isUndoRedoEnabled());
    EXPECT_EQ(editor.document()->availableUndoSteps(), 0);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("abandon ability"));
    const Qt::InputMethodHints hints = editor.inputMethodHints();
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoAutoUppercase));
    EXPECT_FALSE(hints.testFlag(Qt::ImhHiddenText));
    EXPECT_EQ(editor.palette().color(QPalette::Text), QColor(1, 2, 3)) << "the caret colour";
}

TEST(SeedEditor, SelectionMenuOffersCopyCutPasteAndSelectAll) {
    ValidatableAnnotatedEditableText editor(seedOptions());
    editor.setPlainText(QStringLiteral("abandon"));
    std::unique_ptr<QMenu> menu(editor.createSelectionMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Copy", "Cut", "Paste", "Select All"}));
    EXPECT_FALSE(menu->actions().at(0)->isEnabled()) << "nothing selected to copy";
    editor.selectAll();
    std::unique_ptr<QMenu> selected(editor.createSelectionMenu());
    EXPECT_TRUE(selected->actions().at(0)->isEnabled());
    EXPECT_TRUE(selected->actions().at(1)->isEnabled());
}

TEST(SeedEditor, GapsTakeTheThemesColours) {
    ValidatableAnnotatedEditableText editor(seedOptions());
    EXPECT_EQ(editor.styleFor(AnnotationStyle::valid).color, kValid);
    EXPECT_EQ(editor.styleFor(AnnotationStyle::invalid).color, kInvalid);
    EXPECT_NE(editor.styleFor(AnnotationStyle::neutral).color,
              editor.styleFor(AnnotationStyle::separator).color);
}

} // namespace
} // namespace qv::kit
