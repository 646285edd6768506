#include "ui/classic/kit/number_text_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace qv::kit {

namespace {

QToolButton* arrowButton(Qt::ArrowType arrow, const QString& name, int width) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setFixedSize(width, width);
    button->setIconSize(QSize(width, width));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(false);
    return button;
}

// value + delta, held at the ends of the 64-bit range instead of wrapping.
qint64 saturatingAdd(qint64 value, qint64 delta) {
    qint64 sum = 0;
    if (!__builtin_add_overflow(value, delta, &sum))
        return sum;
    return delta > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// At most `maxLength` characters: a longer edit is cut to that length, or refused when the text already
// had that length and no selection was replaced.
TextEditValue limitLength(const TextEditValue& oldValue, const TextEditValue& newValue, int maxLength) {
    if (maxLength <= 0 || newValue.text.size() <= maxLength)
        return newValue;
    if (oldValue.text.size() == maxLength && oldValue.selectionBase == oldValue.selectionExtent)
        return oldValue;
    TextEditValue cut = newValue;
    cut.text.truncate(maxLength);
    cut.selectionBase = std::min<int>(cut.selectionBase, maxLength);
    cut.selectionExtent = std::min<int>(cut.selectionExtent, maxLength);
    cut.composingStart = cut.composingEnd = -1;
    return cut;
}

void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

NumberTextField::NumberTextField(qint64 min, qint64 max, NumberTextFieldOptions options, QWidget* parent)
    : QWidget(parent), m_min(min), m_max(max), m_options(std::move(options)) {
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    m_decrease =
        arrowButton(Qt::LeftArrow, QStringLiteral("number_text_field_decrease"), m_options.arrowsWidth);
    m_increase =
        arrowButton(Qt::RightArrow, QStringLiteral("number_text_field_increase"), m_options.arrowsWidth);
    connect(m_decrease, &QToolButton::clicked, this, &NumberTextField::decrement);
    connect(m_increase, &QToolButton::clicked, this, &NumberTextField::increment);

    // The formatter reads the bounds in force, so new bounds apply to the next keystroke.
    const TextInputFormatter inRange = [this](const TextEditValue& oldValue, const TextEditValue& newValue) {
        return NumberTextInputFormatter(m_min, m_max).formatEditUpdate(oldValue, newValue);
    };
    // After the range: no longer than the largest value written out.
    const TextInputFormatter maxLength = [this](const TextEditValue& oldValue, const TextEditValue& newValue) {
        return limitLength(oldValue, newValue, int(QString::number(m_max).size()));
    };
    m_field = new BaseTextFormField({.key = m_options.key.isEmpty() ? QString() : m_options.key + "_field",
                                     .keyboardType = KeyboardType::number,
                                     .textAlign = Qt::AlignHCenter,
                                     .inputFormatters = {inRange, maxLength},
                                     .enableInteractiveSelection = false,
                                     .onChanged = [this](const QString& text) { onTyped(text); },
                                     .prefixIcon = m_decrease,
                                     .prefixMinWidth = m_options.arrowsWidth,
                                     .suffixIcon = m_increase,
                                     .suffixMinWidth = m_options.arrowsWidth,
                                     .isDense = true,
                                     .contentPadding = QMargins()},
                                    this);
    row->addWidget(m_field);
    // A bare number in the title style on whatever lies behind: no fill, no border, no inner space,
    // the digits and the arrows sitting on the bottom line.
    if (auto* box = m_field->findChild<QFrame*>(QStringLiteral("base_text_form_field_box"))) {
        box->setProperty("backgroundRole", QVariant());
        box->setStyleSheet(QStringLiteral("QFrame#base_text_form_field_box { background: transparent; border: none; }"));
        if (auto* boxRow = qobject_cast<QHBoxLayout*>(box->layout())) {
            boxRow->setAlignment(m_decrease, Qt::AlignBottom);
            boxRow->setAlignment(m_increase, Qt::AlignBottom);
        }
        repolish(box);
    }
    QLineEdit* edit = m_field->lineEdit();
    edit->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    edit->setProperty("textStyle", textSlotName(TextSlot::titleMedium));
    edit->setProperty("textSize", QVariant());
    repolish(edit);
    updateArrows(parseWholeNumber(text()));
}

QString NumberTextField::text() const {
    return m_field->text();
}

void NumberTextField::setText(const QString& text) {
    m_field->setText(text);
    updateArrows(parseWholeNumber(text));
}

void NumberTextField::setRange(qint64 min, qint64 max) {
    m_min = min;
    m_max = max;
    updateArrows(parseWholeNumber(text()));
}

void NumberTextField::increment() {
    update(true);
}

void NumberTextField::decrement() {
    update(false);
}

void NumberTextField::update(bool increase) {
    const std::optional<qint64> current = parseWholeNumber(text());
    qint64 value = m_min;
    if (current)
        value = saturatingAdd(*current, increase ? m_options.step : -m_options.step);
    value = std::clamp(value, m_min, std::max(m_min, m_max));
    m_field->setText(QString::number(value));
    if (m_options.onChanged)
        m_options.onChanged(value);
    updateArrows(value);
    m_field->editor()->setFocus(Qt::OtherFocusReason);
}

void NumberTextField::onTyped(const QString& text) {
    const std::optional<qint64> value = parseWholeNumber(text);
    if (m_options.onChanged)
        m_options.onChanged(value);
    updateArrows(value);
}

void NumberTextField::updateArrows(std::optional<qint64> value) {
    m_canIncrement = !value || *value < m_max;
    m_canDecrement = !value || *value > m_min;
    m_increase->setEnabled(m_canIncrement);
    m_decrease->setEnabled(m_canDecrement);
}

} // namespace qv::kit
