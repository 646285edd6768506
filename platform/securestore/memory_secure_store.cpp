#include "securestore/memory_secure_store.h"

namespace qvsecure {

void MemorySecureStore::checkAvailable() const {
    if (m_unavailable)
        throw SecureStoreError(SecureStoreError::Kind::unavailable,
                               QStringLiteral("the secure store is unavailable"));
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    checkAvailable();
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value) {
    checkAvailable();
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key) {
    checkAvailable();
    m_entries.remove(key);
    co_return;
}

QCoro::Task<QMap<QString, QString>> MemorySecureStore::readAll() {
    checkAvailable();
    // A copy: QCoro moves from a member named in co_return, which would empty the store.
    QMap<QString, QString> copy = m_entries;
    co_return copy;
}

QCoro::Task<> MemorySecureStore::removeAll() {
    checkAvailable();
    m_entries.clear();
    co_return;
}

} // namespace qvsecure
