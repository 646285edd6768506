#include "dashboard/csv_export_service.h"

#include "core/transaction_description.h"
#include "core/number_text.h"
#include "dashboard/transaction_list_item.h"

#include <atomic_file/atomic_file.h>

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace qv {

namespace {

const QStringList kColumns = {
    QStringLiteral("record_type"), QStringLiteral("date_time"),    QStringLiteral("type"),
    QStringLiteral("amount"),      QStringLiteral("currency"),     QStringLiteral("fee"),
    QStringLiteral("tx_id"),       QStringLiteral("address"),      QStringLiteral("status"),
    QStringLiteral("note"),        QStringLiteral("from_amount"),  QStringLiteral("from_currency"),
    QStringLiteral("to_amount"),   QStringLiteral("to_currency"),  QStringLiteral("trade_id"),
    QStringLiteral("provider"),    QStringLiteral("confirmations")};

enum Column {
    recordType,
    dateTime,
    type,
    amount,
    currency,
    fee,
    txId,
    address,
    status,
    note,
    fromAmount,
    fromCurrency,
    toAmount,
    toCurrency,
    tradeId,
    provider,
    confirmations,
    columnCount
};

using Line = std::array<QString, columnCount>;

QString isoUtc(const QDateTime& time) {
    const QDateTime valid = time.isValid() ? time : QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    return valid.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString orEmpty(const std::optional<QString>& text) {
    return text.value_or(QString());
}

// The notes, read once: by record id, the first record of that id in the box's key order.
class NoteIndex {
public:
    explicit NoteIndex(const qvbox::Box* box) {
        if (!box)
            return;
        int position = 0;
        for (const qvbox::Key& key : box->keys()) {
            try {
                const std::optional<qvbox::Value> value = box->get(key);
                const auto record = value ? value->as<TransactionDescription>() : nullptr;
                if (record && !m_byId.contains(record->id))
                    m_byId.insert(record->id, {position, record->transactionNote.value_or(QString())});
            } catch (const std::exception&) {
                // A damaged record is no description.
            }
            ++position;
        }
    }

    // The record under the description key or the bare hash, whichever comes first in the box.
    QString noteOf(const QString& hash, const QString& primaryAddress) const {
        const auto full = m_byId.constFind(transactionDescriptionKey(hash, primaryAddress));
        const auto bare = m_byId.constFind(hash);
        if (full == m_byId.cend())
            return bare == m_byId.cend() ? QString() : bare->note;
        if (bare == m_byId.cend() || full->position < bare->position)
            return full->note;
        return bare->note;
    }

private:
    struct Entry {
        int position;
        QString note;
    };
    QHash<QString, Entry> m_byId;
};

QString counterparty(const TransactionInfo& tx) {
    const bool incoming = tx.direction() == TransactionDirection::incoming;
    const std::optional<QString>& direct = incoming ? tx.from() : tx.to();
    if (direct && !direct->isEmpty())
        return *direct;
    const std::optional<QStringList>& list = incoming ? tx.inputAddresses() : tx.outputAddresses();
    return list && !list->isEmpty() ? list->first() : QString();
}

Line transactionLine(const TransactionInfo& tx, const NoteIndex& notes, const QString& primaryAddress) {
    Line line;
    line[recordType] = QStringLiteral("transaction");
    line[dateTime] = isoUtc(tx.date());
    line[type] = tx.direction() == TransactionDirection::incoming ? QStringLiteral("incoming")
                                                                  : QStringLiteral("outgoing");
    line[amount] = tx.amount().toString();
    line[currency] = tx.amount().currency()->symbol();
    if (tx.fee() && !tx.fee()->isZero())
        line[fee] = tx.fee()->toString();
    line[txId] = tx.id();
    line[address] = counterparty(tx);
    line[status] = tx.isPending() ? QStringLiteral("pending") : QStringLiteral("confirmed");
    line[note] = notes.noteOf(tx.txHash(), primaryAddress);
    line[confirmations] = QString::number(tx.confirmations());
    return line;
}

Line payjoinLine(const PayjoinTransactionListItem& item) {
    const PayjoinSession& session = item.session;
    Line line;
    line[recordType] = QStringLiteral("payjoin");
    line[dateTime] = isoUtc(session.inProgressSince.value_or(QDateTime()));
    line[type] = session.sender ? QStringLiteral("send") : QStringLiteral("receive");
    line[amount] = session.rawAmount.value_or(QStringLiteral("0"));
    line[currency] = QStringLiteral("BTC");
    line[txId] = orEmpty(session.txId);
    line[status] = item.status();
    return line;
}

Line anonpayLine(const AnonpayInvoiceInfo& invoice) {
    Line line;
    line[recordType] = QStringLiteral("anonpay");
    line[dateTime] = isoUtc(invoice.createdAt);
    line[type] = QStringLiteral("anonymous_payment");
    if (invoice.fiatAmount)
        line[amount] = shortestNumberText(*invoice.fiatAmount);
    else if (invoice.amountTo)
        line[amount] = shortestNumberText(*invoice.amountTo);
    line[currency] = invoice.fiatEquiv.value_or(invoice.coinTo);
    line[txId] = invoice.invoiceId;
    line[address] = invoice.address;
    line[status] = invoice.status;
    line[provider] = invoice.provider;
    return line;
}

Line orderLine(const Order& order) {
    Line line;
    line[recordType] = QStringLiteral("order");
    line[dateTime] = isoUtc(order.createdAt);
    line[type] = OrderSourceDescription::deserialize(order.sourceNumber()).title;
    line[amount] = order.amountFormatted();
    line[currency] = orEmpty(order.sourceCurrency);
    line[txId] = order.transferId;
    line[status] = order.state().title();
    line[fromAmount] = line[amount];
    line[fromCurrency] = line[currency];
    line[toAmount] = orEmpty(order.receiveAmount);
    line[toCurrency] = orEmpty(order.destinationCurrency);
    line[tradeId] = order.id;
    line[provider] = order.providerTitle();
    return line;
}

Line tradeLine(const Trade& trade) {
    Line line;
    line[recordType] = QStringLiteral("trade");
    line[dateTime] = isoUtc(trade.createdAt.value_or(QDateTime()));
    line[type] = QStringLiteral("swap");
    if (trade.fee)
        line[fee] = shortestNumberText(*trade.fee);
    line[txId] = orEmpty(trade.outputTransaction);
    line[address] = orEmpty(trade.payoutAddress);
    line[status] = trade.state().title();
    line[note] = orEmpty(trade.memo);
    line[fromAmount] = trade.amount;
    line[fromCurrency] = trade.from ? trade.from->name() : QString();
    line[toAmount] = orEmpty(trade.receiveAmount);
    line[toCurrency] = trade.to ? trade.to->name() : QString();
    line[tradeId] = trade.id;
    line[provider] = trade.provider().title();
    return line;
}

bool isExported(const ActionListItem& item) {
    return dynamic_cast<const TransactionListItem*>(&item) ||
           dynamic_cast<const PayjoinTransactionListItem*>(&item) ||
           dynamic_cast<const AnonpayTransactionListItem*>(&item) ||
           dynamic_cast<const OrderListItem*>(&item) || dynamic_cast<const TradeListItem*>(&item);
}

void appendLine(QString& out, const Line& line) {
    for (int i = 0; i < columnCount; ++i) {
        if (i)
            out += QLatin1Char(',');
        out += CsvExportService::escapeField(line[static_cast<std::size_t>(i)]);
    }
    out += QLatin1Char('\n');
}

void removeFile(const QString& path) {
    qvfile::requireDeletablePath(path);
    QFile::remove(path);
}

} // namespace

CsvExportService::CsvExportService(std::shared_ptr<qvbox::Box> transactionDescriptions, Options options)
    : m_descriptions(std::move(transactionDescriptions)), m_options(std::move(options)) {
    if (m_options.cacheDirectory.isEmpty())
        m_options.cacheDirectory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTime(); };
}

QString CsvExportService::escapeField(const QString& cell) {
    static const QRegularExpression plainNumber(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    QString out = cell;
    if (!out.isEmpty()) {
        const QChar first = out.front();
        const bool formulaStart = first == QLatin1Char('=') || first == QLatin1Char('+') ||
                                  first == QLatin1Char('-') || first == QLatin1Char('@') ||
                                  first == QLatin1Char('\t') || first == QLatin1Char('\r');
        if (formulaStart && !plainNumber.match(out).hasMatch())
            out.prepend(QLatin1Char('\''));
    }
    if (out.contains(QLatin1Char(',')) || out.contains(QLatin1Char('"')) || out.contains(QLatin1Char('\n')) ||
        out.contains(QLatin1Char('\r'))) {
        out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out;
}

QString CsvExportService::fileNameFor(const QDateTime& localTime) {
    return QStringLiteral("qova_wallet_export_") + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".csv");
}

QString CsvExportService::temporaryPathFor(const QString& fileName) const {
    return QDir(m_options.cacheDirectory).absoluteFilePath(fileName);
}

namespace {

QString csvContent(const std::vector<ActionListItemPtr>& items, const qvbox::Box* descriptions) {
    QString out;
    out.reserve(static_cast<qsizetype>(items.size()) * 160 + 200);
    out += QChar(0xFEFF);
    out += kColumns.join(QLatin1Char(',')) + QLatin1Char('\n');

    QString primaryAddress;
    for (const ActionListItemPtr& item : items) {
        if (const auto* tx = dynamic_cast<const TransactionListItem*>(item.get())) {
            primaryAddress = tx->balanceViewModel->wallet.get()->walletAddresses().primaryAddress();
            break;
        }
    }
    std::optional<NoteIndex> notes;
    for (const ActionListItemPtr& item : items) {
        const ActionListItem* raw = item.get();
        if (const auto* tx = dynamic_cast<const TransactionListItem*>(raw)) {
            if (!notes)
                notes.emplace(descriptions);
            appendLine(out, transactionLine(*tx->transaction, *notes, primaryAddress));
        } else if (const auto* payjoin = dynamic_cast<const PayjoinTransactionListItem*>(raw)) {
            appendLine(out, payjoinLine(*payjoin));
        } else if (const auto* invoice = dynamic_cast<const AnonpayTransactionListItem*>(raw)) {
            appendLine(out, anonpayLine(invoice->transaction));
        } else if (const auto* order = dynamic_cast<const OrderListItem*>(raw)) {
            appendLine(out, orderLine(order->order));
        } else if (const auto* trade = dynamic_cast<const TradeListItem*>(raw)) {
            appendLine(out, tradeLine(trade->trade));
        }
    }
    return out;
}

} // namespace

QString CsvExportService::buildCsvContent(const std::vector<ActionListItemPtr>& items) const {
    return csvContent(items, m_descriptions.get());
}

QCoro::Task<void> CsvExportService::exportToCsv(std::vector<ActionListItemPtr> items, CsvExportPage page) {
    if (std::none_of(items.begin(), items.end(),
                     [](const ActionListItemPtr& i) { return i && isExported(*i); })) {
        page.showBar(QStringLiteral("Nothing to export"));
        co_return;
    }
    // The page that started the export holds no service while it runs (each export takes a new one), so
    // past its first suspension the export uses only what its own frame holds, never the service.
    const std::shared_ptr<qvbox::Box> descriptions = m_descriptions;
    const QString cacheDirectory = m_options.cacheDirectory;
    const QString fileName = fileNameFor(m_options.now());
    const QString temporary = temporaryPathFor(fileName);
    // Whatever happens from here on, the prepared copy goes.
    struct Cleanup {
        QString path;
        ~Cleanup() {
            try {
                if (QFile::exists(path))
                    removeFile(path);
            } catch (const std::exception&) {
            }
        }
    } cleanup{temporary};
    {
        struct Busy {
            const CsvExportPage& page;
            explicit Busy(const CsvExportPage& p) : page(p) {
                page.showBusy(QStringLiteral("Generating CSV..."));
            }
            ~Busy() { page.hideBusy(); }
        } busy(page);
        // Let the overlay show before the work holds the event loop.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const QString content = csvContent(items, descriptions.get());
        qvfile::makePrivateDirectory(cacheDirectory);
        if (QFile::exists(temporary))
            removeFile(temporary);
        qvfile::writeFileAtomically(temporary, content.toUtf8());
    }
    if (!page.isShown())
        co_return;
    const std::optional<QString> chosen = page.saveFile(QStringLiteral("Save CSV export"), fileName);
    if (!chosen)
        co_return;
    qvfile::copyFileAtomically(temporary, *chosen);
}

} // namespace qv
