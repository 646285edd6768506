#pragma once
// The wallets' passwords, one secure-store entry per wallet.

#include "core/qova_exception.h"
#include "secrets/secure_storage.h"

#include <QCoroTask>
#include <QString>

namespace qv {

// No password is stored for the wallet.
class WalletPasswordNotFoundException : public QovaException {
public:
    using QovaException::QovaException;
};

class KeyService {
public:
    explicit KeyService(SecureStorage& secureStorage) : m_secureStorage(secureStorage) {}

    // Throws WalletPasswordNotFoundException when there is no entry, SecretEncodingException when
    // the entry cannot be decoded, and the secure store's error when it cannot be reached.
    QCoro::Task<QString> getWalletPassword(QString walletName);
    QCoro::Task<> saveWalletPassword(QString password, QString walletName);
    QCoro::Task<> deleteWalletPassword(QString walletName);

private:
    SecureStorage& m_secureStorage;
};

} // namespace qv
