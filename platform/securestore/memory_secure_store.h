#pragma once
// Stands in for the platform secure key store in tests: entries in memory only, never used by the app.

#include "securestore/secure_store.h"

namespace qvsecure {

class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;
    QCoro::Task<> removeAll() override;

    // While set, every operation fails as a store that cannot be reached would; entries are kept.
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }

    // The entries as they are now, without going through the asynchronous interface.
    const QMap<QString, QString>& entries() const { return m_entries; }

private:
    void checkAvailable() const;

    QMap<QString, QString> m_entries;
    bool m_unavailable = false;
};

} // namespace qvsecure
