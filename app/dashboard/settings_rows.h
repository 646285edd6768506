#pragma once
// The rows of the newer interface's settings sheet as plain data: which rows exist for the current
// wallet, in which order, with which texts, icons, routes, arguments and authentication. The pages only
// turn them into list rows.

#include "core/wallet_type.h"

#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

class DashboardViewModel;

struct SettingsListItem {
    using Predicate = std::function<bool(const DashboardViewModel&)>;
    using ArgumentsBuilder = std::function<std::any(const std::shared_ptr<DashboardViewModel>&)>;

    static bool alwaysVisible(const DashboardViewModel&) { return true; }
    static bool neverUse2fa(const DashboardViewModel&) { return false; }

    QString iconPath;
    QString title;
    // Pushed when the row is tapped; also the row's key.
    QString route;
    // On the wallet page: the first group (true) or the second.
    bool isCoreSetting = false;
    std::any arguments;
    // When set and its result is not empty, used in place of `arguments`.
    ArgumentsBuilder argumentsBuilder;
    bool requiresAuth = false;
    Predicate use2fa = neverUse2fa;
    Predicate isVisible = alwaysVisible;

    // What the route is opened with.
    std::any argumentsFor(const std::shared_ptr<DashboardViewModel>& viewModel) const;
};

// The fixed rows of the main settings page.
struct SettingsPageSectionsResolver {
    static std::vector<SettingsListItem> walletGeneral();
    static std::vector<SettingsListItem> appSettings();
    static std::vector<SettingsListItem> supportAndAbout();
};

// The rows that depend on the current wallet's type and capabilities.
struct WalletSettingsResolver {
    // One or two non-empty lists: the core rows, then the others when there are any.
    static std::vector<std::vector<SettingsListItem>> resolveSections(const DashboardViewModel& viewModel);
    // "<display name> Settings"; "Settings" for `none`; the word for settings in the current language.
    static QString titleFor(WalletType type);
    static QString iconPathFor(WalletType type);
};

} // namespace qv
