#include "dev/dev_secure_preferences.h"

#include "app_core/exception_handler.h"
#include "core/qova_exception.h"
#include "secrets/encrypt.h"

namespace qv {

namespace {

QCoro::Task<> readAllInto(std::shared_ptr<SecureStorage> storage, std::weak_ptr<bool> alive,
                          reactive::Observable<QMap<QString, QString>>* values) {
    QMap<QString, QString> all = co_await storage->readAll();
    if (alive.expired())
        co_return;
    reactive::runInAction(reactive::Name("DevSecurePreferencesBase.values"),
                          [&] { values->set(std::move(all)); });
}

} // namespace

DevSecurePreferences::DevSecurePreferences(std::shared_ptr<SecureStorage> storage)
    : values(reactive::Name("DevSecurePreferencesBase.values")),
      keys(reactive::Name("DevSecurePreferencesBase.keys"), [this] { return values.get().keys(); }),
      m_storage(std::move(storage)) {
    ExceptionHandler::runGuarded(readAllInto(m_storage, m_alive, &values));
}

std::optional<QString> DevSecurePreferences::get(const QString& key) const {
    const QMap<QString, QString>& all = values.get();
    const auto found = all.constFind(key);
    if (found == all.constEnd())
        return std::nullopt;
    if (!key.startsWith(QLatin1String("MONERO_WALLET_")))
        return *found;
    try {
        return *found + QStringLiteral("\n\nDecoded: ") + decodeWalletPassword(*found);
    } catch (...) {
        return *found + QLatin1Char('\n') + describeError(std::current_exception());
    }
}

} // namespace qv
