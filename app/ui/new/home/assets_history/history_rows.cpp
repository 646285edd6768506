#include "ui/new/home/assets_history/history_rows.h"

#include "core/amount_text.h"
#include "dashboard/date_section_items.h"
#include "dashboard/transaction_details_view_model.h"
#include "dashboard/transaction_list_item.h"
#include "l10n/texts.h"

#include <QRegularExpression>

namespace qv::newui {

namespace {

QString pathOf(const std::optional<QString>& path) {
    return path.value_or(QString());
}

QString iconOf(const CryptoCurrency::Ptr& currency) {
    return currency ? pathOf(currency->iconPath()) : QString();
}

QString dateText(const HistoryRowContext& context, const QDateTime& date) {
    const QDateTime now = context.now ? context.now() : QDateTime::currentDateTime();
    return context.dates->transactionDate(date.isValid() ? date : now, now);
}

void transactionRow(const TransactionListItem& item, const HistoryRowContext& context, HistoryRowView& view) {
    const TransactionInfo& tx = *item.transaction;
    const bool tokens = item.hasTokens();
    CryptoCurrency::Ptr asset =
        isLightning(tx) ? CryptoCurrency::deserialize(currency_raw::btcln) : item.assetOfTransaction();
    // A token transaction whose asset is unknown is still the user's money moving: it is drawn with the
    // wallet's own coin rather than left out.
    if (tokens && !asset && context.wallet)
        asset = context.wallet->currency();
    view.kind = HistoryRowKind::transaction;
    view.key = QStringLiteral("home_page_transaction_") + tx.id() + QStringLiteral("_key");
    view.title =
        item.formattedTitle() + (context.wallet ? getTransactionType(*context.wallet, tx) : QString());
    view.subtitle = dateText(context, tx.date());
    view.amount = item.formattedCryptoAmount();
    view.status = item.formattedFiatAmount();
    view.outgoing = tx.direction() == TransactionDirection::outgoing;
    view.pending = tx.isPending();
    const bool incoming = !view.outgoing;
    if (asset && asset->raw() == currency_raw::btcln) {
        view.leading = HistoryLeading::lightning;
        view.icon = QStringLiteral("assets/new-ui/lightning-icon.svg");
        view.mark = view.pending ? (incoming ? QStringLiteral("assets/new-ui/history-receiving.svg")
                                             : QStringLiteral("assets/new-ui/history-sending.svg"))
                                 : (incoming ? QStringLiteral("assets/new-ui/token-received.svg")
                                             : QStringLiteral("assets/new-ui/token-sent.svg"));
    } else if (!tokens) {
        view.leading = HistoryLeading::directionIcon;
        view.icon = view.pending ? (incoming ? QStringLiteral("assets/new-ui/history-receiving.svg")
                                             : QStringLiteral("assets/new-ui/history-sending.svg"))
                                 : (incoming ? QStringLiteral("assets/new-ui/history-received.svg")
                                             : QStringLiteral("assets/new-ui/history-sent.svg"));
    } else {
        view.leading = HistoryLeading::asset;
        view.icon = iconOf(asset);
        view.fallbackLetters = asset ? leadingLetters(asset->name()) : QString();
        view.badge = context.wallet ? chainIconPathFor(*context.wallet->currency()) : QString();
    }
}

void tradeRow(const TradeListItem& item, const HistoryRowContext& context, HistoryRowView& view) {
    const Trade& trade = item.trade;
    view.kind = HistoryRowKind::trade;
    view.key = item.key;
    view.title = trade.state().title();
    try {
        view.titleIcon = trade.provider().image();
    } catch (const std::exception&) {
        // A provider number this build does not know shows no logo.
    }
    view.subtitle = dateText(context, trade.createdAt.value_or(QDateTime()));
    const QString sent =
        context.balancesHidden ? QStringLiteral("---") : withMaxDecimals(trade.amountFormatted(), 8);
    const QString received =
        context.balancesHidden ? QStringLiteral("---") : withMaxDecimals(trade.receiveAmountFormatted(), 8);
    view.amount =
        QStringLiteral("+") + received + (trade.to ? QStringLiteral(" ") + trade.to->title() : QString());
    view.status =
        QStringLiteral("-") + sent + (trade.from ? QStringLiteral(" ") + trade.from->title() : QString());
    view.amountBadge = tradeCurrencyChainBadge(trade.to);
    view.statusBadge = tradeCurrencyChainBadge(trade.from);
    if (trade.from && trade.to) {
        view.leading = HistoryLeading::pair;
        view.icon = tradeCurrencyIcon(trade.from);
        view.secondIcon = tradeCurrencyIcon(trade.to);
    }
}

void orderRow(const OrderListItem& item, const HistoryRowContext& context, HistoryRowView& view) {
    view.kind = HistoryRowKind::order;
    view.key = item.key;
    view.leading = HistoryLeading::image;
    view.icon = QStringLiteral("assets/images/qovapay.png");
    view.title = QStringLiteral("Order");
    view.subtitle = dateText(context, item.order.createdAt);
    view.amount = item.orderFormattedAmount();
}

void payjoinRow(const PayjoinTransactionListItem& item, const HistoryRowContext& context,
                HistoryRowView& view) {
    view.kind = HistoryRowKind::payjoin;
    view.key = item.key;
    view.leading = HistoryLeading::roundImage;
    view.icon = QStringLiteral("assets/images/payjoin.png");
    view.outgoing = item.session.sender.has_value();
    view.title =
        (view.outgoing ? S::current().outgoing() : S::current().incoming()) + QStringLiteral(" Payjoin");
    view.subtitle = dateText(context, item.date());
    const CryptoCurrency::Ptr btc = CryptoCurrency::deserialize(currency_raw::btc);
    const std::optional<Money> amount =
        Money::tryParse(item.session.rawAmount.value_or(QStringLiteral("0")), btc, true);
    const Money shown = amount.value_or(Money::zero(btc));
    const QString text = context.amountProxy ? context.amountProxy->asDisplayString(shown) : shown.toString();
    // The session is always in bitcoin; the linked transaction's sender address is no unit.
    view.amount = text + QStringLiteral(" BTC");
    view.status = item.status();
}

void anonpayRow(const AnonpayTransactionListItem& item, const HistoryRowContext& context,
                HistoryRowView& view) {
    const AnonpayInvoiceInfo& invoice = item.transaction;
    view.kind = HistoryRowKind::anonpay;
    view.key = item.key;
    view.leading = HistoryLeading::roundImage;
    view.icon = QStringLiteral("assets/images/trocador.png");
    view.title = invoice.provider;
    view.subtitle = dateText(context, invoice.createdAt);
    if (invoice.fiatAmount) {
        view.amount = shortestDecimal(*invoice.fiatAmount) + QStringLiteral(" ") +
                      invoice.fiatEquiv.value_or(QString());
    } else {
        QString unit;
        try {
            unit = CryptoCurrency::fromFullName(invoice.coinTo)->name().toUpper();
        } catch (const std::exception&) {
            // An unknown coin name shows the amount alone.
        }
        view.amount =
            (invoice.amountTo ? shortestDecimal(*invoice.amountTo) : QString()) + QStringLiteral(" ") + unit;
    }
    view.amount = view.amount.trimmed();
}

} // namespace

QString shortestDecimal(double value) {
    QString text = QString::number(value, 'g', 17);
    // The shortest text that reads back as the same number.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(value, 'g', precision);
        if (candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    if (text.contains(QLatin1Char('e')))
        text = QString::number(value, 'f', 8).remove(QRegularExpression(QStringLiteral("0+$")));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    if (text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('0');
    return text;
}

namespace {

using PathOf = const std::optional<QString>& (CryptoCurrency::*)() const;

QString nonEmpty(const CryptoCurrency::Ptr& currency, PathOf path) {
    return currency && ((*currency).*path)() ? ((*currency).*path)().value_or(QString()) : QString();
}

// The path of the table currency found by title and tag, else the currency's own, else the one the
// fallback finds; any error in a lookup gives an empty path.
QString tradeCurrencyPath(const CryptoCurrency::Ptr& currency, PathOf path,
                          const std::function<CryptoCurrency::Ptr()>& fallback) {
    if (!currency)
        return {};
    try {
        if (!currency->title().isEmpty()) {
            const QString found = nonEmpty(
                CryptoCurrency::safeParseCurrencyFromString(currency->title(), currency->tag()), path);
            if (!found.isEmpty())
                return found;
        }
        const QString own = nonEmpty(currency, path);
        if (!own.isEmpty())
            return own;
        return nonEmpty(fallback(), path);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

QString tradeCurrencyIcon(const CryptoCurrency::Ptr& currency) {
    return tradeCurrencyPath(currency, &CryptoCurrency::iconPath, [&]() -> CryptoCurrency::Ptr {
        return currency->name().isEmpty() ? nullptr
                                          : CryptoCurrency::safeParseCurrencyFromString(currency->name());
    });
}

QString tradeCurrencyChainBadge(const CryptoCurrency::Ptr& currency) {
    return tradeCurrencyPath(currency, &CryptoCurrency::chainIconPath, [&]() -> CryptoCurrency::Ptr {
        return currency->tag() && !currency->tag()->isEmpty() ? CryptoCurrency::fromString(*currency->tag())
                                                              : nullptr;
    });
}

HistoryRowView historyRowView(const std::vector<ActionListItemPtr>& items, std::size_t index,
                              bool roundFirstRow, const HistoryRowContext& context) {
    HistoryRowView view;
    const ActionListItem* item = items[index].get();
    view.firstRow = index == 0;
    if (const auto* special = dynamic_cast<const SpecificDateSectionItem*>(item)) {
        view.kind = HistoryRowKind::header;
        view.key = item->key;
        view.title = special->text();
        return view;
    }
    if (isDateHeader(item)) {
        view.kind = HistoryRowKind::header;
        view.key = item->key;
        view.title = context.dates->monthHeader(item->date());
        return view;
    }
    view.join = rowJoinAt(items, index, roundFirstRow);
    if (const auto* tx = dynamic_cast<const TransactionListItem*>(item))
        transactionRow(*tx, context, view);
    else if (const auto* trade = dynamic_cast<const TradeListItem*>(item))
        tradeRow(*trade, context, view);
    else if (const auto* order = dynamic_cast<const OrderListItem*>(item))
        orderRow(*order, context, view);
    else if (const auto* payjoin = dynamic_cast<const PayjoinTransactionListItem*>(item))
        payjoinRow(*payjoin, context, view);
    else if (const auto* invoice = dynamic_cast<const AnonpayTransactionListItem*>(item))
        anonpayRow(*invoice, context, view);
    else
        view.key = item->key;
    return view;
}

} // namespace qv::newui
