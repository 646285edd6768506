#pragma once
// The newer interface's settings: one full-screen sheet with a route stack of its own. Its main page
// lists the wallet section (the wallet-type row and the general wallet rows) and the application
// section; the wallet-type page lists the rows the current wallet offers. Every row opens its route
// inside the sheet, Backup through the PIN.

#include "dashboard/settings_rows.h"
#include "l10n/texts.h"
#include "ui/new/kit/modal_navigator.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

namespace qv {
class AuthService;
class DashboardViewModel;
class RouteTable;
} // namespace qv

namespace qv::newui {

class ModalSheet;

// The heading of a section: a tinted icon and a one-line title cut with an ellipsis.
class SettingsSectionHeader : public QWidget {
    Q_OBJECT
public:
    // No colour: the theme's on-surface-variant colour.
    SettingsSectionHeader(const QString& iconPath, const QString& title, std::optional<QColor> color,
                          QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconPath;
    QString m_title;
    std::optional<QColor> m_color;
};

class SettingsMainPage : public QWidget {
    Q_OBJECT
public:
    static QString walletTypeRowKey() { return QStringLiteral("wallet_type_settings"); }
    static QString closeButtonKey() { return QStringLiteral("settings_main_page_close"); }

    SettingsMainPage(std::shared_ptr<DashboardViewModel> dashboardViewModel,
                     std::shared_ptr<AuthService> authService, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The rows titled from the text table, by row key, and what sets the page's texts again.
    QHash<QString, QString (S::*)() const> m_titles;
    std::function<void()> m_retranslate;
};

class WalletSettingsPage : public QWidget {
    Q_OBJECT
public:
    static QString backButtonKey() { return QStringLiteral("wallet_settings_page_back"); }

    WalletSettingsPage(std::shared_ptr<DashboardViewModel> dashboardViewModel,
                       std::shared_ptr<AuthService> authService, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    QHash<QString, QString (S::*)() const> m_titles;
    WalletType m_type;
};

// The sheet's content: its first page is the main settings page; every other route comes from the
// application's route table, which must outlive it.
class NewSettingsPage : public ModalNavigator {
    Q_OBJECT
public:
    NewSettingsPage(std::shared_ptr<DashboardViewModel> dashboardViewModel,
                    std::shared_ptr<AuthService> authService, const RouteTable& routes,
                    std::function<void()> closeSheet = {}, QWidget* parent = nullptr);
};

// Opens the settings sheet over the context's window; `onClosed` runs once it has closed. Null when the
// context is gone or not shown.
ModalSheet* showNewSettingsSheet(QWidget* context, std::shared_ptr<DashboardViewModel> dashboardViewModel,
                                 std::shared_ptr<AuthService> authService, const RouteTable& routes,
                                 std::function<void()> onClosed = {});

// What a tap on a row does: the route with its argument pushed on the page's own route stack, or
// through the authentication step when the row asks for it.
void openSettingsItem(QWidget* page, const SettingsListItem& item,
                      const std::shared_ptr<DashboardViewModel>& dashboardViewModel,
                      const std::shared_ptr<AuthService>& authService);

} // namespace qv::newui
