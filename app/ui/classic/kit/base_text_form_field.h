#pragma once
// The standard text field of the classic screens: a filled, borderless box with rounded corners, the
// hint inside it while it is empty, and optional leading and trailing elements. It is checked only
// when its form is validated (`validate`), never while the user types. One line by default; with
// `maxLines` above 1 it is a multi-line editor of that height in which Return breaks the line.

#include "forms/input_formatters.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qv::kit {

// `visiblePassword`: text that must reach the field exactly as typed (addresses, keys, seeds), so the
// input method neither corrects, completes nor capitalises it.
enum class KeyboardType { text, multiline, number, decimal, email, url, phone, visiblePassword };

// The action key of the keyboard, and what submitting does with the focus afterwards: done, go,
// search and send give it up, next and previous move it along the focus chain, the others keep it.
enum class TextInputAction { none, unspecified, done, go, search, send, next, previous, newline };

using TextInputFormatter =
    std::function<TextEditValue(const TextEditValue& oldValue, const TextEditValue& newValue)>;

struct BaseTextFormFieldOptions {
    QString key = {}; // identity of the field (its object name)
    QString hintText = {};
    std::optional<TextStyle> placeholderTextStyle = std::nullopt;
    std::optional<TextStyle> textStyle = std::nullopt; // default: body style at 16 in onSurface
    ColorRole fillColor = ColorRole::surfaceContainer;
    KeyboardType keyboardType = KeyboardType::text;
    TextInputAction textInputAction = TextInputAction::done;
    Qt::Alignment textAlign = Qt::AlignLeading;
    int maxLines = 1; // an obscured field is always one line, so a secret never wraps into view
    bool obscureText = false;
    std::vector<TextInputFormatter> inputFormatters = {};
    bool enabled = true;
    bool readOnly = false;
    bool enableInteractiveSelection = true;
    bool autocorrect = true;
    bool enableSuggestions = true;
    std::optional<bool> enableIMEPersonalizedLearning = std::nullopt; // none: true
    std::function<void(const QString&)> onChanged = {};
    std::function<void(const QString&)> onFieldSubmitted = {};
    std::function<void(const QString&)> onSubmit = {}; // used when onFieldSubmitted is absent
    std::function<std::optional<QString>(const QString&)> validator = {};
    QWidget* prefixIcon = nullptr; // the field takes ownership
    int prefixMinWidth = 40;
    QWidget* suffixIcon = nullptr; // the field takes ownership
    int suffixMinWidth = 0;
    bool isDense = false;
    std::optional<QMargins> contentPadding = std::nullopt;
};

class BaseTextFormField : public QFrame {
    Q_OBJECT
public:
    explicit BaseTextFormField(BaseTextFormFieldOptions options = {}, QWidget* parent = nullptr);

    // The widget that holds the text, as the caller's controller, and takes the focus.
    QWidget* editor() const;
    // The one-line editor; none for a multi-line field.
    QLineEdit* lineEdit() const { return m_edit; }
    // The multi-line editor; none for a one-line field.
    QPlainTextEdit* textEdit() const { return m_multi; }
    bool isMultiLine() const { return m_multi != nullptr; }

    QString text() const;
    // Replaces the whole text, caret at its end; the formatters and onChanged are for the user's edits
    // and are not run, textChanged is emitted.
    void setText(const QString& text);
    // A new hint, as after a language change.
    void setHintText(const QString& hint);

    // Runs the validator and shows its message under the box; true when there is no message.
    bool validate();
    // The message shown under the box, empty when none.
    QString errorText() const;

    const BaseTextFormFieldOptions& options() const { return m_options; }

signals:
    // Every change of the text, by the user or by setText.
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditor(QWidget* box);
    void applyEdit(QString before, int beforeCaret, const QString& text, int cursor);
    void onLineEdited(const QString& text);
    void onMultiLineChanged();
    void onReturnPressed();
    void noteText(const QString& text);
    void updateMultiLineHeight();

    BaseTextFormFieldOptions m_options;
    QFrame* m_box = nullptr;
    QLineEdit* m_edit = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    QLabel* m_error = nullptr;
    // The text last seen, so that an edit knows the text it replaced.
    QString m_currentText;
    bool m_settingText = false;
    // Where the one-line editor's caret stood before the edit being handled: the editor reports an
    // edit before it reports the caret's move.
    int m_caretBeforeEdit = 0;
};

} // namespace qv::kit
