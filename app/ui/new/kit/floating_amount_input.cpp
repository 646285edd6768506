#include "ui/new/kit/floating_amount_input.h"

#include "forms/amount_validator.h"
#include "l10n/texts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/currency_symbol_text.h"
#include "ui/new/kit/kit_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

namespace qv::newui {

FloatingAmountInput::FloatingAmountInput(CryptoCurrency::Ptr currency,
                                         std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), m_field(new QLineEdit(this)), m_decimals(currency ? currency->decimals() : 2),
      m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("floating_amount_input"));
    const int weight = 400;
    m_field->setObjectName(QStringLiteral("floating_amount_input_field"));
    // No typing filter: one that drops what it refuses turns "1e308" into 1308.
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setFrame(false);
    m_field->setFont(kitFont(kFontSize, weight));
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setTextMargins(0, 0, 0, 0);
    m_field->setAccessibleName(S::current().transaction_details_amount());
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; "
                                          "color: %1; }")
                               .arg(kit::cssColor(themeColor(kit::ColorRole::onSurface))));
    m_field->installEventFilter(this);
    m_symbol = new CurrencySymbolText(std::move(currency), this);
    m_symbol->setFont(kitFont(kFontSize, weight));
    m_symbol->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(kit::cssColor(themeColor(kit::ColorRole::onSurfaceVariant))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    row->addStretch(1);
    // Both use the same font, so their baselines line up in one centred row.
    row->addWidget(m_field, 0, Qt::AlignVCenter);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        refresh();
        if (m_onChanged)
            m_onChanged(text);
    });
    refresh();
}

std::optional<QString> FloatingAmountInput::amountError() const {
    return writtenAmountError(m_field->text(), m_decimals);
}

bool FloatingAmountInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_hasFocus = event->type() == QEvent::FocusIn;
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingAmountInput::refresh() {
    // The hint only while unfocused and empty, in the display style's own size.
    const bool hint = !m_hasFocus && m_field->text().isEmpty();
    m_field->setPlaceholderText(hint ? QStringLiteral("0.00") : QString());
    if (hint) {
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::PlaceholderText, themeColor(kit::ColorRole::onSurfaceVariant));
        m_field->setPalette(palette);
    }
    // The field draws its hint in its own font: while the hint shows (the field is empty) that is the
    // display style at its own size, else the amount's size.
    const int displaySize = kit::ThemeX::current().textStyle(kit::TextSlot::displayMedium).size;
    m_field->setFont(kitFont(hint ? displaySize : kFontSize, 400));
    const QFontMetrics metrics(m_field->font());
    const int textWidth = m_field->text().isEmpty()
                              ? (hint ? metrics.horizontalAdvance(QStringLiteral("0.00")) : 2)
                              : metrics.horizontalAdvance(m_field->text());
    // As wide as its content, with room for the cursor.
    m_field->setFixedWidth(textWidth + 6);
}

} // namespace qv::newui
