#pragma once
// The symbol of a currency alone, as the money settings of the nearest provider above it show it
// ("sats" in base units, else the symbol cut to 8 characters); it changes only when that currency's
// answer changes. Below no provider it shows nothing.

#include "core/crypto_currency.h"

#include <QLabel>

namespace qv::newui {

class BaseUnitLink;

class CurrencySymbolText : public QLabel {
    Q_OBJECT
public:
    explicit CurrencySymbolText(CryptoCurrency::Ptr currency, QWidget* parent = nullptr);

    int refreshCount() const { return m_refreshes; }

private:
    void refresh();

    CryptoCurrency::Ptr m_currency;
    BaseUnitLink* m_link;
    int m_refreshes = 0;
};

} // namespace qv::newui
