#include "lifecycle/wallet_new_vm.h"

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/wallet_info.h"
#include "lifecycle/proxy_access.h"
#include "proxies/proxy_globals.h"

namespace qv {

WalletNameValidator::WalletNameValidator()
    : TextValidator(QStringLiteral("Wallet name can only contain letters, numbers, _ - symbols \nand must be "
                                   "between 1 and 33 characters long"),
                    TextValidatorOptions{
                        .minLength = 1, .maxLength = 33, .pattern = QStringLiteral("^[a-zA-Z0-9-_ ]+$")}) {}

WalletNewVM::WalletNewVM(NewWalletArguments arguments, std::shared_ptr<AppStore> appStore,
                         std::shared_ptr<WalletCreationService> creationService,
                         std::shared_ptr<SeedSettingsViewModel> seedSettings)
    : WalletCreationVM(std::move(appStore), std::move(creationService), std::move(seedSettings),
                       arguments.type, false),
      m_arguments(std::move(arguments)) {}

bool WalletNewVM::hasSeedType() const {
    return !m_arguments.mnemonic && (type() == WalletType::monero || type() == WalletType::wownero);
}

bool WalletNewVM::hasLanguageSelector() const {
    return type() == WalletType::monero || type() == WalletType::haven || type() == WalletType::wownero;
}

bool WalletNewVM::showLanguageSelector() const {
    return !m_arguments.mnemonic && hasLanguageSelector();
}

bool WalletNewVM::createsBip39Phrase() const {
    return m_arguments.mnemonic.has_value() || WalletCreationVM::createsBip39Phrase();
}

std::shared_ptr<WalletCredentials> WalletNewVM::getCredentials(const std::any& options) {
    // Used by exactly one creation, also when it fails.
    const std::optional<QString> passphrase =
        reactive::untracked([&] { return seedSettings().passphrase.get(); });
    seedSettings().setPassphrase(std::nullopt);

    const std::optional<QString> typed = reactive::untracked([&] { return walletPassword.get(); });
    const QString password = typed.value_or(QString());
    const std::optional<QString>& mnemonic = m_arguments.mnemonic;
    const QString walletName = reactive::untracked([&] { return name.get(); });
    const WalletType walletType = type();

    std::shared_ptr<WalletCredentials> credentials;
    switch (walletType) {
    case WalletType::monero: {
        const auto* seed = std::any_cast<NewWalletSeedOptions>(&options);
        if (!seed)
            throw ArgumentException(QStringLiteral("A new Monero wallet needs its seed language and type"));
        credentials = requireProxy(monero(), walletType)
                          .createMoneroNewWalletCredentials(seed->language, mnemonic, walletName, passphrase,
                                                            password, mnemonic ? 3 : seed->moneroSeedType);
        break;
    }
    case WalletType::bitcoin:
    case WalletType::litecoin:
        credentials = requireProxy(bitcoin(), walletType)
                          .createBitcoinNewWalletCredentials(mnemonic, walletName, passphrase, password);
        break;
    case WalletType::bitcoinCash:
        credentials = requireProxy(bitcoinCash(), walletType)
                          .createBitcoinCashNewWalletCredentials(mnemonic, walletName, passphrase, password);
        break;
    case WalletType::solana:
        credentials = requireProxy(solana(), walletType)
                          .createSolanaNewWalletCredentials(mnemonic, walletName, passphrase, password);
        break;
    case WalletType::tron:
        credentials = requireProxy(tron(), walletType)
                          .createTronNewWalletCredentials(mnemonic, walletName, passphrase, password);
        break;
    case WalletType::dogecoin:
        credentials = requireProxy(dogecoin(), walletType)
                          .createDogeCoinNewWalletCredentials(mnemonic, walletName, passphrase, password);
        break;
    case WalletType::zcash:
        credentials =
            requireProxy(zcash(), walletType)
                .createZcashNewWalletCredentials(mnemonic, walletName, zcashNetwork(), passphrase, password);
        break;
    default:
        if (!isEvmWalletType(walletType))
            throwUnexpectedType(walletType);
        credentials = requireProxy(evm(), walletType)
                          .createEVMNewWalletCredentials(mnemonic, walletName, passphrase, password);
    }
    if (!credentials)
        throwUnexpectedType(walletType);
    // No typed password: the creation service generates one (an empty text is no password).
    if (!typed)
        credentials->password = std::nullopt;
    return credentials;
}

QCoro::Task<std::shared_ptr<WalletBase>>
WalletNewVM::process(std::shared_ptr<WalletCredentials> credentials) {
    creationService().changeWalletType(type());
    if (credentials->walletInfo)
        credentials->walletInfo->showSeedBackupReminder = !m_arguments.mnemonic.has_value();
    co_return co_await creationService().create(credentials,
                                                reactive::untracked([&] { return useTestnet.get(); }));
}

} // namespace qv
