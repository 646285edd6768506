#pragma once
// The home tab's first row: the chain badge (or the Lightning switch), the wallet's name or its sync
// state, and the settings button; with the parts it shares with other pages.

#include "core/wallet_enums.h"
#include "ui/new/home/home_services.h"

#include <qvreactive/reactive.h>

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
namespace qv::newui {

class SyncBar;
class Tween;

// The wallet's name on one line, after a device icon for a hardware wallet.
class WalletInfoBar : public QWidget {
    Q_OBJECT
public:
    static QString nameKey() { return QStringLiteral("home_page_wallet_name_text_key"); }
    static QString deviceIconPath(std::optional<HardwareWalletType> type);

    explicit WalletInfoBar(QWidget* parent = nullptr);
    void setWallet(const QString& name, std::optional<HardwareWalletType> hardware);
    QString name() const { return m_name; }
    // How far the device icon has come in: 0 absent, 1 in place and opaque.
    double iconShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QString m_icon;
    QLabel* m_label;
    Tween* m_iconIn;
};

// The pill that switches a Bitcoin wallet between its on-chain and Lightning balances.
class LightningSwitcher : public QAbstractButton {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("home_page_lightning_switcher_key"); }
    explicit LightningSwitcher(std::function<void()> onSwitch, QWidget* parent = nullptr);
    void setLightningMode(bool on);
    QSize sizeHint() const override { return {63, 36}; }
    // Where the knob is (0 under the left icon, 1 under the right one) and how far the icons' colours
    // have turned towards the Lightning side.
    double knob() const;
    double iconTint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onSwitch;
    Tween* m_slide;
    Tween* m_tint;
};

// The wallet currency's badge with a ring for the sync progress.
class ChainIcon : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("home_page_chain_icon_key"); }
    ChainIcon(DashboardViewModel& viewModel, QWidget* parent = nullptr);
    void setIconPath(const QString& path);
    void setSyncHeavy(bool heavy);
    void setShowSyncedMessage(bool show);

    bool ringShown() const { return m_ringShown; }
    double progress() const { return m_progress; }
    int runs() const { return m_runs; }
    // What is drawn of the ring (0 to 1) and the icon's scale, both eased.
    double ringOpacity() const;
    double iconScale() const;
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DashboardViewModel& m_viewModel;
    Tween* m_ring;
    Tween* m_scale;
    reactive::Observable<QString> m_iconPath;
    reactive::Observable<bool> m_heavy{false};
    reactive::Observable<bool> m_showSynced{false};
    bool m_ringShown = false;
    double m_progress = 0;
    int m_runs = 0;
    reactive::Disposer m_autorun;
};

class TopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSyncedMessageMs = 3000;
    static QString settingsKey() { return QStringLiteral("home_page_settings_button_key"); }

    TopBar(const HomeServices& services, std::function<void()> onLightningSwitch,
           std::function<void()> onSettings, std::function<void()> onOpenNodes, QWidget* parent = nullptr);
    ~TopBar() override;

    bool showSyncedMessage() const { return m_showSynced.get(); }
    bool syncedMessagePending() const { return m_syncedTimer.isPending(); }
    // Whether the sync bar stands in place of the wallet's name.
    bool syncReplacesName() const { return m_replacesName.get(); }
    SyncBar* syncBar() const { return m_syncBar; }
    ChainIcon* chainIcon() const { return m_chain; }
    WalletInfoBar* walletInfo() const { return m_info; }
    int runs() const { return m_runs; }

private:
    void onStatusKind();
    void arrange();

    HomeServices m_services;
    DashboardViewModel& m_viewModel;
    reactive::Observable<bool> m_showSynced{false};
    reactive::Computed<bool> m_replacesName;
    // Whether the sync state stood in place of the name when last arranged: it fades in, not out.
    bool m_nameReplaced = false;
    OneShotDelay m_syncedTimer;
    QHBoxLayout* m_row;
    QWidget* m_leading;
    LightningSwitcher* m_switcher;
    ChainIcon* m_chain;
    WalletInfoBar* m_info;
    SyncBar* m_syncBar;
    QWidget* m_middle;
    int m_runs = 0;
    reactive::Disposer m_statusReaction;
    reactive::Disposer m_autorun;
};

} // namespace qv::newui
