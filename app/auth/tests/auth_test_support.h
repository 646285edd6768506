#pragma once
// Shared pieces of the authentication tests: a secure store whose single operations can be made to
// fail, over the harness's real one.

#include "secrets/secure_storage.h"

#include <QSet>

#include <stdexcept>

namespace qv::test {

class FlakySecureStorage final : public SecureStorage {
public:
    explicit FlakySecureStorage(SecureStorage& inner) : m_inner(inner) {}

    QSet<QString> failingRemovals;
    bool failDeleteAll = false;

    QCoro::Task<std::optional<QString>> read(QString key) override { return m_inner.read(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override {
        return m_inner.write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override {
        if (failingRemovals.contains(key))
            return refuse("removal refused");
        return m_inner.remove(std::move(key));
    }
    QCoro::Task<QMap<QString, QString>> readAll() override { return m_inner.readAll(); }
    QCoro::Task<> removeAll() override {
        if (failDeleteAll)
            return refuse("delete all refused");
        return m_inner.removeAll();
    }

private:
    static QCoro::Task<> refuse(const char* why) {
        throw std::runtime_error(why);
        co_return;
    }

    SecureStorage& m_inner;
};

} // namespace qv::test
