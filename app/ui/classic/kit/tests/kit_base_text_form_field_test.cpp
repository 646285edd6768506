#include "forms/input_formatters.h"
#include "forms/validators.h"
#include "ui/classic/kit/base_text_form_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

QFrame* boxOf(BaseTextFormField& field) {
    return field.findChild<QFrame*>(QStringLiteral("base_text_form_field_box"));
}

TEST(BaseTextFormField, DefaultsAreOneFilledBorderlessLine) {
    BaseTextFormField field;
    QLineEdit* edit = field.lineEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->placeholderText(), QString());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edit->inputMethodHints(), Qt::ImhNone);
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(edit->property("textSize").toString(), QStringLiteral("16"));
    EXPECT_EQ(edit->property("foregroundRole").toString(), QStringLiteral("onSurface"));
    QFrame* box = boxOf(field);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("backgroundRole").toString(), QStringLiteral("surfaceContainer"));
    EXPECT_TRUE(box->styleSheet().contains(QStringLiteral("border: none")));
    EXPECT_TRUE(box->styleSheet().contains(QStringLiteral("border-radius: 18px")));
    EXPECT_EQ(field.errorText(), QString());
}

TEST(BaseTextFormField, KeyHintAndOwnFill) {
    BaseTextFormField field({.key = QStringLiteral("wallet_name_key"),
                             .hintText = QStringLiteral("Wallet name"),
                             .fillColor = ColorRole::surfaceContainerLow});
    EXPECT_EQ(field.objectName(), QStringLiteral("wallet_name_key"));
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("Wallet name"));
    EXPECT_EQ(boxOf(field)->property("backgroundRole").toString(), QStringLiteral("surfaceContainerLow"));
}

TEST(BaseTextFormField, ObscuredTextIsHiddenAndSensitive) {
    BaseTextFormField field({.obscureText = true});
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Password);
    const Qt::InputMethodHints hints = field.lineEdit()->inputMethodHints();
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(hints.testFlag(Qt::ImhHiddenText));

    BaseTextFormField numeric({.keyboardType = KeyboardType::decimal, .enableSuggestions = false});
    EXPECT_TRUE(numeric.lineEdit()->inputMethodHints().testFlag(Qt::ImhFormattedNumbersOnly));
    EXPECT_TRUE(numeric.lineEdit()->inputMethodHints().testFlag(Qt::ImhNoPredictiveText));
    EXPECT_FALSE(numeric.lineEdit()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
}

TEST(BaseTextFormField, OnFieldSubmittedWinsOverOnSubmit) {
    QStringList calls;
    BaseTextFormField both({.onFieldSubmitted = [&](const QString& t) { calls << "field:" + t; },
                            .onSubmit = [&](const QString& t) { calls << "submit:" + t; }});
    both.setText(QStringLiteral("abc"));
    QTest::keyClick(both.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(calls, QStringList{QStringLiteral("field:abc")});

    calls.clear();
    BaseTextFormField onlySubmit({.onSubmit = [&](const QString& t) { calls << "submit:" + t; }});
    onlySubmit.setText(QStringLiteral("x"));
    QTest::keyClick(onlySubmit.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(calls, QStringList{QStringLiteral("submit:x")});
}

TEST(BaseTextFormField, ValidatesOnlyWhenAsked) {
    BaseTextFormField field({.validator = [](const QString& t) -> std::optional<QString> {
        if (t.size() < 3)
            return QStringLiteral("Too short");
        return std::nullopt;
    }});
    QTest::keyClicks(field.lineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(field.text(), QStringLiteral("ab"));
    EXPECT_EQ(field.errorText(), QString());
    EXPECT_FALSE(field.validate());
    EXPECT_EQ(field.errorText(), QStringLiteral("Too short"));
    // Typing does not re-check; the next validation clears the message.
    QTest::keyClicks(field.lineEdit(), QStringLiteral("c"));
    EXPECT_EQ(field.errorText(), QStringLiteral("Too short"));
    EXPECT_TRUE(field.validate());
    EXPECT_EQ(field.errorText(), QString());

    BaseTextFormField noValidator;
    EXPECT_TRUE(noValidator.validate());
}

TEST(BaseTextFormField, TakesATextValidatorAsItsCheck) {
    const TextValidator port(QStringLiteral("Invalid port"),
                             {.maxLength = 5, .pattern = QStringLiteral("^[0-9]+$")});
    BaseTextFormField field({.validator = port});
    field.setText(QStringLiteral("80a"));
    EXPECT_FALSE(field.validate());
    EXPECT_EQ(field.errorText(), QStringLiteral("Invalid port"));
    field.setText(QStringLiteral("18081"));
    EXPECT_TRUE(field.validate());
}

TEST(BaseTextFormField, FormattersShapeEveryKeystroke) {
    QStringList changes;
    const DecimalInputFormatter decimal(2);
    BaseTextFormField field({.inputFormatters = {[decimal](const TextEditValue& o, const TextEditValue& n) {
                                 return decimal.formatEditUpdate(o, n);
                             }},
                             .onChanged = [&](const QString& t) { changes << t; }});
    QTest::keyClicks(field.lineEdit(), QStringLiteral("1,2x34"));
    EXPECT_EQ(field.text(), QStringLiteral("1.23"));
    // Refused keystrokes (x and the third decimal) report no change.
    EXPECT_EQ(changes, (QStringList{"1", "1.", "1.2", "1.23"}));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 4);
}

TEST(BaseTextFormField, FormattersSeeTextSetByTheCaller) {
    const DecimalInputFormatter decimal(8);
    BaseTextFormField field({.inputFormatters = {[decimal](const TextEditValue& o, const TextEditValue& n) {
                                 return decimal.formatEditUpdate(o, n);
                             }}});
    field.setText(QStringLiteral("ALL"));
    field.lineEdit()->setCursorPosition(3);
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QString());
}

TEST(BaseTextFormField, PrefixAndSuffixSitInsideTheBox) {
    auto* prefix = new QLabel(QStringLiteral("$"));
    auto* suffix = new QLabel(QStringLiteral("BTC"));
    BaseTextFormField field({.prefixIcon = prefix, .suffixIcon = suffix});
    EXPECT_EQ(prefix->parentWidget(), boxOf(field));
    EXPECT_EQ(suffix->parentWidget(), boxOf(field));
    EXPECT_EQ(prefix->minimumWidth(), 40);
    EXPECT_EQ(suffix->minimumWidth(), 0);
}

TEST(BaseTextFormField, DisabledAndReadOnly) {
    BaseTextFormField disabled({.enabled = false});
    EXPECT_FALSE(disabled.lineEdit()->isEnabled());
    BaseTextFormField readOnly({.readOnly = true});
    readOnly.setText(QStringLiteral("keep"));
    QTest::keyClicks(readOnly.lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(readOnly.text(), QStringLiteral("keep"));
}

TEST(BaseTextFormField, RefusedKeystrokesInARowKeepTheLastGoodText) {
    const DecimalInputFormatter decimal(2);
    BaseTextFormField field({.inputFormatters = {[decimal](const TextEditValue& o, const TextEditValue& n) {
                                 return decimal.formatEditUpdate(o, n);
                             }}});
    QTest::keyClicks(field.lineEdit(), QStringLiteral("1xy-z2"));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
}

TEST(BaseTextFormField, RefusedKeystrokeLeavesTheCaretWhereItWas) {
    std::vector<TextEditValue> olds;
    const DecimalInputFormatter decimal(2);
    BaseTextFormField field({.inputFormatters = {[&](const TextEditValue& o, const TextEditValue& n) {
                                 olds.push_back(o);
                                 return decimal.formatEditUpdate(o, n);
                             }}});
    field.setText(QStringLiteral("12.34"));
    field.lineEdit()->setCursorPosition(1);
    QTest::keyClick(field.lineEdit(), Qt::Key_X);
    EXPECT_EQ(field.text(), QStringLiteral("12.34"));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 1);
    ASSERT_FALSE(olds.empty());
    EXPECT_EQ(olds.back().selectionExtent, 1);

    // An accepted edit that the formatter rewrites leaves the caret after it, and the next refusal
    // goes back there.
    field.setText(QStringLiteral("5"));
    QTest::keyClicks(field.lineEdit(), QStringLiteral(","));
    EXPECT_EQ(field.text(), QStringLiteral("5."));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 2);
    field.lineEdit()->setCursorPosition(0);
    QTest::keyClick(field.lineEdit(), Qt::Key_Y);
    EXPECT_EQ(field.text(), QStringLiteral("5."));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 0);
}

TEST(BaseTextFormField, TextChangedFollowsEveryChangeOnChangedOnlyTheUsers) {
    QStringList edits;
    BaseTextFormField field({.onChanged = [&](const QString& t) { edits << t; }});
    QSignalSpy changes(&field, &BaseTextFormField::textChanged);
    field.setText(QStringLiteral("ab"));
    QTest::keyClicks(field.lineEdit(), QStringLiteral("c"));
    field.setText(QStringLiteral("ab"));
    field.setText(QStringLiteral("ab"));
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes.at(0).at(0).toString(), QStringLiteral("ab"));
    EXPECT_EQ(changes.at(1).at(0).toString(), QStringLiteral("abc"));
    EXPECT_EQ(changes.at(2).at(0).toString(), QStringLiteral("ab"));
    EXPECT_EQ(edits, QStringList{QStringLiteral("abc")});
}

TEST(BaseTextFormField, MultiLineFieldBreaksTheLineOnReturn) {
    QStringList submitted;
    QStringList edits;
    BaseTextFormField field({.key = QStringLiteral("note_key"),
                             .hintText = QStringLiteral("Note"),
                             .maxLines = 3,
                             .onChanged = [&](const QString& t) { edits << t; },
                             .onFieldSubmitted = [&](const QString& t) { submitted << t; }});
    ASSERT_TRUE(field.isMultiLine());
    EXPECT_EQ(field.lineEdit(), nullptr);
    QPlainTextEdit* edit = field.textEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(field.editor(), edit);
    EXPECT_EQ(edit->objectName(), QStringLiteral("note_key_edit"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Note"));
    EXPECT_TRUE(edit->inputMethodHints().testFlag(Qt::ImhMultiLine));
    EXPECT_EQ(edit->inputMethodQuery(Qt::ImEnterKeyType).toInt(), Qt::EnterKeyReturn);
    QTest::keyClicks(edit, QStringLiteral("one"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("two"));
    EXPECT_EQ(field.text(), QStringLiteral("one\ntwo"));
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_EQ(edits.size(), 7);
    EXPECT_EQ(edits.back(), QStringLiteral("one\ntwo"));
    // Three lines high, so more than one line of a one-line field.
    BaseTextFormField single;
    single.lineEdit()->ensurePolished();
    EXPECT_GE(edit->height(), 3 * edit->fontMetrics().lineSpacing());
    EXPECT_GT(edit->height(), single.lineEdit()->sizeHint().height());
}

TEST(BaseTextFormField, MultiLineFieldFormatsEditsButNotSetText) {
    const TextInputFormatter upper = [](const TextEditValue&, const TextEditValue& n) {
        TextEditValue v = n;
        v.text = n.text.toUpper();
        return v;
    };
    BaseTextFormField field({.maxLines = 2, .inputFormatters = {upper}});
    field.setText(QStringLiteral("keep"));
    EXPECT_EQ(field.text(), QStringLiteral("keep"));
    field.textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field.textEdit(), QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("KEEPX"));
    EXPECT_EQ(field.textEdit()->textCursor().position(), 5);
}

TEST(BaseTextFormField, ObscuredFieldStaysOneLine) {
    BaseTextFormField field({.maxLines = 4, .obscureText = true});
    EXPECT_FALSE(field.isMultiLine());
    ASSERT_NE(field.lineEdit(), nullptr);
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Password);
}

TEST(BaseTextFormField, VisiblePasswordKeyboardTakesTextAsTyped) {
    BaseTextFormField field({.keyboardType = KeyboardType::visiblePassword});
    const Qt::InputMethodHints hints = field.lineEdit()->inputMethodHints();
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoAutoUppercase));
    EXPECT_FALSE(hints.testFlag(Qt::ImhHiddenText));
    BaseTextFormField unlearned({.enableIMEPersonalizedLearning = false});
    EXPECT_TRUE(unlearned.lineEdit()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
}

struct ActionCase {
    TextInputAction action;
    Qt::EnterKeyType key;
    int focusAfter; // 0 first field, 1 second field, -1 none
};

class BaseTextFormFieldAction : public ::testing::TestWithParam<ActionCase> {};

TEST_P(BaseTextFormFieldAction, SubmitMovesTheFocusAsTheActionSays) {
    const ActionCase& c = GetParam();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new BaseTextFormField({.textInputAction = c.action});
    auto* second = new BaseTextFormField();
    column->addWidget(first);
    column->addWidget(second);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(first->lineEdit()->inputMethodQuery(Qt::ImEnterKeyType).toInt(), c.key);
    first->lineEdit()->setFocus();
    ASSERT_TRUE(first->lineEdit()->hasFocus());
    QTest::keyClick(first->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(first->lineEdit()->hasFocus(), c.focusAfter == 0);
    EXPECT_EQ(second->lineEdit()->hasFocus(), c.focusAfter == 1);
}

INSTANTIATE_TEST_SUITE_P(Actions, BaseTextFormFieldAction,
                         ::testing::Values(ActionCase{TextInputAction::done, Qt::EnterKeyDone, -1},
                                           ActionCase{TextInputAction::send, Qt::EnterKeySend, -1},
                                           ActionCase{TextInputAction::next, Qt::EnterKeyNext, 1},
                                           ActionCase{TextInputAction::newline, Qt::EnterKeyReturn, 0},
                                           ActionCase{TextInputAction::none, Qt::EnterKeyDefault, 0}));

} // namespace
} // namespace qv::kit
