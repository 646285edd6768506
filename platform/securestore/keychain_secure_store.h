#pragma once
// Stands in for the platform secure key store via QtKeychain; no plaintext fallback, lists only its own.
//
// QtKeychain reaches the macOS Keychain or the Linux Secret Service. The key stores offer no listing, so the
// store keeps the names of its entries in one more entry (indexKey) of the same service; readAll and
// removeAll go by that list. An entry's name joins the list before the entry is written, so a crash in
// between leaves a name without an entry (skipped), never an entry that removeAll cannot find. Operations run
// one at a time in the order they were called, so two quick writes of one key end with the second value.

#include "securestore/secure_store.h"

#include <coroutine>
#include <deque>

namespace QKeychain {
class Job;
}

namespace qvsecure {

class KeychainSecureStore : public SecureStore {
public:
    // The entry that lists the others; callers cannot use this key.
    static const QString indexKey;

    // service: the name under which every entry of this store is kept.
    explicit KeychainSecureStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;
    QCoro::Task<> removeAll() override;

private:
    // Lets one operation through at a time, in arrival order.
    class Turn;
    class Queue {
    public:
        struct Awaiter {
            Queue* queue;
            bool await_ready();
            void await_suspend(std::coroutine_handle<> handle) { queue->m_waiting.push_back(handle); }
            Turn await_resume();
        };
        Awaiter next() { return Awaiter{this}; }
        void release();

    private:
        bool m_busy = false;
        std::deque<std::coroutine_handle<>> m_waiting;
    };

    QCoro::Task<std::optional<QString>> readEntry(QString key);
    QCoro::Task<> writeEntry(QString key, QString value);
    QCoro::Task<> removeEntry(QString key);
    QCoro::Task<QStringList> readIndex();
    QCoro::Task<> writeIndex(QStringList keys);
    static void checkKey(const QString& key);

    QString m_service;
    Queue m_queue;
};

} // namespace qvsecure
