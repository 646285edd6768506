#include "hardware/view_models/wallet_hardware_restore_view_model.h"

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/wallet_keys_file.h"
#include "core_services/print_v.h"
#include "hardware/view_models/trezor_connect_view_model.h"
#include "lifecycle/proxy_access.h"
#include "proxies/proxy_globals.h"

#include <stdexcept>

namespace qv {

namespace {

// What the pages show for a device failure the device kind does not recognise.
QString ledgerConnectionError() {
    return QStringLiteral("Failed to connect to your Ledger. Please try again.");
}

const HardwareRestoreOptions& optionsOf(const std::any& options) {
    static const HardwareRestoreOptions none;
    if (!options.has_value())
        return none;
    if (const auto* map = std::any_cast<HardwareRestoreOptions>(&options))
        return *map;
    throw ArgumentException(QStringLiteral("The hardware restore takes its options as a map"));
}

std::optional<QString> textOption(const HardwareRestoreOptions& options, const QString& key) {
    const auto found = options.constFind(key);
    if (found == options.constEnd() || !found->has_value())
        return std::nullopt;
    if (const auto* text = std::any_cast<QString>(&*found))
        return *text;
    if (const auto* text = std::any_cast<std::optional<QString>>(&*found))
        return *text;
    return std::nullopt;
}

// A height given as anything but an integer counts as none, so the wallet scans from the start.
int heightOption(const HardwareRestoreOptions& options) {
    const auto found = options.constFind(QStringLiteral("height"));
    if (found == options.constEnd())
        return 0;
    if (const auto* height = std::any_cast<int>(&*found))
        return *height;
    if (const auto* height = std::any_cast<std::optional<int>>(&*found))
        return height->value_or(0);
    return 0;
}

bool isBitcoinFamily(WalletType type) {
    return type == WalletType::bitcoin || type == WalletType::litecoin;
}

bool isDeviceEvm(WalletType type) {
    return type == WalletType::ethereum || type == WalletType::polygon;
}

} // namespace

WalletHardwareRestoreViewModel::WalletHardwareRestoreViewModel(
    WalletType type, std::shared_ptr<HardwareWalletViewModel> hardwareWalletViewModel,
    std::shared_ptr<AppStore> appStore, std::shared_ptr<WalletCreationService> creationService,
    std::shared_ptr<SeedSettingsViewModel> seedSettings)
    : WalletCreationVM(std::move(appStore), std::move(creationService), std::move(seedSettings), type, true),
      selectedAccount(reactive::Name("WalletHardwareRestoreViewModelBase.selectedAccount")),
      isLoadingMoreAccounts(reactive::Name("WalletHardwareRestoreViewModelBase.isLoadingMoreAccounts"),
                            false),
      error(reactive::Name("WalletHardwareRestoreViewModelBase.error")), passphraseAvailable([this] {
          return m_hardwareWalletViewModel->hardwareWalletType() == HardwareWalletType::trezor;
      }),
      m_hardwareWalletViewModel(std::move(hardwareWalletViewModel)) {
    if (!m_hardwareWalletViewModel)
        throw ArgumentException(QStringLiteral("A hardware restore needs the device's view model"));
    name.setName(reactive::Name("WalletHardwareRestoreViewModelBase.name"));
}

QCoro::Task<> WalletHardwareRestoreViewModel::getNextAvailableAccounts() {
    const reactive::AsyncAction action(
        reactive::Name("WalletHardwareRestoreViewModelBase.getNextAvailableAccounts"));
    co_await fetchNextPage();
}

QCoro::Task<> WalletHardwareRestoreViewModel::fetchNextPage() {
    std::optional<QString> failure;
    try {
        const std::shared_ptr<HardwareWalletService> service =
            m_hardwareWalletViewModel->getHardwareWalletService(type());
        if (!service)
            throw BadWalletTypeException(QStringLiteral("Unexpected type: ") + enumToString(type()));
        // Asked from the index as it is now; a second page running meanwhile does not shift this one.
        const int first = m_nextAccountIndex;
        QCoro::Task<std::vector<HardwareAccountData>> page = service->getAvailableAccounts(first);
        std::vector<HardwareAccountData> accounts = co_await std::move(page);
        reactive::runInAction([&] { availableAccounts.append(std::move(accounts)); });
        m_nextAccountIndex += 5;
    } catch (const std::logic_error&) {
        // A programming error, not the device's: it reaches the caller unchanged.
        throw;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        printV(QStringLiteral("Failed to list the device's accounts: ") + *failure);
        const std::optional<QString> message = m_hardwareWalletViewModel->interpretErrorCode(*failure);
        reactive::runInAction([&] { error.set(message.value_or(ledgerConnectionError())); });
    }
    reactive::runInAction([&] { isLoadingMoreAccounts.set(false); });
}

std::shared_ptr<WalletCredentials> WalletHardwareRestoreViewModel::getCredentials(const std::any& options) {
    const HardwareRestoreOptions& map = optionsOf(options);
    const WalletType walletType = type();
    const QString walletName = reactive::untracked([&] { return name.get(); });
    const std::optional<HardwareAccountData> account =
        reactive::untracked([&] { return selectedAccount.get(); });
    const auto requireAccount = [&]() -> const HardwareAccountData& {
        if (!account)
            throw ArgumentException(QStringLiteral("Choose one of the device's accounts first"));
        return *account;
    };

    std::shared_ptr<WalletCredentials> credentials;
    if (walletType == WalletType::monero) {
        Monero& proxy = requireProxy(monero(), walletType);
        const std::shared_ptr<HardwareWalletService> service =
            m_hardwareWalletViewModel->getHardwareWalletService(walletType);
        // The creation service puts a fresh password in before the wallet is made.
        credentials = proxy.createMoneroRestoreWalletFromHardwareCredentials(
            service, heightOption(map), walletName, textOption(map, QStringLiteral("passphrase")),
            generateKey());
    } else if (isBitcoinFamily(walletType)) {
        credentials = requireProxy(bitcoin(), walletType)
                          .createBitcoinHardwareWalletCredentials(requireAccount(), walletName);
    } else if (isDeviceEvm(walletType)) {
        credentials =
            requireProxy(evm(), walletType).createEVMHardwareWalletCredentials(requireAccount(), walletName);
    } else {
        throwUnexpectedType(walletType);
    }
    if (!credentials)
        throwUnexpectedType(walletType);
    credentials->hardwareWalletType = m_hardwareWalletViewModel->hardwareWalletType();
    return credentials;
}

QCoro::Task<std::shared_ptr<WalletBase>>
WalletHardwareRestoreViewModel::process(std::shared_ptr<WalletCredentials> credentials) {
    creationService().changeWalletType(type());
    QCoro::Task<std::shared_ptr<WalletBase>> restore =
        creationService().restoreFromHardwareWallet(credentials);
    std::shared_ptr<WalletBase> wallet = co_await std::move(restore);
    // Only the Bitcoin flows run over the Trezor client's own session; the other coins go through
    // Trezor Connect and hold no session.
    if (wallet && type() == WalletType::bitcoin) {
        if (auto* trezor = dynamic_cast<TrezorConnectViewModel*>(m_hardwareWalletViewModel.get()))
            trezor->bindSessionToWallet(*wallet);
    }
    co_return wallet;
}

QString WalletHardwareRestoreViewModel::toString() const {
    const std::optional<HardwareAccountData> account = selectedAccount.get();
    const std::optional<QString> shownError = error.get();
    const QString accountText = account ? QStringLiteral("HardwareAccountData(%1, %2)")
                                              .arg(QString::fromStdString(account->derivationPath),
                                                   QString::fromStdString(account->address))
                                        : QStringLiteral("null");
    return QStringLiteral("name: ") + name.get() + QStringLiteral(",\nselectedAccount: ") + accountText +
           QStringLiteral(",\nisLoadingMoreAccounts: ") +
           (isLoadingMoreAccounts.get() ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(",\nerror: ") + shownError.value_or(QStringLiteral("null")) +
           QStringLiteral("\n    ");
}

} // namespace qv
