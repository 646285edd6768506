#pragma once
// A large centred amount field that grows with its text, followed by the currency's symbol in the same
// large type. It takes digits with at most one separator (a point or a comma); an edit that would leave
// anything else is refused and the field keeps its text and cursor, so a typo never wipes an amount.

#include "core/crypto_currency.h"

#include <QValidator>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace qv::newui {

class CurrencySymbolText;

// "^\d*[.,]?\d*$" over the whole text; anything else is invalid (never intermediate).
class AmountValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QLineEdit* m_field;
    CurrencySymbolText* m_symbol;
    std::function<void(const QString&)> m_onChanged;
    bool m_hasFocus = false;
};

} // namespace qv::newui
