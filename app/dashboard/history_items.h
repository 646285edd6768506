#pragma once
// The rows of the history beside the wallet's own transactions: one item per stored trade, order,
// anonymous-payment invoice and payjoin session. Items are plain records; what they show is read from
// observable settings on every call, so an observer of them follows those settings.

#include "buy/order.h"
#include "core/payjoin_session.h"
#include "core/transaction_info.h"
#include "exchange/anonpay_invoice_info.h"
#include "exchange/trade.h"
#include "settings/settings_store.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class ActionListItem {
public:
    explicit ActionListItem(QString key) : key(std::move(key)) {}
    virtual ~ActionListItem() = default;

    // Identifies the item's row.
    QString key;
    virtual QDateTime date() const = 0;
    // The wallet transaction of a transaction row, else null.
    virtual const TransactionInfo* walletTransaction() const { return nullptr; }
    // Transaction rows compare by what they show; every other item is equal only to itself.
    virtual bool equals(const ActionListItem& other) const { return this == &other; }

    // The date as milliseconds since the epoch (a missing date sorts last), and its month as year × 12
    // + month − 1 in the date's own time zone. Each is worked out once: a listed record's date does not
    // change, and turning a local time into either asks the system's time zone.
    qint64 instant() const;
    int month() const;

private:
    mutable std::optional<qint64> m_instant;
    mutable std::optional<int> m_month;
};

using ActionListItemPtr = std::shared_ptr<ActionListItem>;

class TradeListItem : public ActionListItem {
public:
    explicit TradeListItem(Trade trade);
    Trade trade;
    // A trade without a creation time sorts as the epoch: last in the history.
    QDateTime date() const override;
};

class OrderListItem : public ActionListItem {
public:
    OrderListItem(Order order, std::shared_ptr<SettingsStore> settingsStore);
    Order order;
    std::shared_ptr<SettingsStore> settingsStore;
    QDateTime date() const override { return order.createdAt; }
    const BalanceDisplayMode* displayMode() const { return settingsStore->balanceDisplayMode.get(); }
    // "---" while balances are hidden.
    QString orderFormattedAmount() const;
};

class AnonpayTransactionListItem : public ActionListItem {
public:
    explicit AnonpayTransactionListItem(AnonpayInvoiceInfo transaction);
    AnonpayInvoiceInfo transaction;
    QDateTime date() const override { return transaction.createdAt; }
};

class PayjoinTransactionListItem : public ActionListItem {
public:
    // Only a session that has started can be listed: it needs its in-progress time.
    PayjoinTransactionListItem(QString sessionId, PayjoinSession session);
    QString sessionId; // the session's key in its box
    PayjoinSession session;
    // The wallet's transaction of the session, once the history has matched one.
    std::shared_ptr<TransactionInfo> transaction;
    QDateTime date() const override { return session.inProgressSince.value_or(QDateTime()); }
    QString status() const;
};

// The hidden-balance mode.
bool isHiddenBalance(const BalanceDisplayMode* mode);

} // namespace qv
