#include "secrets/secure_storage.h"

#include "core/async_mutex.h"
#include "core/qova_exception.h"
#include "secrets/secure_storage_key.h"

#include <securestore/keychain_secure_store.h>

#include <qvcommon/random.h>

#include <QStringList>

namespace qv {

SecureStorage& secureStorageShared() {
    static qvsecure::KeychainSecureStore shared(kSecureStorageServiceName);
    return shared;
}

namespace {

constexpr std::size_t kBoxKeySize = 32;

qvcommon::SecureBytes parseBoxKey(const QString& text, const char* what) {
    const QStringList pieces = text.split(QLatin1Char(','));
    const auto malformed = [what] {
        return QovaException(
            QStringLiteral("The stored key of the %1 is malformed").arg(QLatin1String(what)));
    };
    if (std::size_t(pieces.size()) != kBoxKeySize)
        throw malformed();
    qvcommon::SecureBytes key;
    key.reserve(kBoxKeySize);
    for (const QString& piece : pieces) {
        bool ok = false;
        const uint value = piece.toUInt(&ok, 10);
        // toUInt accepts surrounding blanks; the stored form has none.
        if (!ok || value > 255 || piece.trimmed() != piece || piece.startsWith(QLatin1Char('+')))
            throw malformed();
        key.push_back(std::uint8_t(value));
    }
    return key;
}

// Two overlapping first calls must not both make a key: the second would replace the first after its
// caller had already encrypted with it.
QCoro::Task<qvcommon::SecureBytes> getOrCreateKey(SecureStorage& storage, QString entry, const char* what) {
    static AsyncMutex creating;
    const AsyncMutex::Lock lock = co_await creating.lock();
    const std::optional<QString> stored = co_await storage.read(entry);
    if (stored)
        co_return parseBoxKey(*stored, what);
    qvcommon::SecureBytes key = qvcommon::secureRandom(kBoxKeySize);
    QStringList numbers;
    for (const std::uint8_t byte : key)
        numbers.push_back(QString::number(byte));
    co_await storage.write(entry, numbers.join(QLatin1Char(',')));
    co_return key;
}

} // namespace

QCoro::Task<qvcommon::SecureBytes> getEncryptionKey(SecureStorage& storage) {
    co_return co_await getOrCreateKey(storage, SecureStorageKey::transactionDescriptionsBoxKey,
                                      "encrypted boxes");
}

QCoro::Task<qvcommon::SecureBytes> getNodePasswordKey(SecureStorage& storage) {
    co_return co_await getOrCreateKey(storage, SecureStorageKey::nodePasswordKey, "node passwords");
}

} // namespace qv
