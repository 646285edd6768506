#pragma once
// Creates, restores, opens, renames and removes Zcash wallets. A wallet is an engine account plus its
// own directory holding the account binding; a wallet of the older database "zec.db" has its account
// carried into the engine on its first open.

#include "core/qova_exception.h"
#include "core/wallet_service.h"
#include "wallets/zcash/zcash_credentials.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qv::zcashwallet {

class ZcashWallet;

class MigrationException : public QovaException {
public:
    using QovaException::QovaException;
};

class BadKeysException : public QovaException {
public:
    using QovaException::QovaException;
};

class BadWalletDataException : public QovaException {
public:
    using QovaException::QovaException;
};

// A seed phrase with its passphrase.
struct ZenvikApiSeed {
    QString seed;
    QString passphrase;
    // The older database kept a 13th or 25th word as the passphrase at the end of the phrase.
    static ZenvikApiSeed fromVantrelSeed(const QString& text);
};

// One row of the older database's accounts table.
struct VantrelAccountInfo {
    std::int64_t id = 0;
    QString name;
    QString seed;
};

class ZcashWalletService final : public WalletService {
public:
    ZcashWalletService();

    WalletType getType() const override { return WalletType::zcash; }
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override;
    // The password is not used: the engine database has its own.
    QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) override;
    // The engine account stays in the engine database.
    QCoro::Task<void> remove(QString name) override;
    static bool isWalletExit(const QString& name);

    static QString getDbDataPathLegacyVantrel();
    // Carries the wallet's account of the older database into the engine and binds it.
    static QCoro::Task<void> migrateOldSqliteToZenvikApi2(QString name);
    static QCoro::Task<std::optional<std::int64_t>> getLegacyZcashAccountIdForName(QString name);
    // The birth of a migrated account: 1 January 2026 unless it has a transaction below that.
    static std::uint32_t legacyBirthHeight(const QString& databasePath, std::int64_t accountId);

private:
    static QCoro::Task<std::shared_ptr<WalletBase>> openAndInit(QString name,
                                                                std::shared_ptr<WalletInfo> info);
    static std::shared_ptr<WalletInfo> requireRecord(const WalletCredentials& credentials);
};

} // namespace qv::zcashwallet
