#include "dashboard/trade_details_view_model.h"

#include "core_services/print_v.h"

#include <QLocale>

namespace qv {

namespace {

using P = ExchangeProviderDescription;

QString trimmedOr(const std::optional<QString>& text) {
    return text.value_or(QString());
}

} // namespace

bool isRetiredExchangeProvider(const ExchangeProviderDescription& provider) {
    return &provider == &P::xmrto() || &provider == &P::morphToken() || &provider == &P::all();
}

TradeDetailsViewModel::TradeDetailsViewModel(Trade opened, std::shared_ptr<ExchangeProviderClients> clients,
                                             Options options)
    : trade(std::make_shared<const Trade>(std::move(opened))), m_options(std::move(options)) {
    if (!m_options.save)
        m_options.save = [](Trade& t) { t.save(); };
    const ExchangeProviderDescription& provider = trade.get()->provider();
    if (clients && !isRetiredExchangeProvider(provider))
        m_client = clients->clientFor(provider);
    updateItems();
    if (m_client) {
        m_timer = std::make_unique<DetailRefreshTimer>(m_options.scheduler, [this] { (void)updateTrade(); });
        (void)updateTrade();
    }
}

TradeDetailsViewModel::~TradeDetailsViewModel() {
    *m_alive = false;
    cancel();
}

void TradeDetailsViewModel::cancel() {
    if (m_timer)
        m_timer->cancel();
}

std::optional<QString> TradeDetailsViewModel::getTrackUrl(const ExchangeProviderDescription& provider,
                                                          const Trade& t) {
    return tradeTrackUrl(provider, t);
}

QCoro::Task<void> TradeDetailsViewModel::updateTrade() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<ExchangeProvider> client = m_client;
    const QString id = trade.get()->id;
    try {
        const Trade fresh = co_await client->findTradeById(id);
        if (!*alive)
            co_return;
        Trade merged = *trade.get();
        merged.mergeFindTradeByIdResult(fresh);
        m_options.save(merged);
        reactive::runInAction([&] { trade.set(std::make_shared<const Trade>(std::move(merged))); });
        updateItems();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Trade ") + id + QStringLiteral(" refresh failed: ") +
               QString::fromUtf8(e.what()));
    }
}

void TradeDetailsViewModel::updateItems() {
    const Trade& t = *trade.get();
    const ExchangeProviderDescription& provider = t.provider();
    DetailRows rows;
    if (!m_client)
        rows.push_back(std::make_shared<TradeProviderUnsupportedItem>(
            provider.title() + QStringLiteral(" is no longer supported!")));
    rows.push_back(std::make_shared<DetailsListStatusItem>(QStringLiteral("Status"), t.state().title()));
    if (t.from && t.to) {
        const QString created =
            t.createdAt ? QLocale(m_options.languageCode)
                              .toString(t.createdAt->toLocalTime(), QStringLiteral("HH:mm  MMMM d, yyyy"))
                        : QString();
        rows.push_back(TradeDetailsListCardItem::tradeDetails(t.id, created, *t.from, *t.to, t.extraId,
                                                              copyWithNotice(t.id)));
    }
    if (t.toAddressExtraId && !t.toAddressExtraId->isEmpty() && t.to) {
        const bool tag = memoLabelTypeFor(*t.to) == MemoLabelType::destinationTag;
        rows.push_back(std::make_shared<StandartListItem>(
            tag ? QStringLiteral("Destination tag:") : QStringLiteral("Memo"), *t.toAddressExtraId));
    }
    rows.push_back(std::make_shared<StandartListItem>(QStringLiteral("Provider"), provider.title()));
    if (const std::optional<QString> link = getTrackUrl(provider, t)) {
        const UrlOpener opener = m_options.openUrl;
        rows.push_back(std::make_shared<TrackTradeListItem>(
            QStringLiteral("Track"), *link, [opener, link] { openHttpsLink(opener, *link); }));
    }
    if (t.isRefund.value_or(false))
        rows.push_back(
            std::make_shared<StandartListItem>(QStringLiteral("Refund"), trimmedOr(t.refundAddress)));
    if (&provider == &P::trocador()) {
        const QString name = trimmedOr(t.providerName);
        rows.push_back(
            std::make_shared<StandartListItem>(name + QStringLiteral(" ID: "), trimmedOr(t.providerId)));
        if (t.password && !t.password->isEmpty())
            rows.push_back(
                std::make_shared<StandartListItem>(name + QStringLiteral(" Password"), *t.password));
    }
    if (&provider == &P::swapsXyz() && t.txId && !t.txId->isEmpty())
        rows.push_back(std::make_shared<StandartListItem>(QStringLiteral("Transaction ID"), *t.txId));
    reactive::runInAction([&] { items.set(std::move(rows)); });
}

QString TradeDetailsViewModel::toString() const {
    QStringList rows;
    for (const DetailRow& r : items.get())
        rows << r->title + QLatin1Char('=') + r->value;
    return QStringLiteral("trade: ") + trade.get()->id + QStringLiteral(",\nitems: ") + rows.join(u';');
}

} // namespace qv
