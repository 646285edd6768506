#include "core/haven_wallet_service.h"

#include "core/wallet_directories.h"
#include "core/wallet_info.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QFileInfo>

namespace qv {
namespace {

[[noreturn]] void retired(const char* operation) {
    throw UnimplementedError(
        QStringLiteral("HavenWalletService.%1: Haven wallets can no longer be made or opened")
            .arg(QLatin1String(operation)));
}

} // namespace

QCoro::Task<std::shared_ptr<WalletBase>> HavenWalletService::create(std::shared_ptr<WalletCredentials>,
                                                                    std::optional<bool>) {
    retired("create");
    co_return std::shared_ptr<WalletBase>();
}

QCoro::Task<std::shared_ptr<WalletBase>> HavenWalletService::openWallet(QString, QString) {
    retired("openWallet");
    co_return std::shared_ptr<WalletBase>();
}

QCoro::Task<std::shared_ptr<WalletBase>>
HavenWalletService::restoreFromSeed(std::shared_ptr<WalletCredentials>, std::optional<bool>) {
    retired("restoreFromSeed");
    co_return std::shared_ptr<WalletBase>();
}

QCoro::Task<std::shared_ptr<WalletBase>>
HavenWalletService::restoreFromKeys(std::shared_ptr<WalletCredentials>, std::optional<bool>) {
    retired("restoreFromKeys");
    co_return std::shared_ptr<WalletBase>();
}

QCoro::Task<std::shared_ptr<WalletBase>>
HavenWalletService::restoreFromHardwareWallet(std::shared_ptr<WalletCredentials>) {
    retired("restoreFromHardwareWallet");
    co_return std::shared_ptr<WalletBase>();
}

QCoro::Task<void> HavenWalletService::remove(QString name) {
    requireWalletName(name);
    const QString dir = pathForWalletTypeDir(WalletType::haven) + QLatin1Char('/') + name;
    if (QFileInfo(dir).isDir() && !qvfile::removeTree(dir))
        throw FileSystemError(QStringLiteral("Cannot delete the wallet directory of \"%1\"").arg(name));
    const std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::haven);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    WalletInfo::delete_(*info);
    co_return;
}

} // namespace qv
