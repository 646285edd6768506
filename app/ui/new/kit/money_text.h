#pragma once
// An amount as the money settings show it: in coins or satoshi, with or without its symbol, or a mask
// while balances are hidden. It changes only when its currency's unit or symbol changes, or when the
// hidden mode flips.

#include "core/money.h"

#include <qvreactive/disposer.h>

#include <QLabel>

#include <optional>

namespace qv {
class MoneySettingsCubit;
}

namespace qv::newui {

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

    // The holder must outlive the text.
    MoneyText(MoneySettingsCubit& money, Money amount, Options options, QWidget* parent = nullptr);
    MoneyText(MoneySettingsCubit& money, Money amount, QWidget* parent = nullptr)
        : MoneyText(money, std::move(amount), Options{}, parent) {}

    // A text for the amount, or an empty widget that takes no space when there is none.
    static QWidget* optional(MoneySettingsCubit& money, const std::optional<Money>& amount,
                             Options options = {}, QWidget* parent = nullptr);

    int refreshCount() const { return m_refreshes; }

private:
    void refresh();

    MoneySettingsCubit& m_money;
    Money m_amount;
    Options m_options;
    reactive::Disposer m_unitWatch;
    reactive::Disposer m_hiddenWatch;
    int m_refreshes = 0;
};

} // namespace qv::newui
