#pragma once
// The sheet in which the user picks a fiat currency (or, where the page allows it, the one coin offered
// beside them): the current choice, the coin, five popular currencies and all of them by name, with a
// search at the foot. Each choice is reported before the sheet closes; the close button reports nothing.

#include "core/crypto_currency.h"

#include <QWidget>

#include <functional>

class QScrollArea;

namespace qv {
class FiatCurrency;
}

namespace qv::newui {

class CurrencyPickerSearchField;
class ModalSheet;

struct FiatPickerArgs {
    // The current choice: a fiat currency, or the coin when the coin is chosen.
    const FiatCurrency* selectedFiat = nullptr;
    CryptoCurrency::Ptr selectedCrypto;
    std::function<void(const FiatCurrency&)> onSelected;
    CryptoCurrency::Ptr cryptoOption;
    std::function<void(const CryptoCurrency::Ptr&)> onCryptoSelected;
};

class FiatCurrencyPickerSheet : public QWidget {
    Q_OBJECT
public:
    // `close` closes the sheet that holds it.
    FiatCurrencyPickerSheet(FiatPickerArgs args, std::function<void()> close, QWidget* parent = nullptr);

    static ModalSheet* show(QWidget* context, FiatPickerArgs args);

    CurrencyPickerSearchField* searchField() const { return m_search; }
    // The section headers now shown, in order ("No matches" shows none).
    QStringList sectionTitles() const;

private:
    void retranslate();
    void rebuild();
    QWidget* fiatRow(const FiatCurrency& currency, bool marked);
    QWidget* cryptoRow(const CryptoCurrency::Ptr& currency, bool marked);
    void chooseFiat(const FiatCurrency& currency);
    void chooseCrypto(const CryptoCurrency::Ptr& currency);

    FiatPickerArgs m_args;
    std::function<void()> m_close;
    QScrollArea* m_scroll;
    CurrencyPickerSearchField* m_search;
    QStringList m_sections;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace qv::newui
