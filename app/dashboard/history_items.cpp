#include "dashboard/history_items.h"

#include "dashboard/date_section_items.h"

#include <QTimeZone>

namespace qv {

qint64 ActionListItem::instant() const {
    if (!m_instant)
        m_instant = itemInstant(date());
    return *m_instant;
}

int ActionListItem::month() const {
    if (!m_month) {
        const QDate day = date().date();
        m_month = day.year() * 12 + day.month() - 1;
    }
    return *m_month;
}

bool isHiddenBalance(const BalanceDisplayMode* mode) {
    return mode == &BalanceDisplayMode::hiddenBalance();
}

TradeListItem::TradeListItem(Trade t)
    : ActionListItem(QStringLiteral("trade_list_item_") + t.id + QStringLiteral("_key")),
      trade(std::move(t)) {}

QDateTime TradeListItem::date() const {
    return trade.createdAt.value_or(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
}

OrderListItem::OrderListItem(Order o, std::shared_ptr<SettingsStore> settings)
    : ActionListItem(QStringLiteral("order_list_item_") + o.id + QStringLiteral("_key")), order(std::move(o)),
      settingsStore(std::move(settings)) {}

QString OrderListItem::orderFormattedAmount() const {
    if (isHiddenBalance(displayMode()))
        return QStringLiteral("---");
    return order.amountFormatted();
}

AnonpayTransactionListItem::AnonpayTransactionListItem(AnonpayInvoiceInfo invoice)
    : ActionListItem(invoice.listKey()), transaction(std::move(invoice)) {}

PayjoinTransactionListItem::PayjoinTransactionListItem(QString id, PayjoinSession s)
    : ActionListItem(QStringLiteral("payjoin_transaction_list_item_") + id + QStringLiteral("_key")),
      sessionId(std::move(id)), session(std::move(s)) {}

QString PayjoinTransactionListItem::status() const {
    if (session.status == QLatin1String("success"))
        return transaction && !transaction->isPending() ? QStringLiteral("Successful")
                                                        : QStringLiteral("Awaiting Transaction");
    if (session.status == QLatin1String("inProgress"))
        return QStringLiteral("In Progress");
    if (session.status == QLatin1String("unrecoverable"))
        return QStringLiteral("Error");
    return session.status;
}

} // namespace qv
