#pragma once
// A large centred amount field that grows with its text, followed by the currency's symbol in the same
// large type. It keeps what was typed or pasted as it is, never a different number: whether the text is
// an amount is for amountError to say and its owner to show.

#include "core/crypto_currency.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace qv::newui {

class CurrencySymbolText;

class FloatingAmountInput : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFontSize = 45;
    static constexpr int kGap = 8;

    // The symbol follows the money settings of the nearest provider above the input.
    explicit FloatingAmountInput(CryptoCurrency::Ptr currency,
                                 std::function<void(const QString&)> onChanged = {},
                                 QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    CurrencySymbolText* symbol() const { return m_symbol; }
    bool hasFocus() const { return m_hasFocus; }
    // The amount message of the text (in the currency's decimals, two without a currency); none for an
    // empty text or an amount.
    std::optional<QString> amountError() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QLineEdit* m_field;
    int m_decimals;
    CurrencySymbolText* m_symbol;
    std::function<void(const QString&)> m_onChanged;
    bool m_hasFocus = false;
};

} // namespace qv::newui
