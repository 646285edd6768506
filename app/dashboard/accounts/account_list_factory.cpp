#include "dashboard/accounts/account_list_factory.h"

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/state_error.h"

namespace qv {

namespace {

bool isMoneroFamily(WalletType type) {
    return type == WalletType::monero || type == WalletType::haven || type == WalletType::wownero;
}

std::shared_ptr<WalletBase> required(std::shared_ptr<WalletBase> wallet) {
    if (!wallet)
        throw StateError(QStringLiteral("No wallet is current"));
    return wallet;
}

} // namespace

std::shared_ptr<WalletAccountListViewModel> makeWalletAccountListViewModel(std::shared_ptr<WalletBase> wallet) {
    const WalletType type = required(wallet)->type();
    if (isMoneroFamily(type))
        return std::make_shared<MoneroAccountListViewModel>(std::move(wallet));
    if (type == WalletType::bitcoin)
        return std::make_shared<BitcoinAccountListViewModel>(std::move(wallet));
    throw QovaException(QStringLiteral("Unsupported wallet type for WalletAccountListViewModel: ") +
                        enumToString(type));
}

std::shared_ptr<BitcoinAccountListViewModel> makeBitcoinAccountListViewModel(std::shared_ptr<WalletBase> wallet) {
    const WalletType type = required(wallet)->type();
    if (type != WalletType::bitcoin)
        throw QovaException(QStringLiteral("Unexpected wallet type: ") + enumToString(type) +
                            QStringLiteral(" for generate Bitcoin AccountListViewModel"));
    return std::make_shared<BitcoinAccountListViewModel>(std::move(wallet));
}

std::shared_ptr<MoneroAccountListViewModel> makeMoneroAccountListViewModel(std::shared_ptr<WalletBase> wallet) {
    const WalletType type = required(wallet)->type();
    if (!isMoneroFamily(type))
        throw BadWalletTypeException(QStringLiteral("Unexpected wallet type: ") + enumToString(type) +
                                     QStringLiteral(" for generate Monero AccountListViewModel"));
    return std::make_shared<MoneroAccountListViewModel>(std::move(wallet));
}

} // namespace qv
