#pragma once
// The first page after login: four tab pages kept alive in one stack under a floating navigation bar,
// and the warnings that must be seen at start (weak seeds, wallets of a coin about to be removed).

#include "ui/new/home/home_rules.h"
#include "ui/new/home/home_services.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class QStackedWidget;

namespace qv::newui {

class AnimatedPill;
class NewHomePage;

// The floating bar of the dashboard's entries; the selected one sits on the pill with its label.
class NewMainNavBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 250;

    NewMainNavBar(DashboardViewModel& viewModel, std::function<void(int)> onTab, QWidget* parent = nullptr);
    void setSelectedTab(int index);
    int selectedTab() const { return m_selected.get(); }
    const NavBarGeometry& geometry() const { return m_geometry; }
    bool firstBuild() const { return m_firstBuild; }
    QPushButton* entry(int index) const;
    // The highlight behind the selected entry.
    AnimatedPill* pill() const { return m_pill; }
    QSize sizeHint() const override;

signals:
    // After the bar took its new width.
    void resized();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void arrange();

    DashboardViewModel& m_viewModel;
    std::function<void(int)> m_onTab;
    reactive::Observable<int> m_selected{0};
    AnimatedPill* m_pill;
    std::vector<QPushButton*> m_entries; // one per entry of allMainActions()
    NavBarGeometry m_geometry;
    bool m_firstBuild = true;
    reactive::Disposer m_autorun;
};

class NewDashboard : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("new_dashboard_page_key"); }
    static constexpr int kPopupDelayMs = 1000;

    explicit NewDashboard(const HomeServices& services, QWidget* parent = nullptr);
    ~NewDashboard() override;

    int selectedTab() const { return m_selected.get(); }
    // What a tap on an entry does: the chat page for "NanoGPT", else the tab.
    void onTab(int index);
    // The DEX tab, then the product-token trade (buy or sell) through the registered opener; false when
    // none is registered.
    bool openDexTrade(bool buy);
    // The dashboard above a widget, for the pages inside it that open the DEX.
    static NewDashboard* of(const QWidget* widget);

    NewHomePage* homePage() const { return m_home; }
    QStackedWidget* tabs() const { return m_stack; }
    NewMainNavBar* navBar() const { return m_navBar; }
    // The height the bar takes at the bottom, its gap below it included: the tab pages end above it.
    static int barRoom();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void checkVulnerableSeeds();
    void checkWalletRemoval();
    QCoro::Task<void> showVulnerableSeeds();
    QCoro::Task<void> showWalletRemoval();

    HomeServices m_services;
    reactive::Observable<int> m_selected{0};
    QStackedWidget* m_stack;
    NewHomePage* m_home;
    QWidget* m_fade;
    QWidget* m_shield;
    NewMainNavBar* m_navBar;
    OneShotDelay m_seedsDelay;
    OneShotDelay m_removalDelay;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    reactive::Disposer m_walletReaction;
    reactive::Disposer m_tabAutorun;
    reactive::Disposer m_hiddenReaction;
};

} // namespace qv::newui
