#include "ui/classic/kit/base_text_form_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

Qt::InputMethodHints hintsFor(const BaseTextFormFieldOptions& o) {
    Qt::InputMethodHints hints;
    switch (o.keyboardType) {
    case KeyboardType::text:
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
    }
    if (!o.autocorrect || !o.enableSuggestions)
        hints |= Qt::ImhNoPredictiveText;
    // Passwords and texts the input method must not learn from are marked sensitive.
    if (o.obscureText || !o.enableIMEPersonalizedLearning.value_or(true))
        hints |= Qt::ImhSensitiveData;
    if (o.obscureText)
        hints |= Qt::ImhHiddenText | Qt::ImhNoAutoUppercase;
    return hints;
}

} // namespace

BaseTextFormField::BaseTextFormField(BaseTextFormFieldOptions options, QWidget* parent)
    : QFrame(parent), m_options(std::move(options)) {
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);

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

    m_edit = new QLineEdit(m_box);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(m_options.hintText);
    m_edit->setAlignment(m_options.textAlign | Qt::AlignVCenter);
    m_edit->setEchoMode(m_options.obscureText ? QLineEdit::Password : QLineEdit::Normal);
    m_edit->setInputMethodHints(hintsFor(m_options));
    m_edit->setReadOnly(m_options.readOnly);
    m_edit->setEnabled(m_options.enabled);
    // Never focuses itself; the page decides where focus goes.
    m_edit->setFocusPolicy(Qt::ClickFocus);
    if (!m_options.enableInteractiveSelection) {
        m_edit->setContextMenuPolicy(Qt::NoContextMenu);
        m_edit->setDragEnabled(false);
    }
    QString editCss = QStringLiteral("QLineEdit { background: transparent; border: none; ");
    if (m_options.textStyle) {
        editCss += m_options.textStyle->css();
    } else {
        m_edit->setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
        m_edit->setProperty("textSize", QStringLiteral("16"));
        m_edit->setProperty("foregroundRole", colorRoleName(ColorRole::onSurface));
    }
    editCss += QStringLiteral(" }");
    m_edit->setStyleSheet(editCss);
    if (m_options.placeholderTextStyle && m_options.placeholderTextStyle->color.isValid()) {
        QPalette palette = m_edit->palette();
        palette.setColor(QPalette::PlaceholderText, m_options.placeholderTextStyle->color);
        m_edit->setPalette(palette);
    }
    m_edit->setObjectName(m_options.key.isEmpty() ? QStringLiteral("base_text_form_field_edit")
                                                  : m_options.key + QStringLiteral("_edit"));
    row->addWidget(m_edit, 1);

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

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == m_currentText)
            return;
        m_previousText = m_currentText;
        m_currentText = text;
    });
    connect(m_edit, &QLineEdit::textEdited, this, &BaseTextFormField::onTextEdited);
    connect(m_edit, &QLineEdit::returnPressed, this, &BaseTextFormField::onReturnPressed);
}

QString BaseTextFormField::text() const {
    return m_edit->text();
}

void BaseTextFormField::setText(const QString& text) {
    m_edit->setText(text);
}

void BaseTextFormField::onTextEdited(const QString& text) {
    // Whichever of the two signals came first, the text before this edit is the other one.
    const QString before = (m_currentText == text) ? m_previousText : m_currentText;
    TextEditValue oldValue{before, static_cast<int>(before.size()), static_cast<int>(before.size()), -1, -1};
    TextEditValue value{text, m_edit->cursorPosition(), m_edit->cursorPosition(), -1, -1};
    for (const TextInputFormatter& formatter : m_options.inputFormatters)
        value = formatter(oldValue, value);
    if (value.text != text) {
        const QSignalBlocker blocker(m_edit);
        m_edit->setText(value.text);
        const int cursor =
            value.selectionExtent >= 0 ? value.selectionExtent : static_cast<int>(value.text.size());
        m_edit->setCursorPosition(std::min(cursor, static_cast<int>(value.text.size())));
    }
    m_previousText = value.text;
    m_currentText = value.text;
    if (value.text != before && m_options.onChanged)
        m_options.onChanged(value.text);
}

void BaseTextFormField::onReturnPressed() {
    if (m_options.onFieldSubmitted)
        m_options.onFieldSubmitted(m_edit->text());
    else if (m_options.onSubmit)
        m_options.onSubmit(m_edit->text());
}

bool BaseTextFormField::validate() {
    const std::optional<QString> message =
        m_options.validator ? m_options.validator(m_edit->text()) : std::optional<QString>();
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    return !message.has_value();
}

QString BaseTextFormField::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

} // namespace qv::kit
