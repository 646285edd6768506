#include "dashboard/detail_rows.h"

#include "core/spl_token.h"
#include "core/tron_token.h"

namespace qv {

namespace {

int wholeOrZero(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The table entry itself, or a Tron or Solana token of that title; tokens of other chains never count.
bool counts(const CryptoCurrency& currency, int raw) {
    const CryptoCurrency::Ptr entry = CryptoCurrency::deserialize(raw);
    if (entry.get() == &currency)
        return true;
    const bool chainToken =
        dynamic_cast<const TronToken*>(&currency) || dynamic_cast<const SPLToken*>(&currency);
    return chainToken && currency.title() == entry->title();
}

} // namespace

ConfirmationsListItem::ConfirmationsListItem(QString title, QString value, std::optional<QString> key)
    : TransactionDetailsListItem(std::move(title), std::move(value), std::move(key)) {
    const QStringList parts = this->value.split(QLatin1Char('/'));
    current = wholeOrZero(parts.first());
    needed = wholeOrZero(parts.last());
}

std::shared_ptr<TradeDetailsListCardItem>
TradeDetailsListCardItem::tradeDetails(const QString& id, const QString& createdAt,
                                       const CryptoCurrency& from, const CryptoCurrency& to,
                                       const std::optional<QString>& extraId, DetailCardTap onTap) {
    std::optional<QString> extra;
    if (extraId) {
        QString label = QStringLiteral("Extra ID:");
        if (counts(from, currency_raw::xrp))
            label = QStringLiteral("Destination tag:");
        else if (counts(from, currency_raw::xlm))
            label = QStringLiteral("Memo");
        extra = label + QStringLiteral("  ") + *extraId;
    }
    return std::make_shared<TradeDetailsListCardItem>(QStringLiteral("ID  ") + id, createdAt,
                                                      from.title() + QStringLiteral(" → ") + to.title(),
                                                      std::move(onTap), std::move(extra));
}

DetailCardTap copyWithNotice(QString text) {
    return [text = std::move(text)](DetailRowContext& context) {
        context.copyToClipboard(text);
        context.showBar(QStringLiteral("Copied to Clipboard"));
    };
}

} // namespace qv
