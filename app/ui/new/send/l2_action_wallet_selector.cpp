#include "ui/new/send/l2_action_wallet_selector.h"

#include "app_core/exception_handler.h"
#include "core/crypto_currency.h"
#include "core_services/one_shot.h"
#include "l10n/texts.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/wallet_row.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/send/l2_send_external_modal.h"
#include "ui/new/send/new_send_address_input.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::newui {

namespace {

PageRoute selectorRoute(L2ActionWalletSelectorArgs args) {
    PageRoute route = handleRouteWithPlatformAwareness(
        [args](QWidget* parent) { return new L2ActionWalletSelector(args, parent); });
    route.kind = PageRouteKind::sliding;
    route.surface = true;
    return route;
}

// Waits on the scheduler, or on Qt's timers without one. Touches nothing of its caller, which may be gone
// when it resumes.
QCoro::Task<> waitFor(reactive::Scheduler* scheduler, std::chrono::milliseconds delay) {
    OneShot shot;
    QPointer<OneShot> guard(&shot);
    const auto fire = [guard] {
        if (guard)
            guard->fire();
    };
    if (scheduler)
        scheduler->schedule(delay, fire);
    else
        QTimer::singleShot(delay, &shot, fire);
    if (!shot.hasFired())
        (void)co_await shot.wait(std::chrono::milliseconds(-1));
}

bool sameWallet(const WalletBase* wallet, const WalletInfo& record) {
    return wallet && wallet->walletInfo() && wallet->walletInfo()->name == record.name &&
           wallet->type() == record.type;
}

QString currentName(const WalletBase* wallet) {
    return wallet && wallet->walletInfo() ? wallet->walletInfo()->name : QString();
}

void setFirstAddress(SendViewModel& vm, const QString& address) {
    reactive::runInAction([&] {
        if (vm.outputs.size())
            vm.outputs[0]->address.set(address);
    });
}

} // namespace

L2ActionWalletSelector::L2ActionWalletSelector(L2ActionWalletSelectorArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)) {
    setObjectName(m_args.showWalletList ? QStringLiteral("l2_wallet_selector_list")
                                        : QStringLiteral("l2_wallet_selector"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, themeColor(kit::ColorRole::surface));
    setPalette(palette);
    const bool deposit = m_args.action == L2Actions::deposit;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] { popPageOf(this); };
    m_bar = new ModalTopBar(QString(), bar, this);
    column->addWidget(m_bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 8, 16, 8);
    body->setSpacing(12);
    if (!m_args.showWalletList)
        body->addWidget(m_chooseWallet =
                            kitLabel(QString(), 15, 500, themeColor(kit::ColorRole::onSurfaceVariant),
                                     QStringLiteral("l2_choose_wallet"), content));
    m_rowsHolder = new QWidget(content);
    m_rowsHolder->setObjectName(QStringLiteral("l2_wallet_rows"));
    m_rows = new QVBoxLayout(m_rowsHolder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    body->addWidget(m_rowsHolder);

    m_addressController = new QLineEdit(this);
    m_addressController->setObjectName(QStringLiteral("l2_withdraw_address"));
    // Both forms follow the field; only the list form of a withdrawal shows it.
    connect(m_addressController, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_hasTypedAddress = !text.isEmpty();
        rebuildRows();
    });
    if (m_args.showWalletList && !deposit) {
        NewSendAddressInputArgs input;
        input.currency =
            reactive::untracked([&] { return m_args.sendViewModel->selectedCryptoCurrency.get(); });
        input.padForKeyboard = false;
        auto* field = new NewSendAddressInput(m_addressController, std::move(input), content);
        field->setObjectName(QStringLiteral("l2_withdraw_address_input"));
        body->addWidget(field);
    } else {
        m_addressController->hide();
    }
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 24);
    bottom->setSpacing(12);
    if (m_args.showWalletList && deposit) {
        auto* line = new QFrame(this);
        line->setObjectName(QStringLiteral("l2_external_line"));
        line->setFixedHeight(1);
        line->setStyleSheet(
            QStringLiteral("background: %1;").arg(themeColor(kit::ColorRole::outlineVariant).name()));
        bottom->addWidget(line);
        auto* external = m_external = new NewPrimaryButton(
            QString(), themeColor(kit::ColorRole::surfaceContainer), themeColor(kit::ColorRole::onSurface),
            [this] { sendFromExternal(); }, this);
        external->setObjectName(QStringLiteral("l2_send_from_external"));
        external->setImage(assetIcon(QStringLiteral("assets/new-ui/send_from_external.svg"), 20,
                                     themeColor(kit::ColorRole::onSurface), external));
        bottom->addWidget(external);
    }
    m_continue = new NewPrimaryButton(
        QString(), themeColor(kit::ColorRole::primary), themeColor(kit::ColorRole::onPrimary),
        [this] { ExceptionHandler::runGuarded(continuePressed()); }, this);
    m_continue->setObjectName(QStringLiteral("l2_continue"));
    bottom->addWidget(m_continue);
    column->addLayout(bottom);
    retranslate();

    if (m_args.showWalletList)
        loadWallets();
    rebuildRows();
}

std::shared_ptr<WalletBase> L2ActionWalletSelector::currentWallet() const {
    return reactive::untracked([&] { return m_args.sendViewModel->wallet.get(); });
}

void L2ActionWalletSelector::loadWallets() {
    const auto current = currentWallet();
    if (!current)
        return;
    const QString name = currentName(current.get());
    for (const auto& record : WalletInfo::getAll())
        if (record->type == current->type() && !record->hardwareWalletType)
            m_wallets.append(record);
    // The current wallet first; the others keep their stored order.
    std::stable_sort(m_wallets.begin(), m_wallets.end(),
                     [&](const auto& a, const auto& b) { return a->name == name && b->name != name; });
}

void L2ActionWalletSelector::rebuildRows() {
    // A row's own tap rebuilds the rows: the old ones go once that tap has returned.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            row->setObjectName(QString());
            row->deleteLater();
        }
        delete item;
    }
    const auto current = currentWallet();
    const QString name = currentName(current.get());
    if (!m_args.showWalletList) {
        const CryptoCurrency::Ptr currency = current ? current->currency() : nullptr;
        WalletRowOptions row;
        row.iconPath = currency && currency->iconPath() ? *currency->iconPath() : QString();
        row.name = name;
        row.isCurrent = true;
        row.onTap = [this] { openListForm(); };
        auto* made = new WalletRow(row, m_rowsHolder);
        made->setObjectName(QStringLiteral("l2_current_wallet_row"));
        m_rows->addWidget(made);
        return;
    }
    for (int i = 0; i < m_wallets.size(); ++i) {
        const auto& record = m_wallets[i];
        WalletRowOptions row;
        row.iconPath = getCryptoCurrencyIconForWalletListItem(record->type);
        row.name = record->name;
        row.isCurrent = record->name == name;
        row.selected = i == m_selectedIndex && !m_hasTypedAddress;
        row.onTap = [this, i] { selectRow(i); };
        auto* made = new WalletRow(row, m_rowsHolder);
        made->setObjectName(QStringLiteral("l2_wallet_row_%1").arg(i));
        m_rows->addWidget(made);
    }
}

void L2ActionWalletSelector::selectRow(int index) {
    if (index < 0 || index >= m_wallets.size())
        return;
    m_selectedIndex = index;
    // Clearing the field rebuilds the rows through its listener; a field already empty does not.
    if (m_addressController->text().isEmpty())
        rebuildRows();
    else
        m_addressController->clear();
}

void L2ActionWalletSelector::refreshButton() {
    m_continue->setLoading(m_isChangingWallet);
}

void L2ActionWalletSelector::openListForm() {
    Navigator* navigator = navigatorOf(this);
    if (!navigator)
        return;
    L2ActionWalletSelectorArgs list = m_args;
    list.showWalletList = true;
    PageRoute route = selectorRoute(std::move(list));
    navigator->push(std::move(route));
}

QCoro::Task<> L2ActionWalletSelector::continuePressed() {
    const QPointer<L2ActionWalletSelector> self(this);
    const std::shared_ptr<SendViewModel> vm = m_args.sendViewModel;
    const auto onContinue = m_args.onContinue;
    const auto wallet = currentWallet();
    if (!wallet || (wallet->type() != WalletType::bitcoin && wallet->type() != WalletType::litecoin))
        co_return;
    // A second press while the switch runs would start a second one.
    if (m_isChangingWallet)
        co_return;
    if (m_args.action == L2Actions::withdraw) {
        Bitcoin* proxy = bitcoin();
        const std::optional<QString> own = proxy ? proxy->getUnusedSegwitAddress(*wallet) : std::nullopt;
        if (!own)
            co_return;
        setFirstAddress(*vm, *own);
    }
    if (m_args.showWalletList && m_selectedIndex < m_wallets.size()) {
        const std::shared_ptr<WalletInfo> chosen = m_wallets[m_selectedIndex];
        const bool other = chosen->name != currentName(wallet.get());
        if (m_args.action == L2Actions::deposit) {
            if (other) {
                const bool switched = co_await handleChangeWallet(chosen);
                if (!self)
                    co_return;
                // The loader may have made another wallet current (its recovery of a wallet that does not
                // open) while answering success: a deposit is paid only from the wallet the user chose.
                const auto now = currentWallet();
                if (!switched || !sameWallet(now.get(), *chosen)) {
                    showSwitchFailed();
                    co_return;
                }
            }
        } else {
            const QString typed = m_addressController->text();
            if (!typed.isEmpty())
                setFirstAddress(*vm, typed);
            else if (other)
                setFirstAddress(*vm, chosen->address);
        }
    }
    if (onContinue)
        co_await onContinue();
}

QCoro::Task<bool> L2ActionWalletSelector::handleChangeWallet(std::shared_ptr<WalletInfo> wallet) {
    const QPointer<L2ActionWalletSelector> self(this);
    const std::shared_ptr<SendViewModel> vm = m_args.sendViewModel;
    const std::shared_ptr<WalletSwitcherViewModel> switcher = m_args.walletSwitcherViewModel;
    reactive::Scheduler* scheduler = m_args.scheduler;
    m_isChangingWallet = true;
    refreshButton();
    co_await waitFor(scheduler, kBeforeSwitch);
    // A page closed meanwhile switches nothing.
    if (!self || !switcher)
        co_return false;
    switcher->selectWallet(wallet);
    const bool switched = co_await switcher->switchToSelectedWallet();
    try {
        if (switched) {
            co_await waitFor(scheduler, kAfterSwitch);
            co_await vm->updateWalletBalance();
            if (Bitcoin* proxy = bitcoin())
                if (const auto now = reactive::untracked([&] { return vm->wallet.get(); }))
                    co_await proxy->updateFeeRates(*now);
        }
    } catch (...) {
        if (self) {
            m_isChangingWallet = false;
            refreshButton();
        }
        throw;
    }
    if (self) {
        m_isChangingWallet = false;
        refreshButton();
    }
    co_return switched;
}

void L2ActionWalletSelector::showSwitchFailed() {
    kit::showPopUp(
        [&](QWidget* window) {
            auto* alert = new kit::AlertWithOneAction(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.error(), s.network_switch_failed(), {}, s.ok()};
                },
                {}, true, QStringLiteral("l2_switch_failed_ok"));
            alert->setObjectName(QStringLiteral("l2_switch_failed_alert"));
            kit::closeOnPress(alert, QStringLiteral("l2_switch_failed_ok"), {});
            return alert;
        },
        this);
}

void L2ActionWalletSelector::sendFromExternal() {
    // The application's window: the sheet the send page sits in lies over it.
    QWidget* window = this;
    while (window->parentWidget())
        window = window->parentWidget();
    const std::shared_ptr<SendViewModel> vm = m_args.sendViewModel;
    popPageOf(this);
    openL2SendExternalModal(window, vm);
}

QCoro::Task<> pushL2ActionWalletSelector(QWidget* from, L2ActionWalletSelectorArgs args) {
    Navigator* navigator = from ? navigatorOf(from) : nullptr;
    if (!navigator)
        co_return;
    OneShot shot;
    QPointer<OneShot> guard(&shot);
    QObject::connect(navigator, &QObject::destroyed, &shot, [&shot] { shot.fire(); });
    PageRoute route = selectorRoute(std::move(args));
    navigator->push(std::move(route), [guard](const std::any&) {
        if (guard)
            guard->fire();
    });
    if (!shot.hasFired())
        (void)co_await shot.wait(std::chrono::milliseconds(-1));
}

void L2ActionWalletSelector::retranslate() {
    const S& s = S::current();
    m_bar->setTitle((m_args.action == L2Actions::deposit ? s.send_from() : s.receive_to()) +
                    QStringLiteral("..."));
    if (m_chooseWallet)
        m_chooseWallet->setText(s.choose_wallet());
    if (m_external)
        m_external->setText(s.send_from_external());
    m_continue->setText(s.continue_text());
}

void L2ActionWalletSelector::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
