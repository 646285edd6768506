#include "send/account_editor_factory.h"

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/state_error.h"

namespace qv {

std::shared_ptr<WalletAccountEditOrCreateViewModel>
makeWalletAccountEditOrCreateViewModel(std::shared_ptr<WalletBase> wallet) {
    if (!wallet)
        throw StateError(QStringLiteral("No wallet is current"));
    const WalletType type = wallet->type();
    if (type == WalletType::monero || type == WalletType::haven || type == WalletType::wownero)
        return std::make_shared<MoneroAccountEditOrCreateViewModel>(std::move(wallet));
    if (type == WalletType::bitcoin)
        return std::make_shared<BitcoinAccountEditOrCreateViewModel>(std::move(wallet));
    throw QovaException(QStringLiteral("Unsupported wallet type for WalletAccountEditOrCreateViewModel: ") +
                        enumToString(type));
}

std::shared_ptr<MoneroAccountEditOrCreateViewModel>
makeMoneroAccountEditOrCreateViewModel(std::shared_ptr<WalletBase> wallet,
                                       std::optional<AccountListItem> row) {
    if (!wallet)
        throw StateError(QStringLiteral("No wallet is current"));
    if (wallet->type() != WalletType::monero && wallet->type() != WalletType::wownero)
        throw StateError(QStringLiteral("Account creation is unavailable for ") +
                         enumToString(wallet->type()));
    return std::make_shared<MoneroAccountEditOrCreateViewModel>(std::move(wallet), std::move(row));
}

} // namespace qv
