#include "ui/new/settings/settings_sheet.h"

#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/settings/page_authentication.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

constexpr int kHeaderPadding = 12;
constexpr int kHeaderIcon = 20;
constexpr int kHeaderGap = 8;
constexpr int kGroupGap = 24;

QFont headerFont() {
    return kit::ThemeX::current().textStyle(kit::TextSlot::titleMedium).font();
}

ModalNavigator* sheetNavigatorOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* navigator = qobject_cast<ModalNavigator*>(w))
            return navigator;
    return nullptr;
}

using TextOf = QString (S::*)() const;

// The text-table entry of an item's title, by the route it opens; none: the title stays as given.
TextOf titleTextOf(const SettingsListItem& item) {
    static const QHash<QString, TextOf> byRoute{
        {QStringLiteral("/privacy_page"), &S::privacy},
        {QStringLiteral("/show_keys_disclaimer"), &S::recovery_and_keys},
        {QStringLiteral("/other_settings_page"), &S::other},
        {QStringLiteral("/backup"), &S::backup},
        {QStringLiteral("/connection_sync_page"), &S::connections},
        {QStringLiteral("/display_settings_page"), &S::display},
        {QStringLiteral("/security_and_backup_page"), &S::security},
        {QStringLiteral("/about_page"), &S::about},
        {QStringLiteral("/unspent_coins_list"), &S::coin_control_settings},
        {QStringLiteral("/device/sync_key_images"), &S::resync_device},
        {QStringLiteral("/manage_nodes"), &S::nodes},
        {QStringLiteral("/silent_payments_settings"), &S::silent_payments},
        {QStringLiteral("/mweb_settings"), &S::litecoin_mweb},
        {QStringLiteral("/wallet-connect-connections-listing"), &S::walletConnect},
    };
    if (item.route == QStringLiteral("/wallet_accounts_page"))
        return item.title == QStringLiteral("Accounts") ? &S::accounts : &S::accounts_onchain;
    return byRoute.value(item.route, nullptr);
}

// Titles the rows of `page` again from the text table, after a language change.
void retitleRows(QWidget* page, const QHash<QString, TextOf>& titles) {
    for (kit::ListItemStyleWrapper* row : page->findChildren<kit::ListItemStyleWrapper*>()) {
        const TextOf text = titles.value(row->objectName(), nullptr);
        if (!text)
            continue;
        if (auto* label = row->findChild<QLabel*>(QStringLiteral("list_item_title")))
            label->setText((S::current().*text)());
    }
}

// The visible items as regular rows with the trailing arrow, each opening its item. The rows whose
// title comes from the text table are noted in `titles`, by row key.
QList<kit::ListItem> buildRows(QWidget* page, const std::vector<SettingsListItem>& items,
                               const std::shared_ptr<DashboardViewModel>& vm,
                               const std::shared_ptr<AuthService>& auth, QHash<QString, TextOf>& titles) {
    QList<kit::ListItem> rows;
    for (const SettingsListItem& item : items) {
        if (!item.isVisible(*vm))
            continue;
        kit::ListItemRegularRow row;
        row.key = item.route;
        const TextOf text = titleTextOf(item);
        row.label = text ? (S::current().*text)() : item.title;
        if (text)
            titles.insert(item.route, text);
        row.leadingIconPath = item.iconPath;
        row.showArrow = true;
        row.onTap = [page = QPointer<QWidget>(page), item, vm, auth] {
            if (page)
                openSettingsItem(page, item, vm, auth);
        };
        rows.append(row);
    }
    return rows;
}

// One group; the group identifiers are never shown.
QWidget* group(const QString& id, QList<kit::ListItem> rows) {
    auto* sections = new kit::NewListSections({{QString(), std::move(rows)}});
    sections->setObjectName(id);
    return sections;
}

QWidget* divider() {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("settings_section_divider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, roleOrSurface(kit::ColorRole::surfaceContainerHighest));
    line->setPalette(palette);
    return line;
}

QVBoxLayout* column(QWidget* body) {
    auto* layout = new QVBoxLayout(body);
    // The wrapper pads the sides; the list ends 32 below its last row.
    layout->setContentsMargins(0, 0, 0, 32);
    layout->setSpacing(0);
    return layout;
}

QWidget* walletIcon(WalletType type, int size) {
    kit::QovaImageOptions options;
    options.width = size;
    options.height = size;
    auto* icon = new kit::QovaImageWidget(WalletSettingsResolver::iconPathFor(type), options);
    icon->setObjectName(QStringLiteral("wallet_type_icon"));
    icon->setFixedSize(size, size);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

} // namespace

SettingsSectionHeader::SettingsSectionHeader(const QString& iconPath, const QString& title,
                                             std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), m_iconPath(iconPath), m_title(title), m_color(std::move(color)) {
    setObjectName(QStringLiteral("settings_section_header"));
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor SettingsSectionHeader::color() const {
    if (m_color)
        return *m_color;
    const QColor variant = themeColor(kit::ColorRole::onSurfaceVariant);
    return variant.isValid() ? variant : themeColor(kit::ColorRole::onSurface);
}

void SettingsSectionHeader::setTitle(const QString& title) {
    m_title = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize SettingsSectionHeader::sizeHint() const {
    const QFontMetrics metrics(headerFont());
    return {2 * kHeaderPadding + kHeaderIcon + kHeaderGap + metrics.horizontalAdvance(m_title),
            std::max(kHeaderIcon, metrics.height())};
}

QSize SettingsSectionHeader::minimumSizeHint() const {
    return {2 * kHeaderPadding + kHeaderIcon + kHeaderGap, sizeHint().height()};
}

void SettingsSectionHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = color();
    const qreal iconTop = (height() - kHeaderIcon) / 2.0;
    paintTintedSvg(p, m_iconPath, QRectF(kHeaderPadding, iconTop, kHeaderIcon, kHeaderIcon), ink);
    const int textLeft = kHeaderPadding + kHeaderIcon + kHeaderGap;
    const QRect textBox(textLeft, 0, std::max(0, width() - textLeft - kHeaderPadding), height());
    p.setFont(headerFont());
    p.setPen(ink);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(m_title, Qt::ElideRight, textBox.width()));
}

void openSettingsItem(QWidget* page, const SettingsListItem& item,
                      const std::shared_ptr<DashboardViewModel>& dashboardViewModel,
                      const std::shared_ptr<AuthService>& authService) {
    std::any arguments = item.argumentsFor(dashboardViewModel);
    if (item.requiresAuth) {
        authenticateFromPage(page, authService, item.use2fa(*dashboardViewModel), item.route,
                             std::move(arguments));
        return;
    }
    // The nearest stack is the sheet's own, so the page opens inside the sheet.
    pushFrom(page, item.route, std::move(arguments));
}

SettingsMainPage::SettingsMainPage(std::shared_ptr<DashboardViewModel> dashboardViewModel,
                                   std::shared_ptr<AuthService> authService, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings_main_page"));
    const auto& vm = dashboardViewModel;
    const std::shared_ptr<WalletBase> wallet = vm->wallet.get();
    const WalletType type = wallet->type();

    auto* body = new QWidget;
    QVBoxLayout* layout = column(body);
    // The wallet section.
    layout->addWidget(new SettingsSectionHeader(QStringLiteral("assets/new-ui/wallet-setting.svg"),
                                                wallet->walletInfo()->name,
                                                themeColor(kit::ColorRole::primary)));
    layout->addSpacing(20);
    kit::ListItemRegularRow typeRow;
    typeRow.key = walletTypeRowKey();
    typeRow.label = WalletSettingsResolver::titleFor(type);
    typeRow.leadingIconPath = WalletSettingsResolver::iconPathFor(type);
    typeRow.onTap = [page = QPointer<QWidget>(this), vm, authService] {
        if (Navigator* navigator = page ? navigatorOf(page) : nullptr) {
            PageRoute route = handleRouteWithPlatformAwareness(
                [vm, authService](QWidget* p) { return new WalletSettingsPage(vm, authService, p); });
            route.kind = PageRouteKind::sliding;
            navigator->push(std::move(route));
        }
    };
    layout->addWidget(group(QStringLiteral("wallet_type_settings"), {typeRow}));
    layout->addSpacing(kGroupGap);
    layout->addWidget(group(QStringLiteral("wallet_general"),
                            buildRows(this, SettingsPageSectionsResolver::walletGeneral(), vm, authService,
                                      m_titles)));
    // The application section.
    layout->addSpacing(kGroupGap);
    layout->addWidget(divider());
    layout->addSpacing(kGroupGap);
    auto* appHeader = new SettingsSectionHeader(QStringLiteral("assets/new-ui/settings-gear.svg"),
                                                S::current().app_settings(), std::nullopt);
    layout->addWidget(appHeader);
    layout->addSpacing(16);
    layout->addWidget(group(QStringLiteral("app_settings"),
                            buildRows(this, SettingsPageSectionsResolver::appSettings(), vm, authService,
                                      m_titles)));
    layout->addSpacing(kGroupGap);
    layout->addWidget(
        group(QStringLiteral("support_and_about"),
              buildRows(this, SettingsPageSectionsResolver::supportAndAbout(), vm, authService, m_titles)));

    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    // Closing here closes the whole sheet, whatever lies below.
    bar.onLeadingPressed = [this] {
        if (ModalNavigator* sheet = sheetNavigatorOf(this))
            sheet->closeSheet();
    };
    auto* topBar = new ModalTopBar(S::current().settings_title(), bar);
    topBar->leadingSlot()->setObjectName(closeButtonKey());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ModalPageWrapper(body, topBar));
    m_retranslate = [this, appHeader, topBar, type] {
        appHeader->setTitle(S::current().app_settings());
        topBar->setTitle(S::current().settings_title());
        topBar->leadingSlot()->setAccessibleName(S::current().close());
        retitleRows(this, m_titles);
        if (auto* row = findChild<kit::ListItemStyleWrapper*>(walletTypeRowKey()))
            if (auto* label = row->findChild<QLabel*>(QStringLiteral("list_item_title")))
                label->setText(WalletSettingsResolver::titleFor(type));
    };
}

void SettingsMainPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_retranslate)
        m_retranslate();
    QWidget::changeEvent(event);
}

WalletSettingsPage::WalletSettingsPage(std::shared_ptr<DashboardViewModel> dashboardViewModel,
                                       std::shared_ptr<AuthService> authService, QWidget* parent)
    : QWidget(parent), m_type(dashboardViewModel->wallet.get()->type()) {
    setObjectName(QStringLiteral("wallet_settings_page"));
    const WalletType type = m_type;
    auto* body = new QWidget;
    QVBoxLayout* layout = column(body);
    const auto sections = WalletSettingsResolver::resolveSections(*dashboardViewModel);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0)
            layout->addSpacing(kGroupGap);
        layout->addWidget(group(QStringLiteral("wallet_settings_%1").arg(i),
                                buildRows(this, sections[i], dashboardViewModel, authService, m_titles)));
    }

    ModalTopBarOptions bar;
    bar.titleLeadingWidget = walletIcon(type, 24);
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] { popPageOf(this); };
    auto* topBar = new ModalTopBar(WalletSettingsResolver::titleFor(type), bar);
    topBar->leadingSlot()->setObjectName(backButtonKey());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ModalPageWrapper(body, topBar));
}

void WalletSettingsPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retitleRows(this, m_titles);
        if (auto* bar = findChild<ModalTopBar*>())
            bar->setTitle(WalletSettingsResolver::titleFor(m_type));
    }
    QWidget::changeEvent(event);
}

NewSettingsPage::NewSettingsPage(std::shared_ptr<DashboardViewModel> dashboardViewModel,
                                 std::shared_ptr<AuthService> authService, const RouteTable& routes,
                                 std::function<void()> closeSheet, QWidget* parent)
    : ModalNavigator([vm = std::move(dashboardViewModel), auth = std::move(authService)](
                         QWidget* p) { return new SettingsMainPage(vm, auth, p); },
                     routes, ModalHeightModes::fullScreen, std::move(closeSheet), parent) {
    setObjectName(QStringLiteral("new_settings_page"));
}

ModalSheet* showNewSettingsSheet(QWidget* context, std::shared_ptr<DashboardViewModel> dashboardViewModel,
                                 std::shared_ptr<AuthService> authService, const RouteTable& routes,
                                 std::function<void()> onClosed) {
    ModalSheet* sheet = showModalSheet(context, [&](ModalSheet&) {
        // Without a close action of its own the navigator closes the sheet it sits in.
        return new NewSettingsPage(std::move(dashboardViewModel), std::move(authService), routes);
    });
    if (sheet)
        sheet->setScrim(QColor(0, 0, 0, 85));
    if (sheet && onClosed)
        QObject::connect(sheet, &QDialog::finished, sheet, [onClosed = std::move(onClosed)] { onClosed(); });
    return sheet;
}

} // namespace qv::newui
