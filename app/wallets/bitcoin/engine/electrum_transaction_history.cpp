#include "wallets/bitcoin/engine/electrum_transaction_history.h"

#include "core/qova_exception.h"
#include "core/wallet_directories.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/addresses/json_text.h"
#include "wallets/bitcoin/engine/transaction_id_table.h"

#include <QJsonDocument>

#include <qvreactive/core.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace qv {

ElectrumTransactionHistory::ElectrumTransactionHistory(
    std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString password,
    std::shared_ptr<WalletInfo> walletInfo)
    : m_files(std::move(encryptionFileUtils)), m_password(std::move(password)),
      m_walletInfo(std::move(walletInfo)) {}

QString ElectrumTransactionHistory::filePath() const {
    return pathForWalletDir(m_walletInfo->name, m_walletInfo->type) + QStringLiteral("/transactions.json");
}

QCoro::Task<void> ElectrumTransactionHistory::init() {
    transactions.clear();
    try {
        const QString text = co_await m_files->read(filePath(), m_password);
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (!doc.isObject())
            throw FormatException(QStringLiteral("history file is not a JSON object"));
        const QJsonObject root = doc.object();
        const QJsonObject stored = root.value(QStringLiteral("transactions")).toObject();
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            if (!it.value().isObject())
                continue;
            const QJsonObject json = it.value().toObject();
            if (json.value(QStringLiteral("date")).toDouble() == double(placeholderDate)) {
                transactions.remove(it.key());
                continue;
            }
            auto record = std::make_shared<ElectrumTransactionInfo>(
                ElectrumTransactionInfo::fromJson(json, m_walletInfo->type));
            transactions.set(record->id(), record);
        }
        const QJsonValue height = root.value(QStringLiteral("height"));
        if (!height.isDouble())
            throw FormatException(QStringLiteral("history file has no height"));
        m_height = height.toInteger();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error while loading bitcoin transaction history: ") +
               QString::fromUtf8(e.what()));
    }
}

namespace {

// The positions of the records by id, as a JSON document orders its members. Ids in their usual form are
// ordered by their bytes, which is the order of their texts, without reading two texts for every
// comparison.
std::vector<std::size_t>
orderById(const std::vector<std::pair<QString, const ElectrumTransactionInfo*>>& records) {
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::vector<std::pair<TransactionIdKey, std::size_t>> keys;
    keys.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto key = TransactionIdKey::of(records[i].first);
        if (!key) {
            std::ranges::sort(order, {}, [&](std::size_t at) -> const QString& { return records[at].first; });
            return order;
        }
        keys.emplace_back(*key, i);
    }
    std::ranges::sort(
        keys, {}, [](const auto& k) -> const auto& { return k.first.bytes; });
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].second;
    return order;
}

} // namespace

QByteArray ElectrumTransactionHistory::encodeFile() const {
    std::vector<std::pair<QString, const ElectrumTransactionInfo*>> records;
    records.reserve(transactions.size());
    transactions.forEach([&](const QString& id, const std::shared_ptr<TransactionInfo>& record) {
        if (const auto* electrum = dynamic_cast<const ElectrumTransactionInfo*>(record.get()))
            records.emplace_back(id, electrum);
    });
    const bool plainIds = std::ranges::all_of(records, [](const auto& entry) {
        return std::ranges::all_of(entry.first, [](QChar c) { return c.unicode() < 0x80; });
    });
    if (!plainIds) {
        // The document writer orders names of other characters by its own rule; it writes them.
        QJsonObject stored;
        for (const auto& [id, record] : records)
            stored.insert(id, record->toJson());
        QJsonObject root;
        root.insert(QStringLiteral("height"), m_height);
        root.insert(QStringLiteral("transactions"), stored);
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    }
    // The text a JSON document makes of the same object, written straight in UTF-8: building one for
    // ten thousand records cost several times the text itself. Each record's text is made in the map's
    // order, the order the records were made in and so near their order in memory: by id, reading them
    // jumps through memory. The texts are then placed by id, the document's order of its members.
    const std::vector<std::size_t> order = orderById(records);
    std::string texts;
    texts.reserve(records.size() * 512);
    std::vector<std::size_t> ends(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].second->appendJsonText(texts);
        ends[i] = texts.size();
    }
    // Straight into the bytes the file takes.
    QByteArray out;
    out.reserve(qsizetype(texts.size() + records.size() * 72 + 64));
    std::string part = "{\"height\":";
    OrderedJsonObject::appendInteger(part, m_height);
    part += ",\"transactions\":{";
    out.append(part.data(), qsizetype(part.size()));
    for (std::size_t n = 0; n < order.size(); ++n) {
        const std::size_t i = order[n];
        part.clear();
        if (n > 0)
            part += ',';
        OrderedJsonObject::appendString(part, records[i].first);
        part += ':';
        out.append(part.data(), qsizetype(part.size()));
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        out.append(texts.data() + begin, qsizetype(ends[i] - begin));
    }
    out.append("}}");
    return out;
}

std::uint64_t ElectrumTransactionHistory::currentRevision() const {
    return reactive::untracked([this] { return revision.get(); });
}

QCoro::Task<void> ElectrumTransactionHistory::save() {
    const auto keepAlive = weak_from_this().lock();
    try {
        co_await saveOrThrow();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error while save bitcoin transaction history: ") +
               QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> ElectrumTransactionHistory::saveOrThrow() {
    const auto keepAlive = weak_from_this().lock();
    const QString path = filePath();
    // Every change of the map bumps its revision (records are replaced, never changed in place): a save
    // of the history the file already holds writes nothing, and a long one is not encoded again to
    // find that out.
    if (m_written && m_written->path == path && m_written->revision == currentRevision() &&
        m_written->height == m_height)
        co_return;
    // What the text was made of, kept with it once written.
    auto made = std::make_shared<std::pair<std::uint64_t, qint64>>();
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    CoalescingWriter::Content content = [this, made] {
        *made = {currentRevision(), m_height};
        return encodeFile();
    };
    CoalescingWriter::Write write = [this, path, made](QByteArray text) -> QCoro::Task<void> {
        const QString password = m_password;
        const int passwordChanges = m_passwordChanges;
        const std::uint64_t revision = made->first;
        const qint64 height = made->second;
        // The periodic save would otherwise encrypt and write an unchanged history every time.
        if (m_written && m_written->path == path && m_written->text == text) {
            m_written->revision = revision;
            m_written->height = height;
            co_return;
        }
        m_written.reset();
        co_await m_files->writeUtf8(path, password, text);
        if (passwordChanges == m_passwordChanges)
            m_written = Written{path, std::move(text), revision, height};
    };
    co_await m_writer.write(std::move(content), std::move(write));
}

void ElectrumTransactionHistory::addOne(std::shared_ptr<TransactionInfo> transaction) {
    if (!std::dynamic_pointer_cast<ElectrumTransactionInfo>(transaction))
        throw ArgumentException(QStringLiteral("not a Bitcoin-family transaction record"));
    const QString id = transaction->id();
    transactions.set(id, std::move(transaction));
}

void ElectrumTransactionHistory::addMany(const std::vector<std::shared_ptr<TransactionInfo>>& records) {
    for (const auto& record : records)
        addOne(record);
}

QCoro::Task<void> ElectrumTransactionHistory::changePassword(QString password) {
    m_password = std::move(password);
    // The file holds the history under the old password: the next save writes it whatever it holds.
    ++m_passwordChanges;
    m_written.reset();
    co_await save();
}

std::shared_ptr<ElectrumTransactionInfo> ElectrumTransactionHistory::find(const QString& id) const {
    const auto record = transactions.get(id);
    return record ? std::dynamic_pointer_cast<ElectrumTransactionInfo>(*record) : nullptr;
}

std::vector<std::shared_ptr<ElectrumTransactionInfo>> ElectrumTransactionHistory::records() const {
    return recordsWhere([](const ElectrumTransactionInfo&) { return true; });
}

} // namespace qv
