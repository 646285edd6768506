#include "dashboard/settings_rows.h"

#include "core/coin_control_page_args.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "settings/settings_store.h"

#include <QVariantMap>

namespace qv {

namespace {

const QString kRowIcons = QStringLiteral("assets/new-ui/settings_row_icons/");

SettingsListItem row(const char* icon, QString title, const char* route) {
    SettingsListItem item;
    item.iconPath = kRowIcons + QLatin1String(icon);
    item.title = std::move(title);
    item.route = QLatin1String(route);
    return item;
}

SettingsListItem walletRow(const char* icon, QString title, const char* route, bool core,
                           SettingsListItem::Predicate visible) {
    SettingsListItem item = row(icon, std::move(title), route);
    item.isCoreSetting = core;
    item.isVisible = std::move(visible);
    return item;
}

const WalletBase& walletOf(const DashboardViewModel& vm) {
    return *vm.wallet.get();
}

bool requiresKeyImageSync(const DashboardViewModel& vm) {
    const WalletBase& w = walletOf(vm);
    const auto& hardware = w.walletInfo()->hardwareWalletType;
    return w.type() == WalletType::monero &&
           (hardware == HardwareWalletType::pastelle || hardware == HardwareWalletType::trezor);
}

} // namespace

std::any SettingsListItem::argumentsFor(const std::shared_ptr<DashboardViewModel>& viewModel) const {
    if (argumentsBuilder) {
        std::any built = argumentsBuilder(viewModel);
        if (built.has_value())
            return built;
    }
    return arguments;
}

std::vector<SettingsListItem> SettingsPageSectionsResolver::walletGeneral() {
    return {
        row("privacy.svg", QStringLiteral("Privacy"), "/privacy_page"),
        // The disclaimer page asks for the PIN itself.
        row("seed.svg", QStringLiteral("Recovery & Keys"), "/show_keys_disclaimer"),
        row("other.svg", QStringLiteral("Other"), "/other_settings_page"),
    };
}

std::vector<SettingsListItem> SettingsPageSectionsResolver::appSettings() {
    SettingsListItem backup = row("backup.svg", QStringLiteral("Backup"), "/backup");
    backup.requiresAuth = true;
    backup.use2fa = [](const DashboardViewModel& vm) {
        return vm.settingsStore()->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.get();
    };
    return {
        row("connections.svg", QStringLiteral("Connections"), "/connection_sync_page"),
        row("display.svg", QStringLiteral("Display"), "/display_settings_page"),
        row("security.svg", QStringLiteral("Security"), "/security_and_backup_page"),
        std::move(backup),
    };
}

std::vector<SettingsListItem> SettingsPageSectionsResolver::supportAndAbout() {
    return {row("info.svg", QStringLiteral("About"), "/about_page")};
}

std::vector<std::vector<SettingsListItem>>
WalletSettingsResolver::resolveSections(const DashboardViewModel& viewModel) {
    const bool isBitcoin = walletOf(viewModel).type() == WalletType::bitcoin;
    SettingsListItem accounts = walletRow(
        "accounts.svg", isBitcoin ? QStringLiteral("Accounts (Onchain)") : QStringLiteral("Accounts"),
        "/wallet_accounts_page", true,
        [](const DashboardViewModel& vm) { return walletOf(vm).hasAccountsSupport(); });
    accounts.argumentsBuilder = [](const std::shared_ptr<DashboardViewModel>& vm) -> std::any { return vm; };
    // The persistent mode: frozen outputs stay frozen for every transaction.
    SettingsListItem coinControl =
        walletRow("coin-control.svg", QStringLiteral("Coin Control"), "/unspent_coins_list", true,
                  [](const DashboardViewModel& vm) { return walletOf(vm).hasCoinControl(); });
    coinControl.arguments = CoinControlPageArgs{std::nullopt, false};
    SettingsListItem resync = walletRow("sync-balance.svg", QStringLiteral("Resync device"),
                                        "/device/sync_key_images", false, requiresKeyImageSync);
    resync.arguments = QVariantMap{{QStringLiteral("export-outputs"), QStringLiteral("export-outputs")}};
    std::vector<SettingsListItem> all{
        std::move(accounts),
        walletRow("nodes.svg", QStringLiteral("Nodes"), "/manage_nodes", true,
                  SettingsListItem::alwaysVisible),
        std::move(coinControl),
        walletRow("lightning_username.svg", QStringLiteral("Lightning Username"), "/lightning_username_page",
                  false, [](const DashboardViewModel& vm) { return vm.hasLightning.get(); }),
        walletRow("silent-payments.svg", QStringLiteral("Silent Payments"), "/silent_payments_settings",
                  false, [](const DashboardViewModel& vm) { return vm.hasSilentPayments.get(); }),
        walletRow("mweb.svg", QStringLiteral("MWEB"), "/mweb_settings", false,
                  [](const DashboardViewModel& vm) { return vm.hasMweb.get(); }),
        walletRow("wc.svg", QStringLiteral("WalletConnect"), "/wallet-connect-connections-listing", false,
                  [](const DashboardViewModel& vm) { return vm.hasWalletConnect.get(); }),
        std::move(resync),
    };
    std::vector<SettingsListItem> core;
    std::vector<SettingsListItem> other;
    for (SettingsListItem& item : all) {
        if (item.isVisible(viewModel))
            (item.isCoreSetting ? core : other).push_back(std::move(item));
    }
    std::vector<std::vector<SettingsListItem>> sections;
    if (!core.empty())
        sections.push_back(std::move(core));
    if (!other.empty())
        sections.push_back(std::move(other));
    return sections;
}

QString WalletSettingsResolver::titleFor(WalletType type) {
    // `none` has no display name: just the word for settings.
    return (walletTypeToDisplayName(type) + u' ' + S::current().settings_title()).trimmed();
}

QString WalletSettingsResolver::iconPathFor(WalletType type) {
    if (type == WalletType::robinhood)
        return QStringLiteral("assets/new-ui/crypto_full_icons/robinhood.svg");
    return QStringLiteral("assets/new-ui/network_icons/") + enumName(type).toLower() + QStringLiteral(".svg");
}

} // namespace qv
