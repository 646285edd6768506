#pragma once
// The lower block of the home tab: one tabbed section that switches between the wallet's assets, the
// start of its history and (on chains with NFTs) its NFTs, with the switch bar and its action pill; the
// asset list and its rows, each of which opens the asset's sheet.

#include "assets/nft_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "ui/new/home/assets_history/asset_details_modal.h"
#include "ui/new/home/assets_history/history_rules.h"

#include <qvreactive/reactive.h>

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace qv::newui {

class HomeActions;
class HistorySection;
class HistoryTopBar;
class LineTabSwitcher;

struct AssetsHistorySectionActionButton {
    QString label;
    QString iconPath;
    std::function<void()> onTap;
};

struct AssetsHistorySectionTab {
    AssetsHistoryTab kind;
    QString title;
    std::optional<AssetsHistorySectionActionButton> actionButton;
};

class AssetTile : public QAbstractButton {
    Q_OBJECT
public:
    AssetTile(BalanceRecord record, bool swapEnabled, bool bridgeEnabled, QString chainIconPath,
              std::shared_ptr<WalletBase> wallet, bool roundedTop, bool roundedBottom,
              std::shared_ptr<HomeActions> actions, QWidget* parent = nullptr);

    bool roundedTop() const { return m_roundedTop; }
    bool roundedBottom() const { return m_roundedBottom; }
    QString title() const;
    // The line under the title: the available amount and the first six characters of the asset title.
    QString amountLine() const;
    QString fiatText() const;
    // What a tap hands the asset's sheet.
    AssetDetails details() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BalanceRecord m_record;
    bool m_swapEnabled;
    bool m_bridgeEnabled;
    QString m_chainIconPath;
    std::shared_ptr<WalletBase> m_wallet;
    bool m_roundedTop;
    bool m_roundedBottom;
    std::shared_ptr<HomeActions> m_actions;
};

class AssetsSection : public QWidget {
    Q_OBJECT
public:
    AssetsSection(std::shared_ptr<DashboardViewModel> dashboard, std::shared_ptr<HomeActions> actions,
                  QWidget* parent = nullptr);
    QList<AssetTile*> tiles() const;

private:
    void rebuild();

    std::shared_ptr<DashboardViewModel> m_dashboard;
    std::shared_ptr<HomeActions> m_actions;
    QVBoxLayout* m_rows;
    reactive::Disposer m_reaction;
};

class AssetsTopBar : public QWidget {
    Q_OBJECT
public:
    AssetsTopBar(std::vector<AssetsHistorySectionTab> tabs, int selectedTab,
                 std::function<void(int)> onTabSelected, QWidget* parent = nullptr);
    LineTabSwitcher* switcher() const { return m_switcher; }
    // The pill of the selected tab, null when it has none.
    QAbstractButton* actionButton() const;

private:
    LineTabSwitcher* m_switcher;
    QWidget* m_action;
};

class AssetsHistorySection : public QWidget {
    Q_OBJECT
public:
    AssetsHistorySection(std::shared_ptr<DashboardViewModel> dashboard, std::shared_ptr<HomeActions> actions,
                         QWidget* parent = nullptr);
    // With the home's NFT view model, which the NFT tab's listing shows, so that the home's refresh
    // reaches the listing; without one the listing takes a view model of its own.
    AssetsHistorySection(std::shared_ptr<DashboardViewModel> dashboard,
                         std::shared_ptr<NFTViewModel> nftViewModel, std::shared_ptr<HomeActions> actions,
                         QWidget* parent = nullptr);
    ~AssetsHistorySection() override;

    const std::vector<AssetsHistorySectionTab>& tabs() const { return m_tabs; }
    int selectedTab() const { return m_selected; }
    void selectTab(int index);
    // Recomputes the tabs; a change of their number shows the first tab.
    void reloadTabs();
    // Opens the full history sheet; every filter is on again once it closes.
    void openHistoryModal();

    AssetsTopBar* assetsTopBar() const { return m_assetsBar; }
    HistoryTopBar* historyTopBar() const { return m_historyBar; }
    QWidget* content() const { return m_content; }

private:
    void rebuild();

    std::shared_ptr<DashboardViewModel> m_dashboard;
    std::shared_ptr<NFTViewModel> m_nftViewModel;
    std::shared_ptr<HomeActions> m_actions;
    std::vector<AssetsHistorySectionTab> m_tabs;
    int m_selected = 0;
    QVBoxLayout* m_layout;
    AssetsTopBar* m_assetsBar = nullptr;
    HistoryTopBar* m_historyBar = nullptr;
    QWidget* m_content = nullptr;
    reactive::Disposer m_balancesReaction;
    reactive::Disposer m_mwebReaction;
    reactive::Disposer m_shortReaction;
};

} // namespace qv::newui
