#include "wallets/bitcoin/proxy/qv_bitcoin_cash.h"

#include "core/qova_exception.h"

namespace qv {
namespace {

[[noreturn]] void waitsFor(const char* operation) {
    throw UnimplementedError(
        QStringLiteral("%1 needs the Bitcoin Cash wallet, which this build does not have yet")
            .arg(QLatin1String(operation)));
}

} // namespace

std::unique_ptr<WalletService> QVBitcoinCash::createBitcoinCashWalletService(std::shared_ptr<qvbox::Box>,
                                                                             bool) {
    waitsFor("createBitcoinCashWalletService");
}

std::shared_ptr<WalletCredentials>
QVBitcoinCash::createBitcoinCashNewWalletCredentials(std::optional<QString>, QString, std::optional<QString>,
                                                     QString) {
    waitsFor("createBitcoinCashNewWalletCredentials");
}

std::shared_ptr<WalletCredentials>
QVBitcoinCash::createBitcoinCashRestoreWalletFromSeedCredentials(QString, QString, std::optional<QString>,
                                                                 QString) {
    waitsFor("createBitcoinCashRestoreWalletFromSeedCredentials");
}

} // namespace qv
