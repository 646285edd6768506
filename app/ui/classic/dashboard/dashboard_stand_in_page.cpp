#include "ui/classic/dashboard/dashboard_stand_in_page.h"

#include "app_core/exception_handler.h"
#include "auth/auth_navigation.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel* line(const QString& key, int size) {
    auto* label = new QLabel;
    label->setObjectName(key);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setProperty("textSize", QString::number(size));
    return label;
}

kit::PrimaryButton* action(const QString& text, const QString& key) {
    auto* button = new kit::PrimaryButton(text, kit::ColorRole::surfaceContainer, kit::ColorRole::onSurface);
    button->setObjectName(key);
    return button;
}

} // namespace

DashboardStandInPage::DashboardStandInPage(std::shared_ptr<AppStore> appStore,
                                           std::shared_ptr<AuthService> authService, QWidget* parent)
    : kit::BasePage(parent), m_appStore(std::move(appStore)), m_authService(std::move(authService)) {
    setObjectName(QStringLiteral("dashboard_page"));
}

QWidget* DashboardStandInPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    m_name = line(nameKey(), 22);
    m_type = line(typeKey(), 14);
    m_address = line(addressKey(), 14);
    m_noWallet = line(noWalletKey(), 16);
    m_noWallet->setText(QStringLiteral("No wallet is open."));
    for (QLabel* label : {m_name, m_type, m_address, m_noWallet})
        column->addWidget(label);
    column->addStretch();

    auto* list = action(QStringLiteral("Wallets"), walletListButtonKey());
    list->setAction([this] { pushFrom(this, QStringLiteral("/view_model.wallet_list")); });
    auto* buttons = new QWidget;
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(12);
    buttonColumn->addWidget(list);
    m_walletActions = new QWidget;
    auto* actions = new QVBoxLayout(m_walletActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(12);
    auto* keys = action(QStringLiteral("Keys"), keysButtonKey());
    keys->setAction([this] { authenticated(QStringLiteral("/show_keys"), {}, false); });
    auto* seed = action(QStringLiteral("Recovery Phrase"), seedButtonKey());
    seed->setAction([this] { authenticated(QStringLiteral("/seed"), false, false); });
    auto* backup = action(QStringLiteral("Backup"), backupButtonKey());
    // Always behind the PIN, and the second factor when the user asked for it on backups.
    backup->setAction([this] {
        authenticated(QStringLiteral("/backup"), {},
                      m_appStore->settingsStore->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.get());
    });
    auto* rescan = action(QStringLiteral("Rescan"), rescanButtonKey());
    rescan->setAction([this] { pushFrom(this, QStringLiteral("/rescan")); });
    for (QWidget* button : {static_cast<QWidget*>(keys), static_cast<QWidget*>(seed),
                            static_cast<QWidget*>(backup), static_cast<QWidget*>(rescan)})
        actions->addWidget(button);
    buttonColumn->addWidget(m_walletActions);
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(buttons, 400));

    m_autorun = reactive::autorun([this] {
        m_appStore->wallet.get();
        refresh();
    });
    return body;
}

void DashboardStandInPage::showEvent(QShowEvent* event) {
    kit::BasePage::showEvent(event);
    // The receive address is not observable; it is read again whenever the page comes back into view.
    refresh();
}

void DashboardStandInPage::refresh() {
    if (!m_name)
        return;
    const std::shared_ptr<WalletBase> wallet = reactive::untracked([&] { return m_appStore->wallet.get(); });
    const bool has = wallet != nullptr;
    m_name->setVisible(has);
    m_type->setVisible(has);
    m_address->setVisible(has);
    m_walletActions->setVisible(has);
    m_noWallet->setVisible(!has);
    if (!has)
        return;
    m_name->setText(wallet->walletInfo()->name);
    m_type->setText(walletTypeToDisplayName(wallet->type()));
    m_address->setText(wallet->walletAddresses().address());
}

void DashboardStandInPage::authenticated(const QString& route, std::any arguments, bool twoFactor) {
    auto* context = dynamic_cast<AuthNavigator*>(navigatorOf(this));
    if (!context || !m_authService)
        return;
    ExceptionHandler::runGuarded(
        m_authService->authenticateAction(*context, twoFactor, route, std::move(arguments)));
}

} // namespace qv
