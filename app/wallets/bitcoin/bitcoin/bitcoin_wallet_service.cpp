#include "wallets/bitcoin/bitcoin/bitcoin_wallet_service.h"

#include "core/wallet_info.h"
#include "core_services/key_utils.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"

#include <qvcommon/bip39.h>

namespace qv {
namespace {

const btc::Network& networkFor(std::optional<bool> isTestnet) {
    return isTestnet.value_or(false) ? btc::bitcoinTestnet() : btc::bitcoinMainnet();
}

void setNetwork(WalletInfo& info, const btc::Network& network) {
    info.network = QString::fromLatin1(network.name.data(), qsizetype(network.name.size()));
}

bool isBip39(const QString& mnemonic) {
    return qvcommon::bip39::isValidMnemonic(mnemonic.toStdString());
}

} // namespace

BitcoinWalletService::BitcoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                           std::shared_ptr<qvbox::Box> payjoinSessions,
                                           bool walletPasswordDirectInput)
    : ElectrumWalletService(std::move(unspentCoinsInfo), walletPasswordDirectInput,
                            std::move(payjoinSessions)) {}

QCoro::Task<std::shared_ptr<WalletBase>>
BitcoinWalletService::create(std::shared_ptr<WalletCredentials> credentials, std::optional<bool> isTestnet) {
    auto& request = credentialsAs<BitcoinNewWalletCredentials>(credentials, "BitcoinWalletService.create");
    const auto info = requireWalletInfo(request);
    const btc::Network& network = networkFor(isTestnet);
    setNetwork(*info, network);

    const auto derivation = takeGivenDerivation(*info, request.derivationInfo);
    const std::function<void()> refuse = [] { throw BitcoinMnemonicIsIncorrectException(); };
    auto choosing = newWalletMnemonic(request, *derivation, refuse);
    const QString mnemonic = co_await choosing;
    co_return co_await fromSeed(request, mnemonic, network);
}

QCoro::Task<std::shared_ptr<WalletBase>>
BitcoinWalletService::restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                      std::optional<bool> isTestnet) {
    auto& request = credentialsAs<BitcoinRestoreWalletFromSeedCredentials>(
        credentials, "BitcoinWalletService.restoreFromSeed");
    if (!validateMnemonic(request.mnemonic) && !isBip39(request.mnemonic))
        throw BitcoinMnemonicIsIncorrectException();
    const auto info = requireWalletInfo(request);
    const btc::Network& network = networkFor(isTestnet);
    setNetwork(*info, network);
    co_return co_await fromSeed(request, request.mnemonic, network);
}

QCoro::Task<std::shared_ptr<WalletBase>> BitcoinWalletService::fromSeed(const WalletCredentials& credentials,
                                                                        QString mnemonic,
                                                                        const btc::Network& network) {
    const auto info = requireWalletInfo(credentials);
    const QString passphrase = credentials.passphrase.value_or(QString());
    const QString password = credentials.password.value_or(QString());
    const auto files = fileUtils();
    const auto sessions = payjoinSessions();
    const auto coins = coinsStore();
    const btc::Network* net = &network;
    std::function<QCoro::Task<std::shared_ptr<ElectrumWalletBase>>()> build =
        [files, mnemonic, net, passphrase, password, sessions, coins,
         info]() -> QCoro::Task<std::shared_ptr<ElectrumWalletBase>> {
        co_return co_await BitcoinWallet::create(files, mnemonic, *net, passphrase, password, sessions, coins,
                                                 info);
    };
    co_return co_await makeWallet(credentials, build);
}

QCoro::Task<std::shared_ptr<WalletBase>>
BitcoinWalletService::restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                      std::optional<bool> isTestnet) {
    auto& request =
        credentialsAs<BitcoinWalletFromKeysCredentials>(credentials, "BitcoinWalletService.restoreFromKeys");
    const auto info = requireWalletInfo(request);
    const btc::Network& network = networkFor(isTestnet);
    setNetwork(*info, network);
    const QString xpub = convertAnyToXpub(request.xpub);
    co_return co_await fromXpub(request, xpub, network);
}

QCoro::Task<std::shared_ptr<WalletBase>>
BitcoinWalletService::restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) {
    auto& request = credentialsAs<BitcoinRestoreWalletFromHardware>(
        credentials, "BitcoinWalletService.restoreFromHardwareWallet");
    const auto info = requireWalletInfo(request);
    // A device account is always a main-network account.
    setNetwork(*info, btc::bitcoinMainnet());
    info->getDerivationInfo()->derivationPath = QString::fromStdString(request.hwAccountData.derivationPath);
    const QString xpub = convertAnyToXpub(QString::fromStdString(request.hwAccountData.xpub));
    const btc::Network& mainnet = btc::bitcoinMainnet();
    co_return co_await fromXpub(request, xpub, mainnet);
}

QCoro::Task<std::shared_ptr<WalletBase>> BitcoinWalletService::fromXpub(const WalletCredentials& credentials,
                                                                        QString xpub,
                                                                        const btc::Network& network) {
    const auto info = requireWalletInfo(credentials);
    BitcoinWalletParams p;
    p.engine.walletInfo = info;
    p.engine.derivationInfo = info->getDerivationInfo();
    p.engine.encryptionFileUtils = fileUtils();
    p.engine.network = &network;
    p.engine.password = credentials.password.value_or(QString());
    p.engine.unspentCoinsInfo = coinsStore();
    p.engine.useLightning = false;
    p.engine.xpub = xpub;
    p.payjoinSessions = payjoinSessions();
    auto params = std::make_shared<BitcoinWalletParams>(std::move(p));
    std::function<QCoro::Task<std::shared_ptr<ElectrumWalletBase>>()> build =
        [params, info]() -> QCoro::Task<std::shared_ptr<ElectrumWalletBase>> {
        info->save();
        co_return std::make_shared<BitcoinWallet>(*params);
    };
    co_return co_await makeWallet(credentials, build);
}

QCoro::Task<std::shared_ptr<ElectrumWalletBase>>
BitcoinWalletService::openEngine(QString name, QString password, std::shared_ptr<WalletInfo> walletInfo) {
    const auto files = fileUtils();
    const auto sessions = payjoinSessions();
    const auto coins = coinsStore();
    co_return co_await BitcoinWallet::open(files, name, password, sessions, coins, walletInfo);
}

const btc::Network& BitcoinWalletService::fileNetwork(const WalletInfo& walletInfo) const {
    if (walletInfo.network)
        if (const auto* named = btc::networkByName(walletInfo.network->toStdString()))
            return *named;
    return btc::bitcoinMainnet();
}

} // namespace qv
