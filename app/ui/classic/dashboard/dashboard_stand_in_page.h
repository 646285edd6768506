#pragma once
// Stand-in for the newer interface's dashboard: the current wallet's name, type and receive address, and
// the ways to the wallet list, keys, seed, backup and rescan pages; no balances, history or tabs.

#include "app_core/app_store.h"
#include "auth/auth_service.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <any>
#include <memory>

class QLabel;

namespace qv {

// "/dashboard".
class DashboardStandInPage : public kit::BasePage {
    Q_OBJECT
public:
    static QString nameKey() { return QStringLiteral("dashboard_wallet_name_key"); }
    static QString typeKey() { return QStringLiteral("dashboard_wallet_type_key"); }
    static QString addressKey() { return QStringLiteral("dashboard_wallet_address_key"); }
    static QString noWalletKey() { return QStringLiteral("dashboard_no_wallet_key"); }
    static QString walletListButtonKey() { return QStringLiteral("dashboard_wallet_list_button_key"); }
    static QString keysButtonKey() { return QStringLiteral("dashboard_keys_button_key"); }
    static QString seedButtonKey() { return QStringLiteral("dashboard_seed_button_key"); }
    static QString backupButtonKey() { return QStringLiteral("dashboard_backup_button_key"); }
    static QString rescanButtonKey() { return QStringLiteral("dashboard_rescan_button_key"); }

    DashboardStandInPage(std::shared_ptr<AppStore> appStore, std::shared_ptr<AuthService> authService,
                         QWidget* parent = nullptr);

protected:
    QString title() const override { return QStringLiteral("Wallet"); }
    QWidget* leading() override { return nullptr; }
    QWidget* body() override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Through the access guard: the PIN (always, for the protected routes), then the second factor when
    // `twoFactor` is set and two-factor authentication is on.
    void authenticated(const QString& route, std::any arguments, bool twoFactor);

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<AuthService> m_authService;
    QLabel* m_name = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_address = nullptr;
    QLabel* m_noWallet = nullptr;
    QWidget* m_walletActions = nullptr;
    reactive::Disposer m_autorun;
};

} // namespace qv
