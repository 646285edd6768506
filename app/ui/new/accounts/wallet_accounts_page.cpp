#include "ui/new/accounts/wallet_accounts_page.h"

#include "app_core/amount_parsing_proxy.h"
#include "app_core/exception_handler.h"
#include "core/balance_card_layout.h"
#include "core/sync_status.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "dashboard/accounts/wallet_account_list_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/lifecycle_dialogs/account_creation_modal.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/accounts/accounts_education.h"
#include "ui/new/accounts/accounts_support.h"
#include "ui/new/accounts/card_customizer.h"
#include "ui/new/accounts/hidden_accounts_page.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv::newui {

namespace {

using kit::ColorRole;

// The full-width "Add Account" button: a plus and the text in the primary colour.
class AddAccountButton : public QPushButton {
public:
    explicit AddAccountButton(QWidget* parent) : QPushButton(S::current().add_account(), parent) {
        setObjectName(WalletAccountsPage::addAccountKey());
        setCursor(Qt::PointingHandCursor);
        setFont(kitFont(16, QFont::Medium));
        setMinimumHeight(64);
        trackKeyboardFocus(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        p.fillPath(path, roleOrSurface(ColorRole::surfaceContainer));
        const QColor ink = themeColor(ColorRole::primary);
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(ink, 2));
            p.drawPath(path);
        }
        p.setFont(font());
        const QFontMetricsF metrics(font());
        const qreal textWidth = metrics.horizontalAdvance(text());
        const qreal iconSize = 28;
        const qreal total = iconSize + 8 + textWidth;
        const qreal left = (width() - total) / 2;
        const QPointF c(left + iconSize / 2, height() / 2.0);
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() + 7));
        p.drawText(QRectF(left + iconSize + 8, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }
};

QString cardTitle(const AccountListItem& account) {
    const QString label = account.label.trimmed().isEmpty() ? S::current().unnamed_account() : account.label;
    return QStringLiteral("%1. %2").arg(account.id + 1).arg(label);
}

QString signature(const std::vector<AccountListItem>& accounts) {
    QStringList parts;
    for (const AccountListItem& a : accounts)
        parts << QStringLiteral("%1:%2:%3").arg(a.id).arg(a.label, a.balance.toString());
    return parts.join(QLatin1Char(','));
}

// A close request of the page: its stack goes back, or closes the sheet when the page is its first.
void closePage(QWidget* page) {
    if (Navigator* navigator = navigatorOf(page))
        navigator->maybePop();
}

} // namespace

AccountCards::AccountCards(std::function<void(int, int)> reorder, QWidget* parent)
    : QWidget(parent), m_reorder(std::move(reorder)) {
    setObjectName(QStringLiteral("account_cards"));
}

double AccountCards::cardHeight() const {
    return m_cardWidth * CardStackGeometry::kHeightRatio;
}

double AccountCards::topOf(int index) const {
    return index * cardHeight() * kPeek;
}

void AccountCards::setCards(const std::vector<AccountCustomizerListItem>& cards, double cardWidth) {
    m_cardWidth = cardWidth;
    m_drag = {};
    for (BalanceCard* card : m_cards)
        card->deleteLater();
    m_cards.clear();
    const int count = int(cards.size());
    for (int i = 0; i < count; ++i) {
        const AccountCustomizerListItem& item = cards[std::size_t(i)];
        auto* card = new BalanceCard(this);
        card->setObjectName(itemKey(item.account.id));
        card->setData(item.card);
        card->setFixedSize(qRound(item.card.width), qRound(item.card.height()));
        card->setAccessibleName(cardTitle(item.account));
        card->setAccessibleDescription(i == count - 1 ? S::current().picker_section_selected() : QString());
        card->installEventFilter(this);
        connect(card, &BalanceCard::tapped, this, [this, card, count] {
            const int at = indexOf(card);
            // The front card's own tap opens its customiser (the card's action); the others come forward.
            if (at >= 0 && at < count - 1)
                m_reorder(at, count);
            else if (at == count - 1 && m_cards[std::size_t(at)]->data().onMenuTap)
                m_cards[std::size_t(at)]->data().onMenuTap();
        });
        m_cards.push_back(card);
        card->show();
    }
    updateGeometry();
    place();
}

BalanceCard* AccountCards::cardAt(int index) const {
    return index >= 0 && index < count() ? m_cards[std::size_t(index)] : nullptr;
}

int AccountCards::indexOf(QObject* card) const {
    const auto found = std::find(m_cards.begin(), m_cards.end(), card);
    return found == m_cards.end() ? -1 : int(found - m_cards.begin());
}

QSize AccountCards::sizeHint() const {
    const int n = count();
    const double h = n == 0 ? 0 : topOf(n - 1) + cardHeight();
    return {qRound(m_cardWidth), qRound(h) + 24};
}

void AccountCards::resizeEvent(QResizeEvent*) {
    place();
}

void AccountCards::place() {
    const int left = std::max(0, (width() - qRound(m_cardWidth)) / 2);
    for (int i = 0; i < count(); ++i) {
        BalanceCard* card = m_cards[std::size_t(i)];
        if (m_drag.active && i == m_drag.index)
            continue;
        card->move(left, qRound(topOf(i)));
        card->raise();
    }
    if (m_drag.active && m_drag.index >= 0 && m_drag.index < count())
        m_cards[std::size_t(m_drag.index)]->raise();
}

int AccountCards::dropIndex(double y) const {
    const double step = cardHeight() * kPeek;
    if (step <= 0)
        return 0;
    // The slot the card's top is nearest to, counted before the card is taken out.
    const int slot = std::clamp(int(std::lround(y / step)), 0, count() - 1);
    return slot > m_drag.index ? slot + 1 : slot;
}

bool AccountCards::eventFilter(QObject* watched, QEvent* event) {
    const int at = indexOf(watched);
    if (at < 0)
        return QWidget::eventFilter(watched, event);
    auto* card = m_cards[std::size_t(at)];
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_drag = {at, false, e->globalPosition().toPoint(), card->y()};
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_drag.index != at || !(e->buttons() & Qt::LeftButton))
            break;
        const QPoint delta = e->globalPosition().toPoint() - m_drag.start;
        if (!m_drag.active && std::abs(delta.y()) >= kDragStart) {
            m_drag.active = true;
            card->raise();
        }
        if (m_drag.active) {
            const int top =
                std::clamp(m_drag.startTop + delta.y(), 0, std::max(0, height() - card->height()));
            card->move(card->x(), top);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (m_drag.index == at && m_drag.active) {
            const int from = m_drag.index;
            const int to = dropIndex(card->y());
            m_drag = {};
            place();
            if (to != from && to != from + 1)
                m_reorder(from, to);
            return true;
        }
        m_drag = {};
        break;
    }
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->modifiers() & Qt::ControlModifier) {
            if (e->key() == Qt::Key_Up && at > 0) {
                m_reorder(at, at - 1);
                return true;
            }
            if (e->key() == Qt::Key_Down && at < count() - 1) {
                m_reorder(at, at + 2);
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

WalletAccountsPage::WalletAccountsPage(std::shared_ptr<WalletAccountListViewModel> accountList,
                                       std::shared_ptr<WalletAccountEditOrCreateViewModel> editor,
                                       std::shared_ptr<DashboardViewModel> dashboard,
                                       ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), m_accountList(std::move(accountList)), m_editor(std::move(editor)),
      m_dashboard(std::move(dashboard)), m_registry(registry) {
    setObjectName(key());
    build();
    QPointer<WalletAccountsPage> self(this);
    WalletAccountListViewModel* list = m_accountList.get();
    m_accountsReaction = reactive::reaction([list] { return signature(list->accounts()); },
                                            [self](const QString&) {
                                                if (self)
                                                    ExceptionHandler::runGuarded(self->loadCards());
                                            });
    DashboardViewModel* vm = m_dashboard.get();
    m_modeAutorun = reactive::autorun([self, vm] {
        (void)vm->isMultiAccountsEnabled.get();
        (void)vm->canToggleMultiAccounts.get();
        if (self)
            reactive::untracked([self] { self->refreshView(); });
    });
}

WalletAccountsPage::~WalletAccountsPage() {
    m_accountsReaction.dispose();
    m_modeAutorun.dispose();
    // The order as left, then the home's cards follow it.
    if (!multiAccounts() || !m_dashboard->wallet.get())
        return;
    CardOrderMap order;
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        order.emplace_back(m_cards[i].account.id, int(i));
    try {
        BalanceCardStyleSettings::setOrder(walletInfoId(), order);
    } catch (...) {
        ExceptionHandler::report(std::current_exception());
    }
    ExceptionHandler::runGuarded(m_dashboard->loadCardDesigns());
}

double WalletAccountsPage::cardWidth() const {
    const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    const double screenWidth = width() > 0 ? width() : (screen ? screen->availableGeometry().width() : 400);
    return std::min(0.9 * screenWidth, 768.0);
}

qint64 WalletAccountsPage::walletInfoId() const {
    const auto wallet = m_dashboard->wallet.get();
    return wallet ? wallet->walletInfo()->walletInfoId : 0;
}

bool WalletAccountsPage::multiAccounts() const {
    return m_dashboard->isMultiAccountsEnabled.get();
}

void WalletAccountsPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<WalletAccountsPage> self(this);

    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(8);
    ModernButtonOptions help;
    help.icon = KitIcon{QStringLiteral("question_mark"), [](QPainter& p, const QRectF& b, const QColor& c) {
                            QFont f = kitFont(b.height() * 0.8, QFont::DemiBold);
                            p.setFont(f);
                            p.setPen(c);
                            p.drawText(b, Qt::AlignCenter, QStringLiteral("?"));
                        }};
    help.semanticLabel = S::current().accounts_help();
    help.onPressed = [self] {
        if (self)
            self->showEducation();
    };
    auto* helpButton = new ModernButton(36, help, trailing);
    helpButton->setObjectName(helpKey());
    trailingRow->addWidget(helpButton);
    m_trailingRow = trailingRow;
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = [self] {
        if (self)
            closePage(self);
    };
    bar.trailingWidget = trailing;
    column->addWidget(new ModalTopBar(S::current().accounts(), bar, this));

    m_toggleSection = new QWidget(this);
    auto* toggleColumn = new QVBoxLayout(m_toggleSection);
    toggleColumn->setContentsMargins(16, 8, 16, 8);
    column->addWidget(m_toggleSection);

    m_hint = kitLabel(S::current().account_customizer_desc(), 14, QFont::Normal,
                      themeColor(ColorRole::onSurfaceVariant), hintKey(), this);
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(16, 8, 16, 8);
    column->addWidget(m_hint);

    m_spinner = new kit::BusySpinner(32, ColorRole::primary, this);
    m_spinner->setObjectName(spinnerKey());
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_cardsArea = new QWidget(this);
    auto* areaColumn = new QVBoxLayout(m_cardsArea);
    areaColumn->setContentsMargins(0, 8, 0, 24);
    areaColumn->setSpacing(16);
    auto* scroll = new QScrollArea(m_cardsArea);
    scroll->setObjectName(QStringLiteral("wallet_accounts_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    m_stack = new AccountCards(
        [self](int from, int to) {
            if (self)
                self->reorder(from, to);
        },
        holder);
    holderColumn->addWidget(m_stack);
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    areaColumn->addWidget(scroll, 1);
    auto* add = new AddAccountButton(m_cardsArea);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            ExceptionHandler::runGuarded(self->showAddAccountModal());
    });
    m_addButton = add;
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(24, 0, 24, 0);
    addRow->addWidget(add);
    areaColumn->addLayout(addRow);
    column->addWidget(m_cardsArea, 1);
    column->addStretch(0);
}

void WalletAccountsPage::refreshView() {
    const bool on = multiAccounts();
    // The archive button is drawn filled while some account is archived; it is made again when that
    // changes.
    if (!m_archiveButton || m_archiveButton->property("filled").toBool() != m_hasArchived) {
        delete m_archiveButton;
        QPointer<WalletAccountsPage> self(this);
        ModernButtonOptions archive;
        archive.iconPath = QStringLiteral("assets/new-ui/archived.svg");
        archive.iconSize = 20;
        archive.semanticLabel = S::current().archived_accounts();
        if (m_hasArchived) {
            archive.backgroundColor = themeColor(ColorRole::primary);
            archive.iconColor = themeColor(ColorRole::onPrimary);
        }
        archive.onPressed = [self] {
            if (self)
                ExceptionHandler::runGuarded(self->openArchivedAccounts());
        };
        m_archiveButton = new ModernButton(36, archive, m_trailingRow->parentWidget());
        m_archiveButton->setObjectName(archiveKey());
        m_archiveButton->setProperty("filled", m_hasArchived);
        m_trailingRow->addWidget(m_archiveButton);
    }
    m_archiveButton->setVisible(on);
    // The toggle row shows the present value; it is made again when the value changes.
    const bool canToggle = m_dashboard->canToggleMultiAccounts.get();
    m_toggleSection->setVisible(canToggle);
    if (canToggle && (!m_toggle || m_toggle->property("value").toBool() != on)) {
        delete m_toggle;
        QPointer<WalletAccountsPage> self(this);
        kit::ListItemToggle item;
        item.key = toggleKey();
        item.label = S::current().multiple_accounts();
        item.value = on;
        item.onChanged = [self](bool value) {
            if (!self)
                return;
            ExceptionHandler::runGuarded(
                [](QPointer<WalletAccountsPage> page, bool value) -> QCoro::Task<void> {
                    co_await page->m_dashboard->setMultiAccountsEnabled(value);
                    if (page)
                        co_await page->initialize();
                }(self, value));
        };
        m_toggle = new kit::ListItemToggleWidget(item, true, true, m_toggleSection);
        m_toggle->setObjectName(toggleKey());
        m_toggle->setProperty("value", on);
        m_toggleSection->layout()->addWidget(m_toggle);
    }
    m_hint->setVisible(on);
    m_spinner->setVisible(on && m_loading);
    m_cardsArea->setVisible(on && !m_loading);
    m_stack->setVisible(!m_cards.empty());
    if (on && !m_loading)
        m_stack->setCards(m_cards, cardWidth());
}

void WalletAccountsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The cards follow the page's width.
    if (!m_cards.empty() && std::abs(m_cards.front().card.width - cardWidth()) >= 1) {
        for (AccountCustomizerListItem& item : m_cards)
            item.card.width = cardWidth();
        if (m_cardsArea->isVisible())
            m_stack->setCards(m_cards, cardWidth());
    }
}

void WalletAccountsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_initialized)
        return;
    m_initialized = true;
    QPointer<WalletAccountsPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            ExceptionHandler::runGuarded(self->initialize());
    });
}

QCoro::Task<void> WalletAccountsPage::loadCards() {
    const auto wallet = m_dashboard->wallet.get();
    if (!wallet)
        co_return;
    const std::vector<AccountListItem> accounts = m_accountList->accounts();
    const qint64 id = walletInfoId();
    QList<int> ids;
    for (const AccountListItem& a : accounts)
        ids << a.id;
    const BalanceCardLayout layout = BalanceCardLayout::resolve(ids, BalanceCardStyleSettings::getAll(id));
    const BitcoinAmountDisplayMode* mode = m_dashboard->settingsStore()->displayAmountsInSatoshi.get();
    const QString symbol = AmountParsingProxy(mode).getCryptoSymbol(*wallet->currency());
    const bool lowerCase = wallet->type() == WalletType::bitcoin && mode == &BitcoinAmountDisplayMode::sats();
    const double width = cardWidth();
    std::vector<AccountCustomizerListItem> cards;
    for (int accountId : layout.stack) {
        const auto account =
            std::find_if(accounts.begin(), accounts.end(),
                         [accountId](const AccountListItem& a) { return a.id == accountId; });
        if (account == accounts.end())
            continue;
        AccountCustomizerListItem item{BalanceCardData{}, *account, std::nullopt};
        const auto row = layout.stylesByAccount.find(accountId);
        if (row != layout.stylesByAccount.end())
            item.row = row->second;
        BalanceCardData& d = item.card;
        d.width = width;
        d.cornerRadius = 20;
        d.title = cardTitle(*account);
        d.accountBalance = account->balance;
        d.fiatText = m_dashboard->balanceViewModel().accountFiatBalance(account->balance).value_or(QString());
        d.assetTitle = symbol;
        d.capitalizeAssetTitle = !lowerCase;
        d.design = CardDesign::fromStyleSettings(item.row ? &*item.row : nullptr, wallet->currency());
        d.animationDuration = 0;
        cards.push_back(std::move(item));
    }
    m_cards = std::move(cards);
    markFront();
    m_hasArchived = !layout.hiddenAccounts.isEmpty();
    m_loading = false;
    refreshView();
    if (layout.orderChanged)
        BalanceCardStyleSettings::setVisibleOrder(id, layout.orders());
}

void WalletAccountsPage::markFront() {
    QPointer<WalletAccountsPage> self(this);
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const bool front = i + 1 == m_cards.size();
        m_cards[i].card.isSelected = front;
        m_cards[i].card.onMenuTap = front ? std::function<void()>([self] {
            if (self)
                ExceptionHandler::runGuarded(self->openCardCustomizer());
        })
                                          : std::function<void()>();
    }
}

QCoro::Task<void> WalletAccountsPage::saveCardOrder() {
    if (!multiAccounts())
        co_return;
    CardOrderMap order;
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        order.emplace_back(m_cards[i].account.id, int(i));
    BalanceCardStyleSettings::setOrder(walletInfoId(), order);
}

void WalletAccountsPage::reorder(int oldIndex, int newIndex) {
    const int count = int(m_cards.size());
    if (oldIndex < 0 || oldIndex >= count)
        return;
    if (oldIndex < newIndex)
        --newIndex;
    newIndex = std::clamp(newIndex, 0, count - 1);
    AccountCustomizerListItem moved = std::move(m_cards[std::size_t(oldIndex)]);
    m_cards.erase(m_cards.begin() + oldIndex);
    m_cards.insert(m_cards.begin() + newIndex, std::move(moved));
    markFront();
    refreshView();
    if (newIndex == count - 1 || oldIndex == count - 1)
        ExceptionHandler::runGuarded(m_accountList->select(m_cards.back().account));
}

bool WalletAccountsPage::checkReadyToManage() {
    if (isSyncStatus<SyncedSyncStatus>(m_dashboard->status.get()))
        return true;
    showOkAlert(this, QStringLiteral("wallet_is_syncing_alert"), [] {
        const S& s = S::current();
        return kit::AlertTexts{s.wallet_is_syncing(), s.cannot_manage_accounts_during_sync()};
    });
    return false;
}

QCoro::Task<void> WalletAccountsPage::showAddAccountModal() {
    if (!checkReadyToManage())
        co_return;
    QPointer<WalletAccountsPage> self(this);
    QPointer<QDialog> modal = kit::showPopUp(
        [&](QWidget* window) -> QDialog* { return new AccountCreationModal(window, m_editor); }, this, false);
    const bool created = co_await dialogAccepted(modal);
    if (!created || !self)
        co_return;
    std::shared_ptr<WalletAccountListViewModel> list = m_accountList;
    std::shared_ptr<DashboardViewModel> dashboard = m_dashboard;
    co_await list->reload();
    const std::vector<AccountListItem> accounts = list->accounts();
    if (!accounts.empty()) {
        const auto newest =
            std::max_element(accounts.begin(), accounts.end(),
                             [](const AccountListItem& a, const AccountListItem& b) { return a.id < b.id; });
        co_await list->select(*newest);
    }
    co_await dashboard->loadCardDesigns();
    if (!self)
        co_return;
    co_await self->loadCards();
    if (self)
        co_await self->saveCardOrder();
}

QCoro::Task<void> WalletAccountsPage::openCardCustomizer() {
    if (!checkReadyToManage() || m_cards.empty())
        co_return;
    QPointer<WalletAccountsPage> self(this);
    std::shared_ptr<WalletAccountListViewModel> list = m_accountList;
    std::shared_ptr<DashboardViewModel> dashboard = m_dashboard;
    const AccountListItem front = m_cards.back().account;
    co_await list->select(front);
    if (!self)
        co_return;
    const bool canHide = m_cards.size() >= 2;
    CardCustomizerOptions options;
    options.asPage = true;
    options.canHide = canHide;
    const bool archived = co_await CardCustomizer::show(front, this, dashboard, m_registry, options);
    if (!self)
        co_return;
    if (archived && self->m_cards.size() >= 2) {
        const AccountListItem behind = self->m_cards[self->m_cards.size() - 2].account;
        AccountListItem chosen = behind;
        for (const AccountListItem& a : list->accounts()) {
            if (a.id == behind.id)
                chosen = a;
        }
        co_await list->select(chosen);
    }
    co_await list->reload();
    co_await dashboard->loadCardDesigns();
    if (self)
        co_await self->loadCards();
}

QCoro::Task<void> WalletAccountsPage::openArchivedAccounts() {
    QPointer<WalletAccountsPage> self(this);
    std::shared_ptr<WalletAccountListViewModel> list = m_accountList;
    std::shared_ptr<DashboardViewModel> dashboard = m_dashboard;
    // Named, not a temporary of the awaited expression: the compiler mishandles those.
    PageBuilder builder = [list, dashboard](QWidget* parent) {
        return new HiddenAccountsPage(list, dashboard, parent);
    };
    (void)co_await pushPageForResult(this, std::move(builder));
    if (!self)
        co_return;
    co_await dashboard->loadCardDesigns();
    if (self)
        co_await self->loadCards();
}

QCoro::Task<void> WalletAccountsPage::initialize() {
    QPointer<WalletAccountsPage> self(this);
    std::shared_ptr<DashboardViewModel> dashboard = m_dashboard;
    co_await dashboard->loadCardDesigns();
    if (!self)
        co_return;
    co_await self->bringActiveAccountToFront();
    if (!self || !self->multiAccounts() || self->m_cards.empty())
        co_return;
    if (!AccountEducationPage::isDismissed(*dashboard->settingsStore()))
        self->showEducation();
}

void WalletAccountsPage::showEducation() {
    AccountEducationPage::show(this, m_dashboard->settingsStore());
}

QCoro::Task<void> WalletAccountsPage::bringActiveAccountToFront() {
    QPointer<WalletAccountsPage> self(this);
    std::shared_ptr<DashboardViewModel> dashboard = m_dashboard;
    co_await loadCards();
    if (!self)
        co_return;
    const std::optional<AccountListItem> selected = m_accountList->selectedAccount();
    if (!selected || m_cards.empty())
        co_return;
    const auto found = std::find_if(m_cards.begin(), m_cards.end(), [&](const AccountCustomizerListItem& c) {
        return c.account.id == selected->id;
    });
    if (found == m_cards.end() || found + 1 == m_cards.end())
        co_return;
    reorder(int(found - m_cards.begin()), int(m_cards.size()));
    co_await saveCardOrder();
    co_await dashboard->loadCardDesigns();
}

void WalletAccountsPage::retranslate() {
    if (auto* bar = findChild<ModalTopBar*>())
        bar->setTitle(S::current().accounts());
    m_hint->setText(S::current().account_customizer_desc());
    if (auto* add = qobject_cast<QPushButton*>(m_addButton))
        add->setText(S::current().add_account());
    // The archive button and the toggle row are made again with their new names.
    delete m_archiveButton;
    m_archiveButton = nullptr;
    delete m_toggle;
    m_toggle = nullptr;
    refreshView();
}

void WalletAccountsPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
