#include "app_core/input_formatters.h"
#include "app_core/validators.h"
#include "ui/classic/kit/base_text_form_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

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
    EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);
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

} // namespace
} // namespace qv::kit
