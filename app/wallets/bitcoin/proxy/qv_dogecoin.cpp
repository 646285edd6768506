#include "wallets/bitcoin/proxy/qv_dogecoin.h"

#include "core/qova_exception.h"

namespace qv {
namespace {

[[noreturn]] void waitsFor(const char* operation) {
    throw UnimplementedError(
        QStringLiteral("%1 needs the Dogecoin wallet, which this build does not have yet")
            .arg(QLatin1String(operation)));
}

} // namespace

std::unique_ptr<WalletService> QVDogeCoin::createDogeCoinWalletService(std::shared_ptr<qvbox::Box>, bool) {
    waitsFor("createDogeCoinWalletService");
}

std::shared_ptr<WalletCredentials> QVDogeCoin::createDogeCoinNewWalletCredentials(std::optional<QString>,
                                                                                  QString,
                                                                                  std::optional<QString>,
                                                                                  QString) {
    waitsFor("createDogeCoinNewWalletCredentials");
}

std::shared_ptr<WalletCredentials>
QVDogeCoin::createDogeCoinRestoreWalletFromSeedCredentials(QString, QString, std::optional<QString>,
                                                           QString) {
    waitsFor("createDogeCoinRestoreWalletFromSeedCredentials");
}

} // namespace qv
