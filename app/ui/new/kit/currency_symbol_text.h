#pragma once
// The symbol of a currency alone, as the money settings show it ("sats" in base units, else the symbol
// cut to 8 characters); it changes only when that currency's answer changes.

#include "core/crypto_currency.h"

#include <qvreactive/disposer.h>

#include <QLabel>

namespace qv {
class MoneySettingsCubit;
}

namespace qv::newui {

class CurrencySymbolText : public QLabel {
    Q_OBJECT
public:
    // The holder must outlive the text.
    CurrencySymbolText(MoneySettingsCubit& money, CryptoCurrency::Ptr currency, QWidget* parent = nullptr);

    int refreshCount() const { return m_refreshes; }

private:
    void refresh();

    MoneySettingsCubit& m_money;
    CryptoCurrency::Ptr m_currency;
    reactive::Disposer m_watch;
    int m_refreshes = 0;
};

} // namespace qv::newui
