#include "ui/new/kit/currency_symbol_text.h"

#include "settings/money_settings.h"

namespace qv::newui {

CurrencySymbolText::CurrencySymbolText(MoneySettingsCubit& money, CryptoCurrency::Ptr currency,
                                       QWidget* parent)
    : QLabel(parent), m_money(money), m_currency(std::move(currency)) {
    setObjectName(QStringLiteral("currency_symbol_text"));
    m_watch = m_money.watchBaseUnit({m_currency}, [this] { refresh(); });
    refresh();
}

void CurrencySymbolText::refresh() {
    ++m_refreshes;
    setText(m_currency ? m_money.state().getSymbol(*m_currency) : QString());
}

} // namespace qv::newui
