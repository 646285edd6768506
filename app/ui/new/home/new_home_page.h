#pragma once
// The dashboard's first tab: one scrolling page of the top bar, the balance cards with their hints, the
// action row, the notices, and the slot where the assets and history section stands. It opens the
// settings sheet and the account and card-style sheets (while the wallet is synced), and shows the
// Zcash network-upgrade notice once per installation.

#include "ui/classic/routing/navigator.h"
#include "ui/new/home/home_services.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qv {
class NFTViewModel;
}

namespace qv::newui {

class CardsView;
class CoinActionRow;
class TopBar;

// The pending amount of a Monero-like wallet and how far it is confirmed; a tap explains it.
class UnconfirmedBalanceWidget : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("home_page_unconfirmed_balance_key"); }
    UnconfirmedBalanceWidget(const HomeServices& services, QWidget* parent = nullptr);
    QString amountText() const { return m_amount; }
    QString stateText() const { return m_state; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open();
    // The row itself: 87 % of the width, centred.
    QRectF rowRect() const;

    HomeServices m_services;
    QString m_amount;
    QString m_state;
    QString m_iconPath;
    bool m_migrating = false;
    double m_progress = 0;
    int m_angle = 0;
    class QTimer* m_spin;
    reactive::Disposer m_autorun;
};

// The explainer of a balance still being confirmed.
class UnconfirmedBalanceModal : public QWidget {
    Q_OBJECT
public:
    UnconfirmedBalanceModal(const QString& amountWithSymbol, const QString& iconPath,
                            std::function<void()> onClose, QWidget* parent = nullptr);
    static QString text(const QString& amountWithSymbol);
};

// Tells that a Zcash balance moves to the new pool; the notice has Continue, the explainer has not.
class ZcashMigrationModal : public QWidget {
    Q_OBJECT
public:
    static QString learnMoreKey() { return QStringLiteral("zcash_migration_learn_more"); }
    // The migration's page on the documentation site (whose address is a build setting); empty when the
    // setting does not make a web address.
    static QUrl learnMoreUrl();

    ZcashMigrationModal(const QString& amountText, bool showContinue, std::function<void()> onClose,
                        QWidget* parent = nullptr);
};

class NewHomePage : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("home_page"); }
    static QString seedCardKey() { return QStringLiteral("home_page_seed_backup_card_key"); }
    static QString hiddenHintKey() { return QStringLiteral("home_page_hidden_balance_hint_key"); }
    static QString mwebAdKey() { return QStringLiteral("home_page_mweb_ad_key"); }
    static QString assetsHistorySlotKey() { return QStringLiteral("home_page_assets_history_slot"); }
    // The registered type of the accounts promotion, built with AccountsPromoArguments for a Bitcoin
    // wallet with accounts outside Lightning mode.
    static QString accountsPromoType() { return QStringLiteral("AccountsPromo"); }
    static QString accountsPromoSlotKey() { return QStringLiteral("home_page_accounts_promo_slot"); }
    // The type name under which the assets and history section registers (see registered_page.h); it is
    // built with the dashboard view model, or with it and the home's NFT view model as a pair.
    static QString assetsHistoryType() { return QStringLiteral("AssetsHistorySection"); }

    explicit NewHomePage(const HomeServices& services, QWidget* parent = nullptr);
    ~NewHomePage() override;

    TopBar* topBar() const { return m_topBar; }
    CardsView* cards() const { return m_cards; }
    CoinActionRow* actionRow() const { return m_actions; }
    // How often the page rebuilt for a change of wallet.
    int rebuilds() const { return m_rebuilds; }
    // The one NFT view model the NFT tab shows and a refresh reloads; null without NFT pages.
    const std::shared_ptr<NFTViewModel>& nftViewModel() const { return m_nftViewModel; }

    // The way the gate, the settings sheet and the customisers run (public for the pages' tests).
    bool checkReadyToManage();
    void openSettings();
    void openAccountCustomizer();
    void openCardCustomizer();
    void refresh();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class PopObserver;

    void build();
    // Tab follows what the page shows: its controls top to bottom, each row left to right.
    void orderTabStops();
    void onMigrating(bool migrating);

    HomeServices m_services;
    std::shared_ptr<NFTViewModel> m_nftViewModel;
    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
    TopBar* m_topBar = nullptr;
    CardsView* m_cards = nullptr;
    CoinActionRow* m_actions = nullptr;
    int m_rebuilds = 0;
    bool m_tabOrderPending = false;
    QPointer<Navigator> m_observed;
    std::unique_ptr<PopObserver> m_popObserver;
    reactive::Disposer m_walletReaction;
    reactive::Disposer m_migrationReaction;
    std::vector<reactive::Disposer> m_parts;
};

} // namespace qv::newui
