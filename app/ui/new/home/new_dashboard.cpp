#include "ui/new/home/new_dashboard.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "dashboard/dashboard_view_model.h"
#include "dashboard/dex_navigation.h"
#include "lifecycle/wallet_list_view_model.h"
#include "ui/classic/lifecycle_dialogs/vulnerable_seeds_popup.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"
#include "ui/classic/wallet_list/wallet_list_page.h"
#include "ui/new/home/animated_pill.h"
#include "ui/new/home/new_home_page.h"
#include "ui/new/kit/bottom_sheet_listener.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/settings/wallet_removal_popup.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>

namespace qv::newui {

namespace {

QFont labelFont() {
    return kitFont(16, QFont::Medium);
}

// One entry: the icon alone, or, selected, the icon and the label on the pill.
class NavEntry : public QPushButton {
public:
    NavEntry(const NewMainActions& action, QWidget* parent) : QPushButton(parent), m_action(action) {
        setObjectName(action.key);
        setAccessibleName(action.label);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setFixedHeight(int(NavBarGeometry::kHeight) - 16);
        trackKeyboardFocus(this);
    }

protected:
    // Only the bar selects: a tap on the selected entry leaves it selected.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const QColor primary = themeColor(kit::ColorRole::primary);
        const qreal icon = NavBarGeometry::kIconSize;
        if (isChecked()) {
            // The pill and its label lie under the entry; the entry adds its icon.
            const QColor ink = themeColor(kit::ColorRole::onPrimary);
            paintTintedSvg(
                p, QStringLiteral("assets/new-ui/navbar/") + m_action.iconPath.section(QLatin1Char('/'), -1),
                QRectF(14, (box.height() - icon) / 2, icon, icon), ink);
        } else {
            paintTintedSvg(p, m_action.iconPath,
                           QRectF((box.width() - icon) / 2, (box.height() - icon) / 2, icon, icon),
                           underMouse() ? primary : themeColor(kit::ColorRole::onSurfaceVariant));
        }
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(isChecked() ? themeColor(kit::ColorRole::onPrimary) : primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(2, 2, -2, -2), box.height() / 2 - 2, box.height() / 2 - 2);
        }
    }

private:
    NewMainActions m_action;
};

// Takes the presses around the bar so that they never reach the tab page below.
class PressShield : public QWidget {
public:
    explicit PressShield(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("new_dashboard_nav_shield"));
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void wheelEvent(QWheelEvent*) override {}
};

// The fade at the bottom that lets the rows sink under the bar; it lets every press through.
class BottomFade : public QWidget {
public:
    explicit BottomFade(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("new_dashboard_bottom_fade"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        const QColor dim = roleOrSurface(kit::ColorRole::surfaceDim);
        const int alphas[] = {5, 50, 100, 150, 200, 200};
        for (int i = 0; i < 6; ++i)
            g.setColorAt(i / 5.0, withAlpha(dim, alphas[i]));
        p.fillRect(rect(), g);
    }
};

} // namespace

// ---- NewMainNavBar ----

NewMainNavBar::NewMainNavBar(DashboardViewModel& viewModel, std::function<void(int)> onTab, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_onTab(std::move(onTab)), m_pill(new AnimatedPill(this)) {
    setObjectName(QStringLiteral("new_dashboard_nav_bar"));
    const auto& all = allMainActions();
    for (int i = 0; i < int(all.size()); ++i) {
        auto* entry = new NavEntry(all[std::size_t(i)], this);
        // The index in the whole list, never the place among the shown ones.
        connect(entry, &QPushButton::clicked, this, [this, i] {
            if (m_onTab)
                m_onTab(i);
        });
        m_entries.push_back(entry);
    }
    m_autorun = reactive::autorun([this] { arrange(); });
}

QPushButton* NewMainNavBar::entry(int index) const {
    return index >= 0 && index < int(m_entries.size()) ? m_entries[std::size_t(index)] : nullptr;
}

void NewMainNavBar::setSelectedTab(int index) {
    reactive::runInAction([&] { m_selected.set(index); });
}

QSize NewMainNavBar::sizeHint() const {
    return {int(std::ceil(m_geometry.width)), int(NavBarGeometry::kHeight)};
}

void NewMainNavBar::arrange() {
    const std::vector<int> shown = shownMainActions(m_viewModel.showApps.get());
    const int selected = m_selected.get();
    const auto& all = allMainActions();
    const double labelWidth =
        selected >= 0 && selected < int(all.size())
            ? QFontMetricsF(labelFont()).horizontalAdvance(all[std::size_t(selected)].label)
            : 0;
    m_geometry = navBarGeometry(shown, selected, labelWidth);
    reactive::untracked([&] {
        for (QPushButton* e : m_entries)
            e->hide();
        const bool animate = !m_firstBuild && isVisible() && animationMs(kAnimationMs) > 0;
        const int top = 8;
        for (const NavBarGeometry::Entry& g : m_geometry.entries) {
            QPushButton* e = m_entries[std::size_t(g.index)];
            e->setChecked(g.index == selected);
            e->setAccessibleName(all[std::size_t(g.index)].label);
            e->setAccessibleDescription(g.index == selected ? QStringLiteral("selected") : QString());
            // Inset by the bar's own rounding so the first entry never touches its edge.
            const int left = int(std::round(g.left)) + 10;
            const int width = int(std::round(g.width));
            // Right to left, the first entry stands at the right end of the bar.
            const int barWidth = int(std::ceil(m_geometry.width)) + 20;
            const QRect target(isRightToLeft() ? barWidth - left - width : left, top, width, e->height());
            if (animate && e->geometry() != target && e->geometry().isValid()) {
                auto* a = new QPropertyAnimation(e, "geometry", e);
                a->setDuration(animationMs(kAnimationMs));
                a->setEasingCurve(QEasingCurve::OutCubic);
                a->setEndValue(target);
                a->start(QAbstractAnimation::DeleteWhenStopped);
            } else {
                e->setGeometry(target);
            }
            e->show();
            if (g.index == selected)
                m_pill->setTarget(target.left(), target.width(), themeColor(kit::ColorRole::primary),
                                  themeColor(kit::ColorRole::onPrimary), all[std::size_t(selected)].label,
                                  animate);
        }
        m_pill->setVisible(m_geometry.selectedPosition.has_value());
        setFixedSize(int(std::ceil(m_geometry.width)) + 20, int(NavBarGeometry::kHeight));
        update();
        Q_EMIT resized();
    });
}

void NewMainNavBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        arrange();
    QWidget::changeEvent(event);
}

void NewMainNavBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstBuild) {
        // After the first frame the widths animate.
        QMetaObject::invokeMethod(
            this, [this] { m_firstBuild = false; }, Qt::QueuedConnection);
    }
}

void NewMainNavBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    panel.addRoundedRect(box, box.height() / 2, box.height() / 2);
    // Frosted: the container colour, nearly opaque, over a soft shadow.
    p.fillPath(panel.translated(0, 2), QColor(0, 0, 0, 24));
    p.fillPath(panel, withAlpha(themeColor(kit::ColorRole::surfaceContainer), 236));
    p.setPen(QPen(withAlpha(themeColor(kit::ColorRole::outlineVariant), 120), 1));
    p.drawPath(panel);
}

// ---- NewDashboard ----

NewDashboard::NewDashboard(const HomeServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_seedsDelay(services.scheduler),
      m_removalDelay(services.scheduler) {
    setObjectName(key());
    setProperty("newDashboard", true);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("new_dashboard_tabs"));
    // The pages under the tabs open the DEX trade here, on the DEX tab.
    new DexNavigation(this, [this](bool buy) { return openDexTrade(buy); });
    m_home = new NewHomePage(m_services, m_stack);
    m_stack->addWidget(m_home);
    ServiceRegistry& registry = *m_services.registry;
    // Request sheets (WalletConnect's questions and notices) show over the dashboard while it exists.
    if (registry.isRegistered<BottomSheetService>())
        new BottomSheetListener(registry.get<BottomSheetService>(), this);
    QWidget* wallets = nullptr;
    if (registry.isRegistered<WalletListViewModel>()) {
        // Opening a wallet from the tab keeps the dashboard: the wallet change brings the home tab back.
        auto* page =
            new WalletListPage(registry.get<WalletListViewModel>(), m_services.auth,
                               OnWalletLoaded([](QWidget*) -> QCoro::Task<> { co_return; }), m_stack);
        page->setRoute(true, true);
        wallets = page;
    } else {
        wallets = makeNoRoutePage(QStringLiteral("/view_model.wallet_list"), m_stack);
    }
    m_stack->addWidget(wallets);
    m_stack->addWidget(buildRegisteredPage(registry, QStringLiteral("KvnMarketPage"), m_services.dashboard,
                                           std::nullopt, m_stack));
    m_stack->addWidget(buildRegisteredPage(registry, QStringLiteral("DexPage"), m_services.dashboard,
                                           std::nullopt, m_stack));
    m_fade = new BottomFade(this);
    m_shield = new PressShield(this);
    m_navBar = new NewMainNavBar(
        *m_services.dashboard, [this](int index) { onTab(index); }, this);
    connect(m_navBar, &NewMainNavBar::resized, this, &NewDashboard::place);

    m_tabAutorun = reactive::autorun([this] {
        const int tab = m_selected.get();
        reactive::untracked([&] {
            m_stack->setCurrentIndex(tab);
            m_navBar->setSelectedTab(tab);
        });
    });
    // A selected entry that goes (KVN when the apps are switched off) leaves its tab: home.
    DashboardViewModel& vm = *m_services.dashboard;
    m_hiddenReaction = reactive::reaction([&vm] { return vm.showApps.get(); },
                                          [this](bool showApps) {
                                              if (!showApps && m_selected.get() == main_tab::apps)
                                                  m_selected.set(main_tab::home);
                                          });
    m_walletReaction = reactive::reaction([this] { return m_services.appStore->wallet.get(); },
                                          [this](const std::shared_ptr<WalletBase>&) {
                                              m_selected.set(main_tab::home);
                                              checkWalletRemoval();
                                          });
    checkVulnerableSeeds();
    checkWalletRemoval();
    place();
}

NewDashboard::~NewDashboard() {
    *m_alive = false;
    m_walletReaction.dispose();
    m_hiddenReaction.dispose();
    m_tabAutorun.dispose();
}

NewDashboard* NewDashboard::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* d = qobject_cast<NewDashboard*>(w))
            return d;
    }
    return nullptr;
}

void NewDashboard::onTab(int index) {
    if (index == main_tab::charts) {
        // A page of its own above the dashboard; the selected tab stays.
        pushRegisteredPage(this, m_services, QStringLiteral("NanoGptPage"), m_services.dashboard,
                           std::nullopt);
        return;
    }
    if (index < 0 || index >= m_stack->count())
        return;
    reactive::runInAction([&] { m_selected.set(index); });
}

bool NewDashboard::openDexTrade(bool buy) {
    reactive::runInAction([&] { m_selected.set(main_tab::dex); });
    ServiceRegistry& registry = *m_services.registry;
    if (!registry.isRegistered<DexTradeOpener>(dexTradeOpenerName()))
        return false;
    (*registry.getNamed<DexTradeOpener>(dexTradeOpenerName()))(this, m_services.dashboard, buy);
    return true;
}

void NewDashboard::checkVulnerableSeeds() {
    ExceptionHandler::runGuarded(showVulnerableSeeds());
}

QCoro::Task<void> NewDashboard::showVulnerableSeeds() {
    std::weak_ptr<bool> alive = m_alive;
    const std::shared_ptr<DashboardViewModel> vm = m_services.dashboard;
    QStringList names;
    try {
        names = co_await vm->checkAffectedWallets();
    } catch (const std::exception&) {
        names.clear();
    }
    if (names.isEmpty() || alive.expired())
        co_return;
    QPointer<NewDashboard> self(this);
    m_seedsDelay.start(std::chrono::milliseconds(kPopupDelayMs), [self, names] {
        // Only on a page still shown.
        if (!self || !self->isVisible())
            return;
        auto* popup = new VulnerableSeedsPopup(self->window(), names);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->setOpenedFrom(self);
        popup->open();
    });
}

void NewDashboard::checkWalletRemoval() {
    ExceptionHandler::runGuarded(showWalletRemoval());
}

QCoro::Task<void> NewDashboard::showWalletRemoval() {
    std::weak_ptr<bool> alive = m_alive;
    const std::shared_ptr<DashboardViewModel> vm = m_services.dashboard;
    const bool show = co_await vm->shouldShowRemovalPopup();
    if (!show || alive.expired())
        co_return;
    QPointer<NewDashboard> self(this);
    m_removalDelay.start(std::chrono::milliseconds(kPopupDelayMs), [self, vm] {
        if (!self)
            return;
        ExceptionHandler::runGuarded(
            [](QPointer<NewDashboard> page, std::shared_ptr<DashboardViewModel> model) -> QCoro::Task<void> {
                const QList<std::shared_ptr<WalletInfo>> wallets = co_await model->walletsToBeRemoved();
                if (page && page->isVisible())
                    showWalletRemovalPopup(page, wallets);
            }(self, vm));
    });
}

void NewDashboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

int NewDashboard::barRoom() {
    return int(NavBarGeometry::kHeight + NavBarGeometry::kBottomGap);
}

void NewDashboard::place() {
    // Every tab page ends where the bar begins: its scrollable content ends above the bar, and nothing it
    // shows, scrolled or fixed at its bottom, lies under the bar or the strip that takes the presses
    // around it. The fade still dims what scrolls towards the bar.
    m_stack->setGeometry(0, 0, width(), std::max(0, height() - barRoom()));
    m_fade->setGeometry(0, height() - 150, width(), 150);
    m_shield->setGeometry(0, height() - barRoom(), width(), barRoom());
    const QSize bar = m_navBar->size();
    m_navBar->move((width() - bar.width()) / 2, height() - int(NavBarGeometry::kBottomGap) - bar.height());
    m_fade->raise();
    m_shield->raise();
    m_navBar->raise();
}

void NewDashboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), themeColor(kit::ColorRole::surface));
}

} // namespace qv::newui
