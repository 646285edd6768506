#include "ui/new/kit/currency_symbol_text.h"

#include "ui/new/kit/base_unit.h"

namespace qv::newui {

CurrencySymbolText::CurrencySymbolText(CryptoCurrency::Ptr currency, QWidget* parent)
    : QLabel(parent), m_currency(std::move(currency)) {
    setObjectName(QStringLiteral("currency_symbol_text"));
    m_link = new BaseUnitLink(this, {{m_currency}, false}, [this] { refresh(); });
    refresh();
}

void CurrencySymbolText::refresh() {
    ++m_refreshes;
    const MoneySettingsState* state = m_link->state();
    setText(m_currency && state ? state->getSymbol(*m_currency) : QString());
}

} // namespace qv::newui
