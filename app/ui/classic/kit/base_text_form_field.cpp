#include "ui/classic/kit/base_text_form_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::kit {

namespace {

Qt::InputMethodHints hintsFor(const BaseTextFormFieldOptions& o, bool multiLine) {
    Qt::InputMethodHints hints;
    switch (o.keyboardType) {
    case KeyboardType::text:
        break;
    case KeyboardType::multiline:
        hints |= Qt::ImhMultiLine;
        break;
    case KeyboardType::number:
        hints |= Qt::ImhDigitsOnly;
        break;
    case KeyboardType::decimal:
        hints |= Qt::ImhFormattedNumbersOnly;
        break;
    case KeyboardType::email:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
    case KeyboardType::url:
        hints |= Qt::ImhUrlCharactersOnly;
        break;
    case KeyboardType::phone:
        hints |= Qt::ImhDialableCharactersOnly;
        break;
    case KeyboardType::visiblePassword:
        hints |= Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
        break;
    }
    if (multiLine)
        hints |= Qt::ImhMultiLine;
    if (!o.autocorrect || !o.enableSuggestions)
        hints |= Qt::ImhNoPredictiveText;
    // Passwords and texts the input method must not learn from are marked sensitive.
    if (o.obscureText || !o.enableIMEPersonalizedLearning.value_or(true))
        hints |= Qt::ImhSensitiveData;
    if (o.obscureText)
        hints |= Qt::ImhHiddenText | Qt::ImhNoAutoUppercase;
    return hints;
}

Qt::EnterKeyType enterKeyFor(TextInputAction action) {
    switch (action) {
    case TextInputAction::none:
    case TextInputAction::unspecified:
        return Qt::EnterKeyDefault;
    case TextInputAction::done:
        return Qt::EnterKeyDone;
    case TextInputAction::go:
        return Qt::EnterKeyGo;
    case TextInputAction::search:
        return Qt::EnterKeySearch;
    case TextInputAction::send:
        return Qt::EnterKeySend;
    case TextInputAction::next:
        return Qt::EnterKeyNext;
    case TextInputAction::previous:
        return Qt::EnterKeyPrevious;
    case TextInputAction::newline:
        return Qt::EnterKeyReturn;
    }
    return Qt::EnterKeyDefault;
}

// The editors tell the input method which action key to show.
class FieldLineEdit : public QLineEdit {
public:
    FieldLineEdit(Qt::EnterKeyType enterKey, QWidget* parent) : QLineEdit(parent), m_enterKey(enterKey) {}
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnterKeyType)
            return m_enterKey;
        return QLineEdit::inputMethodQuery(query);
    }

private:
    Qt::EnterKeyType m_enterKey;
};

class FieldTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        // Return breaks the line here, whatever the field's action.
        if (query == Qt::ImEnterKeyType)
            return Qt::EnterKeyReturn;
        return QPlainTextEdit::inputMethodQuery(query);
    }
};

// The next (or previous) widget in the focus chain that takes focus at all, as the field's action
// asks.
void moveFocus(QWidget* from, bool forward) {
    for (QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->focusPolicy() != Qt::NoFocus && w->isVisible() && w->isEnabled() &&
            w->window() == from->window()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace

BaseTextFormField::BaseTextFormField(BaseTextFormFieldOptions options, QWidget* parent)
    : QFrame(parent), m_options(std::move(options)) {
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);
    // As high as its lines (and the message under it), however much room the page has.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("base_text_form_field_box"));
    m_box->setProperty("backgroundRole", colorRoleName(m_options.fillColor));
    m_box->setStyleSheet(
        QStringLiteral("QFrame#base_text_form_field_box { border: none; border-radius: 18px; }"));
    auto* row = new QHBoxLayout(m_box);
    const QMargins padding = m_options.contentPadding.value_or(m_options.isDense ? QMargins(12, 8, 12, 8)
                                                                                 : QMargins(16, 12, 16, 12));
    row->setContentsMargins(padding);
    row->setSpacing(0);

    if (m_options.prefixIcon) {
        m_options.prefixIcon->setParent(m_box);
        m_options.prefixIcon->setMinimumWidth(m_options.prefixMinWidth);
        row->addWidget(m_options.prefixIcon);
    }

    buildEditor(m_box);
    row->addWidget(editor(), 1);

    if (m_options.suffixIcon) {
        m_options.suffixIcon->setParent(m_box);
        m_options.suffixIcon->setMinimumWidth(m_options.suffixMinWidth);
        row->addWidget(m_options.suffixIcon);
    }
    column->addWidget(m_box);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("base_text_form_field_error"));
    m_error->setProperty("textStyle", textSlotName(TextSlot::bodySmall));
    m_error->setProperty("foregroundRole", colorRoleName(ColorRole::error));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
}

void BaseTextFormField::buildEditor(QWidget* box) {
    const bool multiLine = m_options.maxLines > 1 && !m_options.obscureText;
    QWidget* editor = nullptr;
    if (multiLine) {
        m_multi = new FieldTextEdit(box);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setPlaceholderText(m_options.hintText);
        m_multi->setTabChangesFocus(true);
        m_multi->setReadOnly(m_options.readOnly);
        if (m_options.readOnly)
            m_multi->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_multi->document()->setDocumentMargin(0);
        QTextOption textOption = m_multi->document()->defaultTextOption();
        textOption.setAlignment(m_options.textAlign);
        m_multi->document()->setDefaultTextOption(textOption);
        m_multi->installEventFilter(this);
        connect(m_multi, &QPlainTextEdit::textChanged, this, &BaseTextFormField::onMultiLineChanged);
        editor = m_multi;
    } else {
        m_edit = new FieldLineEdit(enterKeyFor(m_options.textInputAction), box);
        m_edit->setFrame(false);
        m_edit->setPlaceholderText(m_options.hintText);
        m_edit->setAlignment(m_options.textAlign | Qt::AlignVCenter);
        m_edit->setEchoMode(m_options.obscureText ? QLineEdit::Password : QLineEdit::Normal);
        m_edit->setReadOnly(m_options.readOnly);
        if (!m_options.enableInteractiveSelection)
            m_edit->setDragEnabled(false);
        // The argument is the text before any formatter ran; the editor holds the one that stays.
        connect(m_edit, &QLineEdit::textChanged, this, [this] { noteText(m_edit->text()); });
        connect(m_edit, &QLineEdit::textEdited, this, &BaseTextFormField::onLineEdited);
        connect(m_edit, &QLineEdit::cursorPositionChanged, this,
                [this](int, int now) { m_caretBeforeEdit = now; });
        connect(m_edit, &QLineEdit::returnPressed, this, &BaseTextFormField::onReturnPressed);
        editor = m_edit;
    }
    editor->setInputMethodHints(hintsFor(m_options, multiLine));
    editor->setEnabled(m_options.enabled);
    // Reached by a click and by Tab, like every input of a page.
    editor->setFocusPolicy(Qt::StrongFocus);
    if (!m_options.enableInteractiveSelection)
        editor->setContextMenuPolicy(Qt::NoContextMenu);

    const QString cls = multiLine ? QStringLiteral("QPlainTextEdit") : QStringLiteral("QLineEdit");
    QString css = cls + QStringLiteral(" { background: transparent; border: none; ");
    if (m_options.textStyle) {
        css += m_options.textStyle->css();
    } else {
        editor->setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
        editor->setProperty("textSize", QStringLiteral("16"));
        editor->setProperty("foregroundRole", colorRoleName(ColorRole::onSurface));
    }
    css += QStringLiteral(" }");
    editor->setStyleSheet(css);
    if (m_options.placeholderTextStyle && m_options.placeholderTextStyle->color.isValid()) {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::PlaceholderText, m_options.placeholderTextStyle->color);
        editor->setPalette(palette);
    }
    editor->setObjectName(m_options.key.isEmpty() ? QStringLiteral("base_text_form_field_edit")
                                                  : m_options.key + QStringLiteral("_edit"));
    if (m_multi)
        updateMultiLineHeight();
}

QWidget* BaseTextFormField::editor() const {
    if (m_multi)
        return m_multi;
    return m_edit;
}

QString BaseTextFormField::text() const {
    return m_multi ? m_multi->toPlainText() : m_edit->text();
}

void BaseTextFormField::setHintText(const QString& hint) {
    m_options.hintText = hint;
    if (m_multi)
        m_multi->setPlaceholderText(hint);
    if (m_edit)
        m_edit->setPlaceholderText(hint);
}

void BaseTextFormField::setText(const QString& text) {
    m_settingText = true;
    if (m_multi) {
        m_multi->setPlainText(text);
        m_multi->moveCursor(QTextCursor::End);
    } else {
        m_edit->setText(text);
    }
    m_settingText = false;
    noteText(this->text());
}

void BaseTextFormField::noteText(const QString& text) {
    if (text == m_currentText)
        return;
    m_currentText = text;
    emit textChanged(text);
}

void BaseTextFormField::applyEdit(QString before, int beforeCaret, const QString& text, int cursor) {
    beforeCaret = std::clamp(beforeCaret, 0, static_cast<int>(before.size()));
    // A refused keystroke gives this value back, so the caret stays where the user left it.
    const TextEditValue oldValue{before, beforeCaret, beforeCaret, -1, -1};
    TextEditValue value{text, cursor, cursor, -1, -1};
    for (const TextInputFormatter& formatter : m_options.inputFormatters)
        value = formatter(oldValue, value);
    if (value.text != text) {
        const int size = static_cast<int>(value.text.size());
        const int caret = std::min(value.selectionExtent >= 0 ? value.selectionExtent : size, size);
        if (m_multi) {
            const QSignalBlocker blocker(m_multi);
            m_multi->setPlainText(value.text);
            QTextCursor c = m_multi->textCursor();
            c.setPosition(caret);
            m_multi->setTextCursor(c);
        } else {
            const QSignalBlocker blocker(m_edit);
            m_edit->setText(value.text);
            m_edit->setCursorPosition(caret);
            m_caretBeforeEdit = caret;
        }
    }
    noteText(value.text);
    if (value.text != before && m_options.onChanged)
        m_options.onChanged(value.text);
}

void BaseTextFormField::onLineEdited(const QString& text) {
    // The editor reports the edit before it reports the new text, so the text noted last is the one
    // this edit replaced.
    applyEdit(m_currentText, m_caretBeforeEdit, text, m_edit->cursorPosition());
}

void BaseTextFormField::onMultiLineChanged() {
    const QString text = m_multi->toPlainText();
    if (m_settingText) {
        noteText(text);
        return;
    }
    if (text == m_currentText)
        return;
    applyEdit(m_currentText, static_cast<int>(m_currentText.size()), text, m_multi->textCursor().position());
}

void BaseTextFormField::onReturnPressed() {
    const QString text = m_edit->text();
    if (m_options.onFieldSubmitted)
        m_options.onFieldSubmitted(text);
    else if (m_options.onSubmit)
        m_options.onSubmit(text);
    switch (m_options.textInputAction) {
    case TextInputAction::done:
    case TextInputAction::go:
    case TextInputAction::search:
    case TextInputAction::send:
        m_edit->clearFocus();
        break;
    case TextInputAction::next:
        moveFocus(m_edit, true);
        break;
    case TextInputAction::previous:
        moveFocus(m_edit, false);
        break;
    case TextInputAction::none:
    case TextInputAction::unspecified:
    case TextInputAction::newline:
        break;
    }
}

bool BaseTextFormField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_multi && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        updateMultiLineHeight();
    return QFrame::eventFilter(watched, event);
}

void BaseTextFormField::updateMultiLineHeight() {
    // Tall enough for maxLines lines; longer texts scroll.
    m_multi->ensurePolished();
    const int lines = m_options.maxLines;
    const int height = m_multi->fontMetrics().lineSpacing() * lines + 2 * m_multi->frameWidth() + 2;
    m_multi->setFixedHeight(height);
}

bool BaseTextFormField::validate() {
    const std::optional<QString> message =
        m_options.validator ? m_options.validator(text()) : std::optional<QString>();
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    return !message.has_value();
}

QString BaseTextFormField::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

} // namespace qv::kit
