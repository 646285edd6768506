#pragma once
// The side menu of the classic interface: the current wallet (icon, name, sub-name) above one button
// per settings area, each opening that area's page by route. MenuDrawer shows it at the window's
// trailing edge over a page.

#include "core/wallet_type.h"
#include "ui/classic/kit/modal_overlay.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace qv {

class DashboardViewModel;

// Where an entry runs: the page the menu was opened over, and how to close the menu.
struct MenuContext {
    QPointer<QWidget> page;
    std::function<void()> closeMenu;
};

struct SettingActions {
    std::function<QString()> name;
    QString image;
    QString key;
    std::function<void(const MenuContext&)> onTap;

    // The nine entries in menu order.
    static const QList<SettingActions>& all();
    // The entries a wallet's menu shows: all but "Silent Payments settings" without silent payments.
    static QList<SettingActions> shownFor(bool hasSilentPayments);
};

// The header's icon of a wallet type; BadWalletTypeException ("No icon for WalletType.none") for none.
QString walletMenuIconPath(WalletType type);

// The header's sizes for a screen height: 120, 50 and 25 up to 731, scaled by height / 731 above.
struct MenuHeaderSizes {
    qreal height = 120;
    qreal topPadding = 50;
    qreal bottomPadding = 25;
};
MenuHeaderSizes menuHeaderSizesFor(qreal screenHeight);

class MenuWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kReferenceHeight = 731;

    MenuWidget(std::shared_ptr<DashboardViewModel> dashboardViewModel, MenuContext context,
               QWidget* parent = nullptr);

    // The entries shown now, in order.
    QList<SettingActions> entries() const { return m_entries; }
    MenuHeaderSizes headerSizes() const { return m_sizes; }
    QWidget* header() const { return m_header; }
    // Measures the screen and rescales, as after the first frame.
    void afterLayout(qreal screenHeight);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    std::shared_ptr<DashboardViewModel> m_viewModel;
    MenuContext m_context;
    MenuHeaderSizes m_sizes;
    bool m_laidOut = false;
    QList<SettingActions> m_entries;
    QWidget* m_panel;
    QVBoxLayout* m_list;
    QWidget* m_header = nullptr;
    QLabel* m_subname = nullptr;
    reactive::Disposer m_rows;
    reactive::Disposer m_subnameWatch;
};

// The menu as an end drawer over the page's window; a press outside it closes it.
class MenuDrawer : public kit::ModalOverlay {
    Q_OBJECT
public:
    MenuDrawer(QWidget* page, std::shared_ptr<DashboardViewModel> dashboardViewModel);
    MenuWidget* menu() const { return m_menu; }
    static MenuDrawer* open(QWidget* page, std::shared_ptr<DashboardViewModel> dashboardViewModel);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    MenuWidget* m_menu;
};

} // namespace qv
