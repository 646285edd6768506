#include "ui/classic/wallet_list/wallet_list_page.h"

#include "ui/classic/kit/filtered_list.h"
#include "ui/classic/wallet_list/wallet_edit_page.h"
#include "ui/classic/wallet_tiles/grouped_wallet_expansion_tile.h"

#include "app_core/exception_handler.h"
#include "core/crypto_currency.h"
#include "core/qova_exception.h"
#include "core_services/hardware/connect_device_params.h"
#include "core_services/print_v.h"
#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/filter_popups.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTimer>

namespace qv {

namespace {

constexpr int kPointerWidth = 4;

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleMedium));
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

EditWalletButtonWidget::EditWalletButtonWidget(bool isGroup, bool isExpanded, std::function<void()> onTap,
                                               QWidget* parent)
    : QPushButton(parent), m_isGroup(isGroup), m_expanded(isExpanded) {
    setFixedSize(isGroup ? 88 : 64, 40);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setAccessibleName(S::current().edit());
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void EditWalletButtonWidget::setExpanded(bool expanded) {
    m_expanded = expanded;
    update();
}

void EditWalletButtonWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = kit::ThemeX::color(kit::ColorRole::onSurface);
    // The round button with a pencil of 14.
    const QRectF circle(4, (height() - 32) / 2.0, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::ThemeX::color(kit::ColorRole::surfaceContainerHighest));
    p.drawEllipse(circle);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = circle.center();
    p.drawLine(c + QPointF(-5, 5), c + QPointF(4, -4));
    p.drawLine(c + QPointF(-5, 5), c + QPointF(-6, 6.5));
    if (!m_isGroup)
        return;
    // The group's arrow of 24: up while expanded.
    const QPointF a(width() - 24, height() / 2.0);
    const double d = m_expanded ? -1 : 1;
    p.drawLine(a + QPointF(-6, -3 * d), a + QPointF(0, 3 * d));
    p.drawLine(a + QPointF(0, 3 * d), a + QPointF(6, -3 * d));
}

WalletListPage::WalletListPage(std::shared_ptr<WalletListViewModel> viewModel,
                               std::shared_ptr<AuthService> authService,
                               std::optional<OnWalletLoaded> onWalletLoaded, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_authService(std::move(authService)),
      m_onWalletLoaded(std::move(onWalletLoaded)) {
    setObjectName(QStringLiteral("wallet_list_page"));
    setRoute(true, false);
    setOnClose([this] { popPageOf(this); });
}

QWidget* WalletListPage::trailing() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* contacts = new QToolButton(row);
    contacts->setObjectName(QStringLiteral("wallet_list_page_contacts_button"));
    contacts->setIcon(QIcon::fromTheme(QStringLiteral("x-office-address-book")));
    m_contactsButton = contacts;
    contacts->setToolTip(S::current().contact_list_contacts());
    contacts->setAccessibleName(S::current().contact_list_contacts());
    contacts->setAutoRaise(true);
    connect(contacts, &QToolButton::clicked, this,
            [this] { pushFrom(this, QStringLiteral("/address_book")); });
    layout->addWidget(contacts);
    auto* box = new QWidget(row);
    box->setFixedSize(37, 37);
    auto* filter = new QPushButton(box);
    filter->setObjectName(QStringLiteral("wallet_list_page_filter_button"));
    filter->setGeometry(0, 0, 36, 36);
    filter->setFlat(true);
    filter->setCursor(Qt::PointingHandCursor);
    filter->setAccessibleName(QStringLiteral("Transaction Filter"));
    filter->setStyleSheet(QStringLiteral("border-radius: 18px; background: %1;")
                              .arg(kit::ThemeX::color(kit::ColorRole::surfaceContainer).name()));
    auto* icon = new kit::QovaImageWidget(
        QStringLiteral("assets/images/filter_icon.png"),
        {.height = 20,
         .width = 20,
         .colorFilter = kit::ImageColorFilter{kit::ThemeX::color(kit::ColorRole::onSurface)}},
        filter);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->move(8, 8);
    connect(filter, &QPushButton::clicked, this, [this] { openSortPopUp(); });
    layout->addWidget(box);
    return row;
}

QWidget* WalletListPage::body() {
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);

    m_stack = new QStackedWidget(body);
    auto* waiting = new QWidget(m_stack);
    auto* waitingLayout = new QVBoxLayout(waiting);
    auto* spinner = new kit::BusySpinner(32, kit::ColorRole::primary, waiting);
    spinner->setObjectName(QStringLiteral("wallet_list_page_progress_indicator"));
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(waiting);
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_lists = new QWidget(scroll);
    m_lists->setObjectName(QStringLiteral("wallet_list_body"));
    m_listsLayout = new QVBoxLayout(m_lists);
    m_listsLayout->setContentsMargins(16, 0, 16, 0);
    scroll->setWidget(m_lists);
    m_stack->addWidget(scroll);
    grid->addWidget(m_stack, 0, 0);

    // The two buttons over the list's bottom, on a background that fades in.
    auto* bottom = new QWidget(body);
    bottom->setObjectName(QStringLiteral("wallet_list_page_bottom"));
    bottom->setFixedHeight(240);
    const QColor surface = kit::ThemeX::color(kit::ColorRole::surface);
    bottom->setStyleSheet(
        QStringLiteral("QWidget#wallet_list_page_bottom { background: qlineargradient(x1:0, y1:0, "
                       "x2:0, y2:1, stop:0 rgba(%1,%2,%3,0), stop:0.4 rgba(%1,%2,%3,255)); }")
            .arg(surface.red())
            .arg(surface.green())
            .arg(surface.blue()));
    auto* buttons = new QVBoxLayout(bottom);
    buttons->setContentsMargins(24, 0, 24, 24);
    buttons->addStretch();
    auto* restore = new kit::PrimaryImageButton(
        new kit::QovaImageWidget(
            QStringLiteral("assets/images/restore_wallet.png"),
            {.height = 14,
             .width = 14,
             .colorFilter = kit::ImageColorFilter{kit::ThemeX::color(kit::ColorRole::onSurface)}}),
        S::current().wallet_list_restore_wallet(), kit::ColorRole::surfaceContainer,
        kit::ColorRole::onSurface, bottom);
    m_restoreButton = restore;
    restore->setObjectName(QStringLiteral("wallet_list_page_restore_wallet_button_key"));
    restore->setAction([this] { onRestore(); });
    buttons->addWidget(kit::ResponsiveLayoutUtil::centredRow(restore, 400));
    buttons->addSpacing(10);
    auto* create = new kit::PrimaryImageButton(
        new kit::QovaImageWidget(
            QStringLiteral("assets/images/new_wallet.png"),
            {.height = 12,
             .width = 12,
             .colorFilter = kit::ImageColorFilter{kit::ThemeX::color(kit::ColorRole::onPrimary)}}),
        S::current().wallet_list_create_new_wallet(), kit::ColorRole::primary, kit::ColorRole::onPrimary,
        bottom);
    m_createButton = create;
    create->setObjectName(QStringLiteral("wallet_list_page_create_new_wallet_button_key"));
    create->setAction([this] { onCreate(); });
    buttons->addWidget(kit::ResponsiveLayoutUtil::centredRow(create, 400));
    grid->addWidget(bottom, 0, 0, Qt::AlignBottom);

    // The tiles are made anew after a change of either list, on the next turn of the event loop: a change
    // may come from inside a tile's own handler (a drop), which must not delete the tile under it.
    m_listsAutorun = reactive::autorun([this] {
        (void)m_viewModel->multiWalletGroups.values();
        (void)m_viewModel->singleWalletsList.values();
        QMetaObject::invokeMethod(
            this, [this] { rebuildLists(); }, Qt::QueuedConnection);
    });
    rebuildLists();
    return body;
}

void WalletListPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_restoreButton)
        return;
    m_contactsButton->setToolTip(S::current().contact_list_contacts());
    m_contactsButton->setAccessibleName(S::current().contact_list_contacts());
    m_restoreButton->setLabel(S::current().wallet_list_restore_wallet());
    m_createButton->setLabel(S::current().wallet_list_create_new_wallet());
    // The section headings and the tiles' edit buttons are made with the lists.
    rebuildLists();
}

void WalletListPage::showEvent(QShowEvent* event) {
    kit::BasePage::showEvent(event);
    if (m_listsStale)
        rebuildLists();
}

void WalletListPage::rebuildLists() {
    // A hidden page (the dashboard's Wallets tab until it is opened) makes its tiles when it is shown:
    // one tile per wallet at every login made the way to the dashboard grow with the number of wallets.
    if (!isVisible()) {
        m_listsStale = true;
        return;
    }
    m_listsStale = false;
    const auto [groups, singles] = reactive::untracked([&] {
        return std::make_pair(m_viewModel->multiWalletGroups.values(),
                              m_viewModel->singleWalletsList.values());
    });
    while (QLayoutItem* old = m_listsLayout->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            // Out of the page at once, so that nobody finds the old tiles before they are gone.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete old;
    }
    m_stack->setCurrentIndex(groups.empty() && singles.empty() ? 0 : 1);
    if (!groups.empty())
        addSection(
            S::current().shared_seed_wallets(), QStringLiteral("wallet_list_groups"),
            m_viewModel->multiWalletGroups, groups,
            [this](const WalletGroup& group, int i, QWidget* list) { return groupTile(group, i, list); });
    if (!singles.empty())
        addSection(
            S::current().single_seed_wallets_group(), QStringLiteral("wallet_list_singles"),
            m_viewModel->singleWalletsList, singles,
            [this](const WalletListItem& item, int i, QWidget* list) { return walletTile(item, i, list); });
    // Room for the last tile to scroll above the buttons.
    m_listsLayout->addSpacing(250);
    m_listsLayout->addStretch();
}

template <class T, class MakeTile>
void WalletListPage::addSection(const QString& title, const QString& name,
                                reactive::ObservableList<T>& source, const std::vector<T>& items,
                                MakeTile makeTile) {
    m_listsLayout->addWidget(heading(title, m_lists));
    // A drop moves the item in the view model's list, which then stores the shown order.
    auto* list = new kit::FilteredList(
        true,
        [this, &source](int from, int to) {
            reactive::runInAction([&] {
                T moved = source.removeAt(static_cast<size_t>(from));
                source.insert(static_cast<size_t>(from < to ? to - 1 : to), std::move(moved));
            });
            ExceptionHandler::runGuarded(m_viewModel->reorderAccordingToWalletList());
        },
        m_lists);
    list->setObjectName(name);
    for (size_t i = 0; i < items.size(); ++i)
        list->addRow(makeTile(items[i], static_cast<int>(i), list));
    m_listsLayout->addWidget(list);
}

QWidget* WalletListPage::leadingFor(const WalletListItem& item, QWidget* parent) const {
    auto* leading = new QWidget(parent);
    auto* row = new QHBoxLayout(leading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* bar = new QFrame(leading);
    bar->setFixedSize(kPointerWidth, 24);
    if (item.isCurrent) {
        bar->setObjectName(QStringLiteral("wallet_list_current_wallet_bar"));
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                               .arg(kit::ThemeX::color(kit::ColorRole::primary).name()));
    }
    row->addWidget(bar);
    const auto currency = getCryptoCurrencyForWalletListItem(item.type);
    const QString icon = currency && currency->iconPath() ? *currency->iconPath() : QString();
    row->addWidget(new kit::QovaImageWidget(icon, {.height = 24, .width = 24}, leading));
    return leading;
}

QWidget* WalletListPage::editButton(const WalletListItem& item, QWidget* parent) {
    auto* button = new EditWalletButtonWidget(
        false, false, [this, item] { openEdit(item, false, {}, {}); }, parent);
    button->setObjectName(QStringLiteral("wallet_list_edit_") + item.name + QStringLiteral("_button_key"));
    return button;
}

QWidget* WalletListPage::walletTile(const WalletListItem& item, int index, QWidget* parent) {
    GroupedWalletExpansionTile::Options options;
    options.isSelected = false;
    options.leadingWidget = leadingFor(item, nullptr);
    options.title = item.name;
    options.tileKey = QStringLiteral("single_wallets_expansion_tile_widget_") + QString::number(index);
    options.isCurrentlySelectedWallet = item.isCurrent;
    if (!item.isCurrent) {
        options.trailingWidget = editButton(item, nullptr);
        options.onTitleTapped = [this, item] { loadWallet(item); };
    }
    auto* tile = new GroupedWalletExpansionTile(std::move(options), parent);
    tile->setObjectName(QStringLiteral("single_wallets_expansion_tile_widget_") + QString::number(index));
    return tile;
}

QWidget* WalletListPage::groupTile(const WalletGroup& group, int index, QWidget* parent) {
    const QString title =
        group.groupName.value_or(QStringLiteral("Wallet Group ") + QString::number(index + 1));
    const bool stored = reactive::untracked([&] {
        const auto value = m_viewModel->expansionTileStateTrack.get(index);
        return value.value_or(false);
    });
    std::vector<WalletListItem> children;
    for (const std::shared_ptr<WalletInfo>& record : group.wallets)
        children.push_back(m_viewModel->convertWalletInfoToWalletListItem(*record));
    const WalletListItem first = children.empty() ? WalletListItem{} : children.front();
    const QString groupKey = group.groupKey;
    auto* edit = new EditWalletButtonWidget(
        true, stored, [this, first, title, groupKey] { openEdit(first, true, title, groupKey); }, nullptr);
    edit->setObjectName(QStringLiteral("wallet_list_group_edit_button_") + QString::number(index));
    const QPointer<EditWalletButtonWidget> editGuard(edit);

    GroupedWalletExpansionTile::Options options;
    options.isSelected = false;
    options.leadingWidget = new kit::QovaImageWidget(
        QStringLiteral("assets/new-ui/navbar/wallets.svg"),
        {.height = 28, .width = 28, .color = kit::ThemeX::color(kit::ColorRole::onSurface)});
    options.title = title;
    options.tileKey = QStringLiteral("group_wallets_expansion_tile_widget_") + QString::number(index);
    options.trailingWidget = edit;
    options.childWallets = children;
    options.onChildItemTapped = [this](const WalletListItem& child) {
        if (!child.isCurrent)
            loadWallet(child);
    };
    options.childTrailingWidget = [this](const WalletListItem& child) -> QWidget* {
        return child.isCurrent ? nullptr : editButton(child, nullptr);
    };
    options.onExpansionChanged = [this, index, editGuard](bool expanded) {
        m_viewModel->updateTileState(index, expanded);
        if (editGuard)
            editGuard->setExpanded(expanded);
    };
    options.shouldShowCurrentWalletPointer = true;
    auto* tile = new GroupedWalletExpansionTile(std::move(options), parent);
    tile->setObjectName(QStringLiteral("group_wallets_expansion_tile_widget_") + QString::number(index));
    return tile;
}

void WalletListPage::openEdit(const WalletListItem& item, bool isGroup, const QString& groupName,
                              const QString& groupKey) {
    WalletEditPageArguments arguments;
    arguments.editingWallet = item;
    arguments.isWalletGroup = isGroup;
    arguments.groupName = groupName;
    arguments.groupKey = groupKey;
    arguments.walletListViewModel = m_viewModel;
    pushFrom(this, QStringLiteral("/walletEdit"), arguments);
}

void WalletListPage::openSortPopUp() {
    if (!window())
        return;
    const std::shared_ptr<WalletListViewModel> viewModel = m_viewModel;
    auto* popUp = new kit::FilterListWidget(window(), viewModel->orderType(), viewModel->ascending(),
                                            [viewModel](bool ascending, FilterListOrderType type) {
                                                viewModel->setAscending(ascending);
                                                ExceptionHandler::runGuarded(viewModel->setOrderType(type));
                                            });
    popUp->setObjectName(QStringLiteral("wallet_list_sort_pop_up"));
    popUp->setAttribute(Qt::WA_DeleteOnClose);
    popUp->setOpenedFrom(this);
    popUp->show();
}

void WalletListPage::guardedPush(bool twoFactor, const QString& route, std::any arguments) {
    if (!twoFactor) {
        pushFrom(this, route, std::move(arguments));
        return;
    }
    if (AuthNavigator* navigator = authNavigatorOf(this))
        ExceptionHandler::runGuarded(
            m_authService->authenticateAction(*navigator, true, route, std::move(arguments)));
}

void WalletListPage::onCreate() {
    const bool twoFactor =
        reactive::untracked([&] { return m_viewModel->shouldRequireTOTP2FAForCreatingNewWallets.get(); });
    if (availableWalletTypes().size() != 1) {
        guardedPush(twoFactor, QStringLiteral("/new_wallet_type"), {});
        return;
    }
    NewWalletArguments arguments;
    arguments.type = m_viewModel->currentWalletType();
    arguments.isChildWallet = false;
    guardedPush(twoFactor, QStringLiteral("/new_wallet"), arguments);
}

void WalletListPage::onRestore() {
    const bool twoFactor =
        reactive::untracked([&] { return m_viewModel->shouldRequireTOTP2FAForCreatingNewWallets.get(); });
    guardedPush(twoFactor, QStringLiteral("/restore_options"), false);
}

void WalletListPage::loadWallet(const WalletListItem& item) {
    if (item.isCurrent)
        return;
    if (m_loadingWallet) {
        printV(QStringLiteral("_loadWallet abandoned because _loadingWallet"));
        return;
    }
    AuthNavigator* navigator = authNavigatorOf(this);
    if (!navigator)
        return;
    m_loadingWallet = true;
    const QPointer<WalletListPage> self(this);
    auto started = std::make_shared<bool>(false);
    std::function<void(bool)> onAuthenticated = [self, item, started](bool authenticated) {
        if (!self)
            return;
        if (!authenticated) {
            printV(QStringLiteral("!isAuthenticatedSuccessfully"));
            return;
        }
        *started = true;
        self->m_loadingWallet = true;
        ExceptionHandler::runGuarded(self->openWallet(item));
    };
    const bool twoFactor =
        reactive::untracked([&] { return m_viewModel->shouldRequireTOTP2FAForAccessingWallet.get(); });
    QCoro::Task<> guard = m_authService->authenticateAction(*navigator, twoFactor, std::nullopt, {},
                                                            std::move(onAuthenticated));
    // The flag stays while the opening runs; a PIN page left without an answer clears it.
    ExceptionHandler::runGuarded([](QCoro::Task<> authentication, QPointer<WalletListPage> page,
                                    std::shared_ptr<bool> opening) -> QCoro::Task<> {
        co_await std::move(authentication);
        if (page && !*opening)
            page->m_loadingWallet = false;
    }(std::move(guard), self, started));
}

QCoro::Task<bool> WalletListPage::connectDevice() {
    auto connected = std::make_shared<bool>(false);
    ConnectDevicePageParams params;
    params.walletType = WalletType::monero;
    params.hardwareWalletType = HardwareWalletType::ledger;
    params.isReconnect = true;
    params.onConnectDevice = [connected](QObject* context, std::any) {
        *connected = true;
        if (auto* page = qobject_cast<QWidget*>(context))
            popPageOf(page);
    };
    Navigator* navigator = navigatorOf(this);
    if (!navigator)
        co_return false;
    // Built before the await: the compiler mishandles temporaries inside an awaited expression.
    QCoro::Task<std::any> closing = pushForResult(navigator, QStringLiteral("/device/connect"), params);
    co_await std::move(closing);
    co_return *connected;
}

QCoro::Task<> WalletListPage::runOnWalletLoaded() {
    if (m_onWalletLoaded) {
        const OnWalletLoaded callback = *m_onWalletLoaded;
        co_await callback(this);
        co_return;
    }
    popPageOf(this);
}

QCoro::Task<> WalletListPage::openWallet(WalletListItem item) {
    const QPointer<WalletListPage> self(this);
    const std::shared_ptr<WalletListViewModel> viewModel = m_viewModel;
    QPointer<QDialog> deviceAlert;
    std::exception_ptr failure;
    try {
        const bool needsDevice = co_await viewModel->requireHardwareWalletConnection(item);
        if (needsDevice) {
            bool connected = false;
            if (self)
                connected = co_await self->connectDevice();
            if (!connected || !self) {
                if (self)
                    self->m_loadingWallet = false;
                co_return;
            }
            deviceAlert = kit::showPopUp(
                [](QWidget* window) -> QDialog* {
                    auto* alert = new kit::AlertWithOneAction(
                        window,
                        [] {
                            const S& s = S::current();
                            return kit::AlertTexts{
                                s.proceed_on_device(), s.proceed_on_device_description(), {}, s.cancel()};
                        },
                        {}, false, QStringLiteral("wallet_list_proceed_on_device_cancel"));
                    alert->setObjectName(QStringLiteral("wallet_list_proceed_on_device_alert"));
                    kit::closeOnPress(alert, QStringLiteral("wallet_list_proceed_on_device_cancel"));
                    return alert;
                },
                self, false);
        }
        if (self)
            self->m_progressBar.show(self,
                                     QStringLiteral("Loading ") + item.name + QStringLiteral(" wallet"));
        co_await viewModel->loadWallet(item);
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(50);
        co_await pause;
        if (self)
            self->m_progressBar.dismiss();
        if (kit::ResponsiveLayoutUtil::instance().shouldRenderMobileUI()) {
            if (!self)
                co_return;
            if (deviceAlert)
                deviceAlert->close();
            co_await self->runOnWalletLoaded();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = describeError(failure);
        co_await ExceptionHandler::resetLastPopupDate();
        ErrorDetails details;
        details.exception = text;
        co_await ExceptionHandler::onError(std::move(details));
        if (self)
            self->m_progressBar.show(
                self, QStringLiteral("Failed to load ") + item.name + QStringLiteral(" wallet. ") + text,
                true);
    }
    if (self)
        self->m_loadingWallet = false;
}

} // namespace qv
