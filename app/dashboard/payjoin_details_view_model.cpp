#include "dashboard/payjoin_details_view_model.h"

#include "core/state_error.h"
#include "dashboard/transaction_details_view_model.h"

#include <QLocale>

namespace qv {

PayjoinDetailsViewModel::PayjoinDetailsViewModel(QString id, std::shared_ptr<TransactionInfo> tx,
                                                 std::shared_ptr<qvbox::Box> sessions, Options options)
    : sessionId(std::move(id)), transactionInfo(std::move(tx)), m_box(std::move(sessions)),
      m_options(std::move(options)) {
    reload();
    const qvbox::Key key(sessionId.toStdString());
    m_listener = m_box.watch([this, key](const BoxEvent& event) {
        if (event.key == key && !event.deleted) {
            reload();
        }
    });
}

void PayjoinDetailsViewModel::reload() {
    const std::optional<qvbox::Value> value = m_box.box()->get(qvbox::Key(sessionId.toStdString()));
    const auto record = value ? value->as<PayjoinSession>() : nullptr;
    if (!record)
        throw StateError(QStringLiteral("No payjoin session ") + sessionId);
    reactive::runInAction([&] { payjoinSession.set(std::make_shared<const PayjoinSession>(*record)); });
    updateItems();
}

QString PayjoinDetailsViewModel::statusText() const {
    const QString& status = payjoinSession.get()->status;
    if (status == QLatin1String("success"))
        return transactionInfo && !transactionInfo->isPending() ? QStringLiteral("Successful")
                                                                : QStringLiteral("Awaiting Transaction");
    if (status == QLatin1String("inProgress"))
        return QStringLiteral("In Progress");
    if (status == QLatin1String("unrecoverable"))
        return QStringLiteral("Error");
    return status;
}

void PayjoinDetailsViewModel::updateItems() {
    const PayjoinSession& s = *payjoinSession.get();
    const QLocale locale(m_options.languageCode);
    const QString plainDate = QStringLiteral("MMMM d, yyyy, HH:mm");
    DetailRows rows;
    rows.push_back(
        std::make_shared<DetailsListStatusItem>(QStringLiteral("Status: "), statusText(), s.status));
    const qint64 amount = s.rawAmount ? s.rawAmount->toLongLong() : 0;
    rows.push_back(std::make_shared<TradeDetailsListCardItem>(
        (s.sender ? QStringLiteral("Outgoing") : QStringLiteral("Incoming")) + QStringLiteral(" Payjoin"),
        locale.toString(s.inProgressSince.value_or(QDateTime()).toLocalTime(), plainDate),
        bitcoinAmountText(amount) + QStringLiteral(" BTC"), [](DetailRowContext&) {}));
    if (s.error && !s.error->isEmpty())
        rows.push_back(std::make_shared<StandartListItem>(QStringLiteral("Error"), *s.error));
    if (s.txId && !s.txId->isEmpty() && transactionInfo) {
        rows.push_back(std::make_shared<StandartListItem>(
            QStringLiteral("Transaction ID"), *s.txId,
            QStringLiteral("standard_list_item_transaction_details_id_key")));
        const QString link = mempoolTransactionUrl(*s.txId, m_options.testnet);
        const UrlOpener opener = m_options.openUrl;
        rows.push_back(std::make_shared<BlockExplorerListItem>(
            QStringLiteral("View in Block Explorer"),
            QStringLiteral("View Transaction on ") + QUrl(link).host(),
            QStringLiteral("block_explorer_list_item_wallet_type_key"),
            [opener, link] { openHttpsLink(opener, link); }));
    }
    if (transactionInfo) {
        const TransactionInfo& tx = *transactionInfo;
        rows.push_back(std::make_shared<StandartListItem>(
            QStringLiteral("Date"), locale.toString(tx.date().toLocalTime(), plainDate),
            QStringLiteral("standard_list_item_transaction_details_date_key")));
        rows.push_back(std::make_shared<StandartListItem>(
            QStringLiteral("Confirmations"), QString::number(tx.confirmations()),
            QStringLiteral("standard_list_item_transaction_confirmations_key")));
        rows.push_back(std::make_shared<StandartListItem>(
            QStringLiteral("Height"), QString::number(tx.height().value_or(0)),
            QStringLiteral("standard_list_item_transaction_details_height_key")));
        if (tx.fee())
            rows.push_back(std::make_shared<StandartListItem>(
                QStringLiteral("Fee"), tx.fee()->toStringWithSymbol(),
                QStringLiteral("standard_list_item_transaction_details_fee_key")));
    }
    reactive::runInAction([&] { items.set(std::move(rows)); });
}

QString PayjoinDetailsViewModel::toString() const {
    return QStringLiteral("payjoinSession: ") + sessionId + QLatin1Char(' ') + payjoinSession.get()->status;
}

} // namespace qv
