#pragma once
// The payjoin sessions of the wallets, in the box "PayjoinSessions": receivers under "pj_recv_" + the
// receiver's id, senders under "pj_send_" + the endpoint paid (a second payment to the same endpoint
// replaces the first). Records are deleted only with their wallet.

#include "core/payjoin_session.h"

#include "boxstore/box.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv::payjoin {

// A mark on a record that does not exist.
class PayjoinStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PayjoinStorage {
public:
    explicit PayjoinStorage(std::shared_ptr<qvbox::Box> box) : m_box(std::move(box)) {}

    void insertReceiverSession(const QString& receiverId, const QString& receiverJson,
                               const QString& walletId);
    void insertSenderSession(const QString& senderJson, const QString& pj, const QString& walletId,
                             const QString& amount);
    // Records of the wallet that neither succeeded nor were given up, in box order, with their keys.
    std::vector<std::pair<QString, PayjoinSession>> readAllOpenSessions(const QString& walletId) const;
    std::optional<PayjoinSession> getUnusedActiveReceiverSession(const QString& walletId) const;
    std::optional<PayjoinSession> get(const QString& key) const;

    void markReceiverSessionInProgress(const QString& receiverId);
    void markReceiverSessionComplete(const QString& receiverId, const QString& txId, const QString& amount);
    void markReceiverSessionUnrecoverable(const QString& receiverId, const QString& reason);
    void markSenderSessionComplete(const QString& pj, const QString& txId);
    void markSenderSessionUnrecoverable(const QString& pj, const QString& reason);
    // The sender gave up and the original went out instead: its id, and why.
    void markSenderSessionFellBack(const QString& pj, const QString& reason, const QString& originalTxId);
    // Stored JSON the library no longer reads.
    void markOutdated(const QString& key);
    // Every record of the wallet, open or not, in one write.
    void removeSessionsOf(const QString& walletId);

private:
    void update(const QString& key, const std::function<void(PayjoinSession&)>& change);
    std::shared_ptr<qvbox::Box> m_box;
};

} // namespace qv::payjoin
