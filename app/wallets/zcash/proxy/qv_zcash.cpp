#include "wallets/zcash/proxy/qv_zcash.h"

#include "core/wallet_info_address_info.h"
#include "proxies/output_conversion.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "wallets/zcash/proxy/zcash_proxy_registration.h"
#include "wallets/zcash/zcash_credentials.h"
#include "wallets/zcash/zcash_transaction_credentials.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_addresses.h"
#include "wallets/zcash/zcash_wallet_service.h"

namespace qv {

namespace {

zcashwallet::ZcashWallet& zcashWallet(WalletBase& wallet) {
    return hardCast<zcashwallet::ZcashWallet>(wallet, "wallet");
}

template <class Credentials>
std::shared_ptr<Credentials> baseCredentials(QString name, QString password,
                                             std::optional<QString> passphrase) {
    auto c = std::make_shared<Credentials>();
    c->name = std::move(name);
    c->password = std::move(password);
    c->passphrase = std::move(passphrase);
    return c;
}

} // namespace

std::unique_ptr<WalletService> QVZcash::createZcashWalletService() {
    return std::make_unique<zcashwallet::ZcashWalletService>();
}

std::shared_ptr<WalletCredentials> QVZcash::createZcashNewWalletCredentials(std::optional<QString> mnemonic,
                                                                            QString name, int networkNumber,
                                                                            std::optional<QString> passphrase,
                                                                            QString password) {
    auto c = baseCredentials<zcashwallet::ZcashNewWalletCredentials>(std::move(name), std::move(password),
                                                               std::move(passphrase));
    c->mnemonic = std::move(mnemonic);
    c->zcashNetwork = networkNumber;
    return c;
}

std::shared_ptr<WalletCredentials>
QVZcash::createZcashRestoreWalletFromSeedCredentials(int height, QString mnemonic, QString name,
                                                     int networkNumber, std::optional<QString> passphrase,
                                                     QString password) {
    auto c = baseCredentials<zcashwallet::ZcashFromSeedWalletCredentials>(std::move(name), std::move(password),
                                                                    std::move(passphrase));
    c->height = height;
    c->seed = std::move(mnemonic);
    c->zcashNetwork = networkNumber;
    return c;
}

std::shared_ptr<WalletCredentials> QVZcash::createZcashRestoreWalletFromPrivateKey(int height, QString name,
                                                                                   QString password,
                                                                                   QString privateKey) {
    auto c = baseCredentials<zcashwallet::ZcashFromKeysWalletCredentials>(std::move(name), std::move(password),
                                                                    std::nullopt);
    c->height = height;
    c->privateKey = std::move(privateKey);
    return c;
}

std::shared_ptr<TransactionCredentials>
QVZcash::createZcashTransactionCredentials(const SendOutputs& outputs) {
    const std::vector<OutputInfo> converted = convertOutputs(outputs, OutputFamily::zcash);
    return std::make_shared<zcashwallet::ZcashTransactionCredentials>(
        QList<OutputInfo>(converted.begin(), converted.end()), &MoneroTransactionPriority::automatic());
}

QList<QPair<QString, QString>> QVZcash::getKeys(WalletBase& wallet) {
    zcashwallet::ZcashWallet& z = zcashWallet(wallet);
    QList<QPair<QString, QString>> keys{{QStringLiteral("seed"), z.seed()}};
    const QMap<QString, QString>& map = z.walletKeys();
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.append({it.key(), it.value()});
    return keys;
}

QCoro::Task<std::optional<int>> QVZcash::getBirthHeight(WalletBase& wallet) {
    zcashwallet::ZcashWallet& z = zcashWallet(wallet);
    auto task = z.getBirthHeight();
    const std::optional<std::uint32_t> birth = co_await std::move(task);
    if (!birth)
        co_return std::nullopt;
    co_return static_cast<int>(*birth);
}

ReceivePageOption QVZcash::getSelectedAddressType(WalletBase& wallet) {
    zcashwallet::ZcashWalletAddresses& book = zcashWallet(wallet).zcashAddresses();
    const zcashwallet::ZcashAddressType type = book.addressPageType();
    for (const zcashwallet::ZcashReceivePageOption& option : book.zcashReceivePageOptions()) {
        if (option.type == type)
            return option;
    }
    return zcashwallet::ZcashReceivePageOption::fromType(type);
}

bool QVZcash::hasSelectedTransparentAddress(WalletBase& wallet) {
    return zcashWallet(wallet).zcashAddresses().addressPageType() ==
           zcashwallet::ZcashAddressType::transparentRotated;
}

QList<QPair<QString, QString>> QVZcash::getAddressInfos(WalletBase& wallet) {
    QList<QPair<QString, QString>> infos;
    for (const auto& info : zcashWallet(wallet).zcashAddresses().getAddressInfos())
        infos.append({info->mapValueAddress, info->mapValueLabel});
    return infos;
}

QCoro::Task<void> QVZcash::setAddressType(WalletBase& wallet, ReceivePageOption addressType) {
    zcashwallet::ZcashWallet& z = zcashWallet(wallet);
    const std::optional<zcashwallet::ZcashAddressType> type =
        zcashwallet::ZcashReceivePageOption::typeOfOption(addressType);
    if (!type)
        throw ProxyTypeError("a receive option of another coin family was given: " +
                             addressType.value.toStdString());
    co_await z.zcashAddresses().setAddressType(*type);
}

bool QVZcash::ironwoodActive(WalletBase& wallet) {
    return zcashWallet(wallet).zcashAddresses().ironwoodActive.get();
}

bool QVZcash::orchardMigratable(WalletBase& wallet) {
    return zcashWallet(wallet)._orchardMigratable.get();
}

void QVZcash::setDatabasePassword(std::optional<QString> password) {
    zcashwallet::ZcashWallet::setPassword(std::move(password));
}

void registerZcashProxy() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    zcashGlobal().registerFactory([] { return std::make_unique<QVZcash>(); });
}

} // namespace qv
