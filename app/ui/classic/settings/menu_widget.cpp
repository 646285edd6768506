#include "ui/classic/settings/menu_widget.h"

#include "core/qova_exception.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/settings/settings_cells.h"
#include "ui/new/kit/kit_style.h"

#include <QCoroTask>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

// `title` is read from the text table each time the menu is shown.
SettingActions entry(QString (S::*title)() const, const char* image, const char* key, const char* route) {
    SettingActions action;
    action.name = [title] { return (S::current().*title)(); };
    action.image = QString::fromUtf8(image);
    action.key = QString::fromUtf8(key);
    const QString target = QString::fromUtf8(route);
    action.onTap = [target](const MenuContext& context) {
        if (context.page)
            pushFrom(context.page, target);
    };
    return action;
}

// The wallet list's step after a wallet was opened: the dashboard alone on the stack.
void onlyDashboardFrom(QWidget* context) {
    changeNavigatorLater(context, [](Navigator& navigator) {
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/dashboard"), {}, [](const PageRoute&) { return false; });
    });
}

QString silentPaymentsTitle() {
    return S::current().silent_payments_settings();
}

} // namespace

const QList<SettingActions>& SettingActions::all() {
    static const QList<SettingActions> list = [] {
        QList<SettingActions> l;
        l << entry(&S::connection_sync, "assets/images/nodes_menu.png",
                   "dashboard_page_menu_widget_connection_and_sync_settings_button_key", "/connection_sync_page");
        SettingActions wallets;
        wallets.name = [] { return S::current().wallets(); };
        wallets.image = QStringLiteral("assets/images/wallet_menu.png");
        wallets.key = QStringLiteral("dashboard_page_menu_widget_wallet_menu_button_key");
        wallets.onTap = [](const MenuContext& context) {
            // The menu closes first; the list then opens over the page the menu was on.
            const QPointer<QWidget> page = context.page;
            if (context.closeMenu)
                context.closeMenu();
            if (!page)
                return;
            const std::function<QCoro::Task<>(QWidget*)> backToDashboard = [](QWidget* chosen) -> QCoro::Task<> {
                onlyDashboardFrom(chosen);
                co_return;
            };
            pushFrom(page, QStringLiteral("/view_model.wallet_list"), backToDashboard);
        };
        l << wallets;
        l << entry(&S::address_book_menu, "assets/images/open_book_menu.png",
                   "dashboard_page_menu_widget_address_book_button_key", "/address_book");
        l << entry(&S::silent_payments_settings, "assets/images/bitcoin_menu.png",
                   "dashboard_page_menu_widget_silent_payment_settings_button_key", "/silent_payments_settings");
        l << entry(&S::security_and_backup, "assets/images/key_menu.png",
                   "dashboard_page_menu_widget_security_and_backup_button_key", "/security_and_backup_page");
        l << entry(&S::privacy, "assets/images/privacy_menu.png",
                   "dashboard_page_menu_widget_privacy_settings_button_key", "/privacy_page");
        l << entry(&S::display_settings, "assets/images/eye_menu.png",
                   "dashboard_page_menu_widget_display_settings_button_key", "/display_settings_page");
        l << entry(&S::other_settings, "assets/images/settings_menu.png",
                   "dashboard_page_menu_widget_other_settings_button_key", "/other_settings_page");
        l << entry(&S::settings_support, "assets/images/question_mark.png",
                   "dashboard_page_menu_widget_support_settings_button_key", "/support");
        return l;
    }();
    return list;
}

QList<SettingActions> SettingActions::shownFor(bool hasSilentPayments) {
    QList<SettingActions> shown = all();
    if (!hasSilentPayments)
        shown.removeIf([](const SettingActions& a) { return a.name() == silentPaymentsTitle(); });
    return shown;
}

QString walletMenuIconPath(WalletType type) {
    const auto full = [](const char* name) {
        return QStringLiteral("assets/new-ui/crypto_full_icons/%1.svg").arg(QLatin1String(name));
    };
    switch (type) {
    case WalletType::monero: return full("monero");
    case WalletType::bitcoin: return full("bitcoin");
    case WalletType::litecoin: return full("litecoin");
    case WalletType::haven: return QStringLiteral("assets/images/haven_menu.webp");
    case WalletType::ethereum: return full("ethereum");
    case WalletType::nano:
    case WalletType::banano: return full("nano");
    case WalletType::bitcoinCash: return full("bitcoin-cash");
    case WalletType::polygon: return full("polygon");
    case WalletType::solana: return full("solana");
    case WalletType::tron: return full("tron");
    case WalletType::wownero: return full("wownero");
    case WalletType::zano: return full("zano");
    case WalletType::decred: return full("decred");
    case WalletType::dogecoin: return full("dogecoin");
    case WalletType::base: return full("base");
    case WalletType::arbitrum: return full("arbitrum");
    case WalletType::zcash: return full("zcash");
    case WalletType::bsc: return full("bnb");
    case WalletType::robinhood: return full("robinhood");
    case WalletType::none: break;
    }
    throw BadWalletTypeException(QStringLiteral("No icon for ") + enumToString(type));
}

MenuHeaderSizes menuHeaderSizesFor(qreal screenHeight) {
    MenuHeaderSizes sizes;
    if (screenHeight > MenuWidget::kReferenceHeight) {
        const qreal scale = screenHeight / MenuWidget::kReferenceHeight;
        sizes.height *= scale;
        sizes.topPadding *= scale;
        sizes.bottomPadding *= scale;
    }
    return sizes;
}

MenuWidget::MenuWidget(std::shared_ptr<DashboardViewModel> dashboardViewModel, MenuContext context,
                       QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(dashboardViewModel)), m_context(std::move(context)),
      m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("menu_widget"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* handle = new QWidget(this);
    handle->setObjectName(QStringLiteral("menu_widget_handle"));
    handle->setFixedSize(4, 60);
    handle->setAttribute(Qt::WA_StyledBackground);
    handle->setStyleSheet(QStringLiteral("#menu_widget_handle { background: %1; border-radius: 2px; }")
                              .arg(kit::cssColor(newui::themeColor(kit::ColorRole::onSurfaceVariant))));
    row->addWidget(handle, 0, Qt::AlignVCenter);
    m_panel->setObjectName(QStringLiteral("menu_widget_panel"));
    auto* scroll = new QScrollArea(m_panel);
    scroll->setObjectName(QStringLiteral("menu_widget_list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    // The panel draws the ground with its rounded leading corners; the list lies on it.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(content);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(scroll);
    row->addWidget(m_panel, 1);
    m_rows = reactive::autorun([this] { rebuild(); }, {"menu entries"});
}

void MenuWidget::rebuild() {
    // Read for the autorun: a change of type, name or silent payments builds the list again.
    const WalletType type = m_viewModel->type.get();
    const QString name = m_viewModel->name.get();
    const bool silentPayments = m_viewModel->hasSilentPayments.get();
    const QList<SettingActions> shown = SettingActions::shownFor(silentPayments);
    m_entries = shown;
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QColor outline = newui::themeColor(kit::ColorRole::outlineVariant);
    const auto separator = [this, &outline] {
        auto* line = new QFrame;
        line->setObjectName(QStringLiteral("menu_widget_separator"));
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(kit::cssColor(outline)));
        m_list->addWidget(line);
    };

    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("menu_widget_header"));
    m_header->setFixedHeight(qRound(m_sizes.height + m_sizes.topPadding + m_sizes.bottomPadding));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(24, qRound(m_sizes.topPadding), 24, qRound(m_sizes.bottomPadding));
    headerRow->setSpacing(12);
    kit::QovaImageOptions iconOptions;
    iconOptions.width = 42;
    iconOptions.height = 42;
    auto* icon = new kit::QovaImageWidget(walletMenuIconPath(type), iconOptions, m_header);
    icon->setObjectName(QStringLiteral("menu_widget_wallet_icon"));
    icon->setFixedSize(42, 42);
    headerRow->addWidget(icon, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    QLabel* nameLabel = newui::kitLabel(name, 20, 700, newui::themeColor(kit::ColorRole::onSurface),
                                        QStringLiteral("menu_widget_wallet_name"));
    nameLabel->setWordWrap(true);
    m_subname = newui::kitLabel(QString(), 12, 500, newui::themeColor(kit::ColorRole::onSurfaceVariant),
                                QStringLiteral("menu_widget_wallet_subname"));
    names->addStretch();
    names->addWidget(nameLabel);
    names->addWidget(m_subname);
    names->addStretch();
    headerRow->addLayout(names, 1);
    m_list->addWidget(m_header);
    const int count = static_cast<int>(shown.size());
    for (int i = 0; i < count; ++i) {
        separator();
        const SettingActions action = shown[i];
        const MenuContext context = m_context;
        m_list->addWidget(new SettingActionButton(
            action.name(), action.image, [action, context] { action.onTap(context); }, i == count - 1,
            action.key));
    }
    m_list->addStretch();
    // The sub-name follows the view model on its own, without a rebuild of the list.
    QPointer<QLabel> subname = m_subname;
    m_subnameWatch = reactive::Disposer();
    QTimer::singleShot(0, this, [this, subname] {
        m_subnameWatch = reactive::autorun(
            [vm = m_viewModel, subname] {
                const QString text = vm->subname.get();
                if (!subname)
                    return;
                subname->setText(text);
                subname->setVisible(!text.isEmpty());
            },
            {"menu sub-name"});
    });
}

void MenuWidget::afterLayout(qreal screenHeight) {
    m_sizes = menuHeaderSizesFor(screenHeight);
    rebuild();
}

void MenuWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_laidOut)
        return;
    m_laidOut = true;
    // After the first frame, as the panel is designed for a screen 731 high.
    QTimer::singleShot(0, this, [this] { afterLayout(window()->height()); });
}

void MenuWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = m_panel->geometry();
    QPainterPath path;
    // Rounded on the leading side only.
    const qreal r = 24;
    path.moveTo(panel.right(), panel.top());
    path.lineTo(panel.left() + r, panel.top());
    path.quadTo(panel.left(), panel.top(), panel.left(), panel.top() + r);
    path.lineTo(panel.left(), panel.bottom() - r);
    path.quadTo(panel.left(), panel.bottom(), panel.left() + r, panel.bottom());
    path.lineTo(panel.right(), panel.bottom());
    path.closeSubpath();
    p.fillPath(path, newui::roleOrSurface(kit::ColorRole::surface));
}

MenuDrawer::MenuDrawer(QWidget* page, std::shared_ptr<DashboardViewModel> dashboardViewModel)
    : kit::ModalOverlay(page->window(), true) {
    setObjectName(QStringLiteral("menu_drawer"));
    MenuContext context;
    context.page = page;
    const QPointer<MenuDrawer> self(this);
    context.closeMenu = [self] {
        if (self)
            self->reject();
    };
    m_menu = new MenuWidget(std::move(dashboardViewModel), std::move(context), this);
    setPanel(m_menu);
    place();
}

MenuDrawer* MenuDrawer::open(QWidget* page, std::shared_ptr<DashboardViewModel> dashboardViewModel) {
    MenuDrawer* drawer = nullptr;
    kit::showPopUp(
        [&](QWidget*) -> QDialog* {
            drawer = new MenuDrawer(page, dashboardViewModel);
            return drawer;
        },
        page);
    return drawer;
}

void MenuDrawer::resizeEvent(QResizeEvent* event) {
    kit::ModalOverlay::resizeEvent(event);
    place();
}

void MenuDrawer::place() {
    const int w = std::min(width() - 24, std::max(300, width() * 4 / 5));
    m_menu->setGeometry(width() - w, 0, w, height());
}

} // namespace qv
