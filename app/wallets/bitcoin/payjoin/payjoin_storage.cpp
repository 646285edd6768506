#include "wallets/bitcoin/payjoin/payjoin_storage.h"

#include <QDateTime>

namespace qv::payjoin {
namespace {

std::string keyOf(const QString& key) {
    return key.toStdString();
}

} // namespace

void PayjoinStorage::insertReceiverSession(const QString& receiverId, const QString& receiverJson,
                                           const QString& walletId) {
    PayjoinSession s;
    s.id = walletId;
    s.receiver = receiverJson;
    s.status = QStringLiteral("created");
    m_box->put(keyOf(PayjoinSession::receiverKey(receiverId)), qvbox::Value::object(s));
}

void PayjoinStorage::insertSenderSession(const QString& senderJson, const QString& pj,
                                         const QString& walletId, const QString& amount) {
    PayjoinSession s;
    s.id = walletId;
    s.pjUri = pj;
    s.sender = senderJson;
    s.status = QStringLiteral("inProgress");
    s.inProgressSince = QDateTime::currentDateTime();
    s.rawAmount = amount;
    m_box->put(keyOf(PayjoinSession::senderKey(pj)), qvbox::Value::object(s));
}

std::optional<PayjoinSession> PayjoinStorage::get(const QString& key) const {
    const auto value = m_box->get(keyOf(key));
    if (!value)
        return std::nullopt;
    const auto record = value->as<PayjoinSession>();
    if (!record)
        return std::nullopt;
    return *record;
}

std::vector<std::pair<QString, PayjoinSession>>
PayjoinStorage::readAllOpenSessions(const QString& walletId) const {
    std::vector<std::pair<QString, PayjoinSession>> out;
    for (const auto& key : m_box->keys()) {
        const auto* text = std::get_if<std::string>(&key);
        if (!text)
            continue;
        const auto record = get(QString::fromStdString(*text));
        if (record && record->id == walletId && record->isOpen())
            out.emplace_back(QString::fromStdString(*text), *record);
    }
    return out;
}

void PayjoinStorage::removeSessionsOf(const QString& walletId) {
    std::vector<qvbox::Key> keys;
    for (const auto& key : m_box->keys()) {
        const auto* text = std::get_if<std::string>(&key);
        if (!text)
            continue;
        const auto record = get(QString::fromStdString(*text));
        if (record && record->id == walletId)
            keys.push_back(key);
    }
    if (!keys.empty())
        m_box->removeAll(keys);
}

std::optional<PayjoinSession> PayjoinStorage::getUnusedActiveReceiverSession(const QString& walletId) const {
    for (const auto& [key, record] : readAllOpenSessions(walletId)) {
        if (record.status == QStringLiteral("created") && !record.sender && record.receiver)
            return record;
    }
    return std::nullopt;
}

void PayjoinStorage::update(const QString& key, const std::function<void(PayjoinSession&)>& change) {
    auto record = get(key);
    if (!record)
        throw PayjoinStorageError("No payjoin session stored under " + key.toStdString());
    change(*record);
    m_box->put(keyOf(key), qvbox::Value::object(*record));
}

void PayjoinStorage::markReceiverSessionInProgress(const QString& receiverId) {
    update(PayjoinSession::receiverKey(receiverId), [](PayjoinSession& s) {
        s.status = QStringLiteral("inProgress");
        s.inProgressSince = QDateTime::currentDateTime();
    });
}

void PayjoinStorage::markReceiverSessionComplete(const QString& receiverId, const QString& txId,
                                                 const QString& amount) {
    update(PayjoinSession::receiverKey(receiverId), [&](PayjoinSession& s) {
        s.status = QStringLiteral("success");
        s.txId = txId;
        s.rawAmount = amount;
    });
}

void PayjoinStorage::markReceiverSessionUnrecoverable(const QString& receiverId, const QString& reason) {
    update(PayjoinSession::receiverKey(receiverId), [&](PayjoinSession& s) {
        s.status = QStringLiteral("unrecoverable");
        s.error = reason;
    });
}

void PayjoinStorage::markSenderSessionComplete(const QString& pj, const QString& txId) {
    update(PayjoinSession::senderKey(pj), [&](PayjoinSession& s) {
        s.status = QStringLiteral("success");
        s.txId = txId;
    });
}

void PayjoinStorage::markSenderSessionUnrecoverable(const QString& pj, const QString& reason) {
    update(PayjoinSession::senderKey(pj), [&](PayjoinSession& s) {
        s.status = QStringLiteral("unrecoverable");
        s.error = reason;
    });
}

void PayjoinStorage::markSenderSessionFellBack(const QString& pj, const QString& reason,
                                               const QString& originalTxId) {
    update(PayjoinSession::senderKey(pj), [&](PayjoinSession& s) {
        s.status = QStringLiteral("unrecoverable");
        s.error = reason + QStringLiteral("; the original transaction was broadcast instead");
        s.txId = originalTxId;
    });
}

void PayjoinStorage::markOutdated(const QString& key) {
    update(key, [](PayjoinSession& s) {
        s.status = QStringLiteral("unrecoverable");
        s.error = QStringLiteral("Outdated Session");
    });
}

} // namespace qv::payjoin
