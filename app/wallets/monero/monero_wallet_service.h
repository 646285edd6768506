#pragma once
// The wallet service of Monero: creates, opens, restores, renames and removes Monero wallets and reads
// their seeds. Every successful create, open or restore ends with an initialised engine over the new
// current native wallet.

#include "core/wallet_service.h"
#include "wallets/monero/monero_credentials.h"
#include "wallets/monero/monero_wallet.h"

#include <QDateTime>
#include <polyseed/polyseed.h>

#include <functional>
#include <memory>

namespace qvbox {
class Box;
}

namespace qv::monero {

// The attempts of one open: the files as they are, then from their spare copies, then without the cache.
enum class OpenWalletTry { initial, cacheRestored, cacheRemoved };

class MoneroWalletService : public WalletService {
public:
    struct Options {
        // The present moment, for the restore-height estimates; the system clock when empty.
        std::function<QDateTime()> clock;
        // Handed to every engine the service builds.
        MoneroWallet::Options engine;
    };

    explicit MoneroWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo, Options options = {});

    WalletType getType() const override { return WalletType::monero; }
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) override;
    // A wrong password fails at once and touches no file. Any other failure first sets the wallet's
    // current files aside (renamed beside them, never deleted), then opens from the spare copies, and
    // after a second failure without the cache; the third failure is raised.
    QCoro::Task<std::shared_ptr<WalletBase>> openWalletTry(QString name, QString password,
                                                           OpenWalletTry attempt);
    QCoro::Task<void> remove(QString name) override;
    QCoro::Task<void> rename(QString currentName, QString password, QString newName) override;
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override;
    // Reads the seed without changing the current wallet, and closes a wallet it had to open. Empty text
    // on any failure.
    QCoro::Task<QString> getSeeds(QString name, QString password, WalletType type) override;
    bool requireHardwareWalletConnection(const QString& name) override;

    // The files of a failed open are renamed with this mark and the attempt's name before the next try.
    static constexpr const char* kSetAsideMark = ".failed-open-";

private:
    QCoro::Task<std::shared_ptr<WalletBase>> buildEngine(std::shared_ptr<WalletInfo> info, QString password);
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromBip39(QString mnemonic, QString passphrase,
                                                              QString password, QString path,
                                                              std::shared_ptr<WalletInfo> info,
                                                              std::optional<int> height);
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromPolyseed(QString path, QString password, qvcommon::polyseed::Seed seed,
                        std::shared_ptr<WalletInfo> info, const qvcommon::polyseed::Language* language,
                        QString passphrase, std::optional<int> height);
    QDateTime now() const;

    std::shared_ptr<qvbox::Box> m_unspentCoinsInfo;
    Options m_options;
};

} // namespace qv::monero
