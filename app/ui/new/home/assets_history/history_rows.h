#pragma once
// One history entry as the list draws it: what stands in each place of its card (or the header text),
// its key and its join with the neighbours. Built from the dashboard's items on demand, so a list of
// thousands of entries makes only the rows it shows.

#include "app_core/amount_parsing_proxy.h"
#include "core/wallet_base.h"
#include "dashboard/history_items.h"
#include "ui/new/home/assets_history/history_rules.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace qv::newui {

enum class HistoryRowKind { header, transaction, trade, order, payjoin, anonpay, unknown };

// How the leading box is filled.
enum class HistoryLeading {
    none,
    directionIcon, // `icon` tinted green (incoming) or in the inverse surface colour (outgoing)
    lightning,     // the Lightning icon with the direction mark `mark` in a small circle
    asset,         // the asset's icon `icon`, `badge` in a white corner badge; half opacity while pending
    pair,          // `icon` and, offset, `secondIcon`
    roundImage,    // `icon` clipped to a circle
    image,         // `icon` at its natural size
};

// The row's texts laid out for one card width, made at its first paint and kept with the row.
struct HistoryRowTexts;

struct HistoryRowView {
    HistoryRowKind kind = HistoryRowKind::unknown;
    QString key;
    QString title;
    QString titleIcon; // after the title (a trade's provider)
    QString subtitle;
    QString amount;
    QString amountBadge; // after the amount (a trade's target chain)
    QString status;
    QString statusBadge;
    HistoryLeading leading = HistoryLeading::none;
    QString icon;
    QString secondIcon;
    QString badge;
    QString mark;
    QString fallbackLetters; // drawn when `icon` is empty
    bool outgoing = false;
    bool pending = false;
    bool firstRow = false; // a header at the top of the list has no space above it
    RowJoin join;
    mutable std::shared_ptr<HistoryRowTexts> texts;
};

// What a row needs besides its item.
struct HistoryRowContext {
    std::shared_ptr<WalletBase> wallet;
    bool balancesHidden = false;
    std::shared_ptr<const AmountParsingProxy> amountProxy;
    std::shared_ptr<const HistoryDateFormat> dates;
    std::function<QDateTime()> now;
};

HistoryRowView historyRowView(const std::vector<ActionListItemPtr>& items, std::size_t index,
                              bool roundFirstRow, const HistoryRowContext& context);

// A currency's icon for the trade tiles: the table currency found by its title and tag, else its own,
// else the one its name finds; empty when none has one.
QString tradeCurrencyIcon(const CryptoCurrency::Ptr& currency);
QString tradeCurrencyChainBadge(const CryptoCurrency::Ptr& currency);
// The shortest decimal form that always has a fraction ("12.0").
QString shortestDecimal(double value);

} // namespace qv::newui
