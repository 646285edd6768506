#pragma once
// An amount as the money settings of the nearest provider above it show it: in coins or satoshi, with or
// without its symbol, or a mask while balances are hidden. It changes only when its currency's unit or
// symbol changes, or when the hidden mode flips. Below no provider it shows nothing.

#include "core/money.h"

#include <QLabel>

#include <optional>

namespace qv::newui {

class BaseUnitLink;

struct MoneyTextOptions {
    int fractionalDigits = 8;
    bool showSymbol = true;
    // The interface's locale when empty ("en", "de_DE").
    QString localeName;
};

class MoneyText : public QLabel {
    Q_OBJECT
public:
    static constexpr const char* kHiddenMask = "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF";
    using Options = MoneyTextOptions;

    MoneyText(Money amount, Options options, QWidget* parent = nullptr);
    explicit MoneyText(Money amount, QWidget* parent = nullptr)
        : MoneyText(std::move(amount), Options{}, parent) {}

    // A text for the amount, or an empty widget that takes no space when there is none.
    static QWidget* optional(const std::optional<Money>& amount, Options options = {},
                             QWidget* parent = nullptr);

    int refreshCount() const { return m_refreshes; }

private:
    void refresh();

    Money m_amount;
    Options m_options;
    BaseUnitLink* m_link;
    int m_refreshes = 0;
};

} // namespace qv::newui
