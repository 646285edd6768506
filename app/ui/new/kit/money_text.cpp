#include "ui/new/kit/money_text.h"

#include "app_core/amount_parsing_proxy.h"
#include "l10n/texts.h"
#include "ui/new/kit/base_unit.h"

#include <QLocale>

namespace qv::newui {

MoneyText::MoneyText(Money amount, Options options, QWidget* parent)
    : QLabel(parent), m_amount(std::move(amount)), m_options(std::move(options)) {
    setObjectName(QStringLiteral("money_text"));
    m_link = new BaseUnitLink(this, {{m_amount.currency()}, true}, [this] { refresh(); });
    refresh();
}

QWidget* MoneyText::optional(const std::optional<Money>& amount, Options options, QWidget* parent) {
    if (amount)
        return new MoneyText(*amount, std::move(options), parent);
    auto* nothing = new QWidget(parent);
    nothing->setObjectName(QStringLiteral("money_text_none"));
    nothing->setFixedSize(0, 0);
    return nothing;
}

void MoneyText::refresh() {
    ++m_refreshes;
    const MoneySettingsState* found = m_link->state();
    if (!found) {
        setText(QString());
        setAccessibleName(QString());
        return;
    }
    const MoneySettingsState& state = *found;
    if (state.isHidden()) {
        setText(QString::fromUtf8(kHiddenMask));
        setAccessibleName(S::current().amount_hidden());
        return;
    }
    setAccessibleName(QString());
    const AmountParsingProxy units(state.bitcoinAmountDisplayMode);
    const bool baseUnit = m_amount.currency() && units.useSatoshi(*m_amount.currency());
    const QString locale = m_options.localeName.isEmpty() ? QLocale().name() : m_options.localeName;
    setText(m_options.showSymbol
                ? m_amount.toLocalStringWithSymbol(m_options.fractionalDigits, locale, baseUnit)
                : m_amount.toLocalStringWithPrecision(m_options.fractionalDigits, locale, baseUnit));
}

} // namespace qv::newui
