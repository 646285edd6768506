#include "ui/classic/details/deuro_savings_page.h"

#include "app_core/exception_handler.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/hardware/connect_device_params.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/details/deuro_savings_widgets.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/confirm_sending_sheet.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/sheet_texts.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qv {

namespace {

const QString kIcon = QStringLiteral("assets/images/deuro_icon.png");
// How far the body is pulled down at its top before it refreshes: wheel steps, or points dragged.
constexpr int kWheelPull = 360;
constexpr int kDragPull = 90;

QString connectRoute() {
    return QStringLiteral("/device/connect");
}

QovaException noDeviceViewModel() {
    return QovaException(QStringLiteral("No hardware wallet view model for this wallet"));
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

bool mounted(const QWidget* page) {
    return page && page->isVisible() && navigatorOf(page);
}

// Binds the connected device to the wallet, then closes the connect page it was connected on.
QCoro::Task<> initAndClose(QPointer<QWidget> connectPage, std::shared_ptr<HardwareWalletViewModel> device,
                           std::shared_ptr<WalletBase> wallet) {
    QCoro::Task<> init = device->initWallet(wallet);
    co_await std::move(init);
    if (connectPage)
        popPageOf(connectPage.data());
}

ConnectDevicePageParams connectParams(const std::shared_ptr<WalletBase>& wallet,
                                      const std::shared_ptr<HardwareWalletViewModel>& device) {
    ConnectDevicePageParams params;
    params.walletType = wallet->type();
    params.hardwareWalletType = wallet->walletInfo()->hardwareWalletType.value_or(HardwareWalletType::ledger);
    params.onConnectDevice = [device, wallet](QObject* context, std::any) {
        ExceptionHandler::runGuarded(initAndClose(qobject_cast<QWidget*>(context), device, wallet));
    };
    params.allowChangeWallet = false;
    // Blocking: no way back; the page offers to change the wallet instead.
    params.isReconnect = true;
    return params;
}

// The amount sheet for a deposit or a withdrawal; the amount confirmed lands in `chosen`.
SavingsEditSheet* editSheet(QWidget* page, DEuroViewModel& vm, bool isAdding,
                            std::shared_ptr<std::optional<QString>> chosen) {
    kit::BottomSheetOptions frame;
    frame.titleText = isAdding ? S::current().deuro_savings_add() : S::current().deuro_savings_remove();
    frame.titleIconPath = kIcon;
    frame.footerType = kit::FooterType::none;
    frame.maxHeight = int(page->window()->height() * 0.8);
    const Money balance =
        reactive::untracked([&] { return isAdding ? vm.accountBalance.get() : vm.savingsBalance.get(); });
    auto holder = std::make_shared<QPointer<SavingsEditSheet>>();
    auto* sheet = new SavingsEditSheet(std::move(frame), balance,
                                       isAdding ? S::current().deuro_savings_available_to_add()
                                                : S::current().deuro_savings_available_to_remove(),
                                       [holder, chosen](const QString& amount) {
                                           *chosen = amount;
                                           if (*holder)
                                               kit::closeBottomSheet(holder->data());
                                       });
    *holder = sheet;
    kit::followLanguage(sheet, [isAdding] {
        const S& s = S::current();
        return kit::NamedTexts{
            {QStringLiteral("sheet_title"), isAdding ? s.deuro_savings_add() : s.deuro_savings_remove()},
            {QStringLiteral("deuro_edit_balance_caption"),
             isAdding ? s.deuro_savings_available_to_add() : s.deuro_savings_available_to_remove()},
            {QStringLiteral("deuro_edit_all_button"), s.all()},
            {QStringLiteral("deuro_number_pad_delete"), s.delete_()},
            {QStringLiteral("deuro_edit_confirm_button"), s.confirm()}};
    });
    return sheet;
}

} // namespace

DEuroSavingsPage::DEuroSavingsPage(std::shared_ptr<DEuroViewModel> viewModel, Links links, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_links(std::move(links)) {
    setObjectName(QStringLiteral("deuro_savings_page"));
}

DEuroSavingsPage::~DEuroSavingsPage() = default;

QString DEuroSavingsPage::title() const {
    return S::current().deuro_savings();
}

// The chips keep their widgets; the cards are built again with the new texts.
void DEuroSavingsPage::retranslate() {
    kit::BasePage::retranslate();
    const std::pair<const char*, QString> chips[] = {{"deuro_about_chip", S::current().deuro_about_deuro()},
                                                     {"deuro_website_chip", S::current().website()}};
    for (const auto& [name, text] : chips)
        if (auto* chip = findChild<InfoChip*>(QLatin1String(name))) {
            chip->setText(text);
            chip->setAccessibleName(text);
            chip->updateGeometry();
        }
    if (m_savingsHost)
        rebuildSavingsCard();
    if (m_interestHost)
        rebuildInterestCard();
}

QWidget* DEuroSavingsPage::rootWrapper(QWidget* page) {
    return new kit::GradientBackground(page);
}

QWidget* DEuroSavingsPage::body() {
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("deuro_savings_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);
    m_refreshIndicator = new kit::BusySpinner(28, kit::ColorRole::primary, content, 3);
    m_refreshIndicator->setObjectName(QStringLiteral("deuro_savings_refreshing"));
    m_refreshIndicator->hide();
    column->addWidget(m_refreshIndicator, 0, Qt::AlignHCenter);
    m_savingsHost = new QVBoxLayout;
    m_interestHost = new QVBoxLayout;
    column->addLayout(m_savingsHost);
    column->addLayout(m_interestHost);
    column->addStretch(1);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(12);
    chips->addStretch(1);
    auto* about = new InfoChip(
        S::current().deuro_about_deuro(), InfoChip::Icon::information, [this] { showWelcomeTooltip(); },
        content);
    about->setObjectName(QStringLiteral("deuro_about_chip"));
    chips->addWidget(about);
    if (m_links.site.isValid() && m_links.open) {
        auto* website = new InfoChip(
            S::current().website(), InfoChip::Icon::globe, [this] { openSite(QString()); }, content);
        website->setObjectName(QStringLiteral("deuro_website_chip"));
        chips->addWidget(website);
    }
    chips->addStretch(1);
    column->addSpacing(16);
    column->addLayout(chips);
    m_scroll->setWidget(kit::ResponsiveLayoutUtil::desktopWidthColumn(content));
    m_scroll->viewport()->installEventFilter(this);

    m_reactions.push_back(reactive::autorun([this] { rebuildSavingsCard(); }));
    m_reactions.push_back(reactive::autorun([this] { rebuildInterestCard(); }));
    return m_scroll;
}

namespace {

void replaceIn(QVBoxLayout* host, QWidget* widget) {
    while (QLayoutItem* item = host->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // A card may be rebuilt from inside one of its own buttons' handlers.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    host->addWidget(widget);
}

} // namespace

void DEuroSavingsPage::rebuildSavingsCard() {
    DEuroViewModel& vm = *m_viewModel;
    SavingsCard::Content content;
    content.aprText = vm.interestRateFormated.get() + QLatin1Char('%');
    content.balanceText = DEuroViewModel::sixDigitText(vm.savingsBalance.get().amount());
    content.fiatBalanceText = vm.fiatSavingsBalanceFormated.get();
    content.fiatCurrency = vm.isFiatDisabled.get() ? nullptr : vm.fiat();
    content.enabled = vm.isEnabled.get();
    content.loading = vm.isLoading.get();
    if (const std::optional<Money> v1 = vm.savingsBalanceV1.get())
        content.v1BalanceText = DEuroViewModel::sixDigitText(v1->amount());
    content.v1FiatText = vm.fiatSavingsBalanceV1Formated.get();
    content.currency = DEuroViewModel::deuroCurrency();
    reactive::untracked([&] {
        SavingsCard::Actions actions;
        actions.withdrawV1 = [this] { onWithdrawV1(); };
        actions.deposit = [this] { onSavingsAdd(); };
        actions.withdraw = [this] { onSavingsRemove(); };
        actions.approve = [this] { onApproval(); };
        actions.savingsTooltip = [this] { onSavingsTooltipPressed(); };
        replaceIn(m_savingsHost, new SavingsCard(std::move(content), std::move(actions)));
    });
}

void DEuroSavingsPage::rebuildInterestCard() {
    DEuroViewModel& vm = *m_viewModel;
    const QString amount = vm.accruedInterestFormated.get();
    const QString fiat = vm.fiatAccruedInterestFormated.get();
    const FiatCurrency* currency = vm.isFiatDisabled.get() ? nullptr : vm.fiat();
    const bool enabled = vm.isSavingsActionsEnabled.get();
    reactive::untracked([&] {
        replaceIn(m_interestHost, new InterestCardWidget(
                                      S::current().deuro_savings_collect_interest(), amount, fiat, currency, enabled,
                                      [this] { onCollectInterest(); }, [this] { onReinvestInterest(); },
                                      [this] { onInterestTooltipPressed(); }));
    });
}

void DEuroSavingsPage::showEvent(QShowEvent* event) {
    kit::BasePage::showEvent(event);
    if (!m_reactionsInstalled)
        QTimer::singleShot(0, this, [this] { setReactions(); });
}

bool DEuroSavingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (m_scroll && watched == m_scroll->viewport()) {
        const bool atTop = m_scroll->verticalScrollBar()->value() == m_scroll->verticalScrollBar()->minimum();
        switch (event->type()) {
        case QEvent::Wheel: {
            const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
            m_pull = atTop && dy > 0 ? m_pull + dy : 0;
            if (m_pull >= kWheelPull) {
                m_pull = 0;
                refresh();
            }
            break;
        }
        case QEvent::MouseButtonPress:
            m_pull = atTop ? -int(static_cast<QMouseEvent*>(event)->position().y()) - 1 : 0;
            break;
        case QEvent::MouseButtonRelease:
            if (m_pull < 0 && static_cast<QMouseEvent*>(event)->position().y() + m_pull + 1 >= kDragPull)
                refresh();
            m_pull = 0;
            break;
        default:
            break;
        }
    }
    return kit::BasePage::eventFilter(watched, event);
}

void DEuroSavingsPage::refresh() {
    if (m_refreshing)
        return;
    m_refreshing = true;
    if (m_refreshIndicator)
        m_refreshIndicator->show();
    ExceptionHandler::runGuarded(reload(this, m_viewModel));
}

QCoro::Task<> DEuroSavingsPage::reload(QPointer<DEuroSavingsPage> page, std::shared_ptr<DEuroViewModel> vm) {
    QCoro::Task<> reading = vm->reloadSavingsUserData();
    co_await std::move(reading);
    if (!page)
        co_return;
    page->m_refreshing = false;
    if (page->m_refreshIndicator)
        page->m_refreshIndicator->hide();
}

// ---- actions ----

void DEuroSavingsPage::onSavingsAdd() {
    start(Action::add);
}
void DEuroSavingsPage::onSavingsRemove() {
    start(Action::remove);
}
void DEuroSavingsPage::onCollectInterest() {
    start(Action::collect);
}
void DEuroSavingsPage::onReinvestInterest() {
    start(Action::reinvest);
}
void DEuroSavingsPage::onWithdrawV1() {
    start(Action::withdrawV1);
}
// Guarded like the others: two taps would prepare two allowances and open two confirmations.
void DEuroSavingsPage::onApproval() {
    start(Action::approve);
}

void DEuroSavingsPage::start(Action action) {
    if (m_isBusy)
        return;
    m_isBusy = true;
    ExceptionHandler::runGuarded(run(this, m_viewModel, action));
}

QCoro::Task<> DEuroSavingsPage::run(QPointer<DEuroSavingsPage> page, std::shared_ptr<DEuroViewModel> vm,
                                    Action action) {
    // Cleared however the steps end.
    struct Release {
        QPointer<DEuroSavingsPage> page;
        ~Release() {
            if (page)
                page->m_isBusy = false;
        }
    } release{page};

    switch (action) {
    case Action::add:
    case Action::remove: {
        const bool isAdding = action == Action::add;
        QCoro::Task<std::optional<QString>> asked = showEditBottomSheet(page, vm, isAdding);
        const std::optional<QString> amount = co_await std::move(asked);
        if (!amount)
            co_return;
        QCoro::Task<> device = requireHardwareWallet(page, vm);
        co_await std::move(device);
        ExceptionHandler::runGuarded(vm->prepareSavingsEdit(*amount, isAdding));
        co_return;
    }
    case Action::collect: {
        QCoro::Task<> device = requireHardwareWallet(page, vm);
        co_await std::move(device);
        QCoro::Task<> prepared = vm->prepareCollectInterest();
        co_await std::move(prepared);
        co_return;
    }
    case Action::reinvest: {
        QCoro::Task<> device = requireHardwareWallet(page, vm);
        co_await std::move(device);
        QCoro::Task<> prepared = vm->prepareReinvestInterest();
        co_await std::move(prepared);
        co_return;
    }
    case Action::withdrawV1: {
        // A failure of the device step or of the preparation is told like any other.
        std::optional<QString> failure;
        try {
            QCoro::Task<> device = requireHardwareWallet(page, vm);
            co_await std::move(device);
            QCoro::Task<> prepared = vm->prepareSavingsV1Withdraw();
            co_await std::move(prepared);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        if (failure && page)
            page->showError(*failure);
        co_return;
    }
    case Action::approve: {
        QCoro::Task<> device = requireHardwareWallet(page, vm);
        co_await std::move(device);
        // Waited for: until the allowance is prepared a second tap finds the page busy.
        QCoro::Task<> prepared = vm->prepareApproval();
        co_await std::move(prepared);
        co_return;
    }
    }
}

QCoro::Task<std::optional<QString>> DEuroSavingsPage::showEditBottomSheet(QPointer<DEuroSavingsPage> page,
                                                                          std::shared_ptr<DEuroViewModel> vm,
                                                                          bool isAdding) {
    if (!mounted(page))
        co_return std::nullopt;
    auto chosen = std::make_shared<std::optional<QString>>();
    kit::ModalOverlay* overlay = kit::showBottomSheet(editSheet(page, *vm, isAdding, chosen), page);
    if (!overlay)
        co_return std::nullopt;
    QCoro::Task<bool> closed = kit::dialogAccepted(QPointer<QDialog>(overlay));
    co_await std::move(closed);
    if (!page)
        co_return std::nullopt;
    co_return *chosen;
}

QCoro::Task<> DEuroSavingsPage::requireHardwareWallet(QPointer<DEuroSavingsPage> page,
                                                      std::shared_ptr<DEuroViewModel> vm) {
    const std::shared_ptr<WalletBase> wallet = vm->wallet();
    if (!wallet->walletInfo()->isHardwareWallet())
        co_return;
    const std::shared_ptr<HardwareWalletViewModel> device = vm->hardwareWalletViewModel();
    if (!device)
        throw noDeviceViewModel();
    if (device->isConnected(wallet->type())) {
        QCoro::Task<> init = device->initWallet(wallet);
        co_await std::move(init);
        co_return;
    }
    Navigator* navigator = page ? navigatorOf(page) : nullptr;
    if (!navigator)
        co_return;
    QCoro::Task<std::any> connecting =
        pushForResult(navigator, connectRoute(), connectParams(wallet, device));
    co_await std::move(connecting);
}

// ---- reactions and sheets ----

void DEuroSavingsPage::setReactions() {
    if (m_reactionsInstalled)
        return;
    DEuroViewModel& vm = *m_viewModel;
    if (reactive::untracked([&] { return vm.isFistTime.get(); }))
        showWelcomeTooltip();
    m_reactions.push_back(reactive::reaction([&vm] { return vm.transaction.get(); },
                                             [this](const std::shared_ptr<PendingTransaction>& transaction) {
                                                 if (transaction)
                                                     showConfirmation(false);
                                             }));
    m_reactions.push_back(reactive::reaction([&vm] { return vm.approvalTransaction.get(); },
                                             [this](const std::shared_ptr<PendingTransaction>& transaction) {
                                                 if (transaction)
                                                     showConfirmation(true);
                                             }));
    m_reactions.push_back(reactive::reaction(
        [&vm] { return vm.state.get(); },
        [this](const DEuroState& state) {
            QTimer::singleShot(0, this, [this, state] {
                if (state.noEther)
                    showNoEthTooltip();
                else if (state.execution.kind == ExecutionState::Kind::transactionCommitted)
                    showSentSheet();
                else if (state.execution.kind == ExecutionState::Kind::failure)
                    showError(state.execution.text);
            });
        }));
    m_reactionsInstalled = true;
}

void DEuroSavingsPage::showConfirmation(bool approval) {
    if (!mounted(this))
        return;
    DEuroViewModel& vm = *m_viewModel;
    const std::shared_ptr<PendingTransaction> transaction =
        reactive::untracked([&] { return approval ? vm.approvalTransaction.get() : vm.transaction.get(); });
    if (!transaction)
        return;
    kit::ConfirmSendingOptions options;
    options.titleIconPath = kIcon;
    options.currencyTitle = DEuroViewModel::deuroCurrency()->title();
    options.amount = S::current().send_amount();
    options.fee = S::current().send_estimated_fee();
    options.walletType = WalletType::ethereum;
    if (approval) {
        options.titleText = S::current().approve_tokens();
        options.key = QStringLiteral("savings_page_confirm_approval_dialog_key");
        options.amountValue = transaction->amountFormatted();
        options.feeValue = transaction->fee().toStringWithSymbol();
        options.explanation = S::current().deuro_savings_approve_app_description();
    } else {
        const DEuroActionType type = reactive::untracked([&] { return vm.actionType.get(); });
        switch (type) {
        case DEuroActionType::deposit:
            options.titleText = S::current().deuro_savings_add();
            break;
        case DEuroActionType::withdraw:
            options.titleText = S::current().deuro_savings_remove();
            break;
        case DEuroActionType::reinvest:
            options.titleText = QStringLiteral("Reinvest");
            break;
        case DEuroActionType::none:
            options.titleText = S::current().confirm_transaction();
            break;
        }
        options.key = QStringLiteral("savings_page_confirm_sending_dialog_key");
        reactive::untracked([&] {
            const bool reinvest = type == DEuroActionType::reinvest;
            options.amountValue =
                reinvest ? vm.accruedInterestFormated.get() : transaction->amount().toStringWithSymbol();
            options.fiatAmountValue = reinvest ? vm.fiatAccruedInterestFormated.get()
                                               : vm.pendingTransactionFiatAmountFormatted.get();
            options.feeFiatAmount = vm.pendingTransactionFeeFiatAmountFormatted.get();
        });
        options.feeValue = transaction->feeFormatted();
    }
    auto confirmed = std::make_shared<bool>(false);
    auto holder = std::make_shared<QPointer<kit::BaseBottomSheet>>();
    const std::shared_ptr<DEuroViewModel> viewModel = m_viewModel;
    options.onSlideActionComplete = [confirmed, holder, viewModel, approval] {
        *confirmed = true;
        if (*holder)
            kit::closeBottomSheet(holder->data());
        ExceptionHandler::runGuarded(approval ? viewModel->commitApprovalTransaction()
                                              : viewModel->commitTransaction());
    };
    auto* sheet = new kit::ConfirmSendingBottomSheet(std::move(options));
    sheet->setObjectName(approval ? QStringLiteral("savings_page_confirm_approval_dialog_key")
                                  : QStringLiteral("savings_page_confirm_sending_dialog_key"));
    const QString fixedTitle = sheet->findChild<QLabel*>(QStringLiteral("sheet_title"))->text();
    const std::optional<DEuroActionType> action =
        approval ? std::nullopt : std::optional(reactive::untracked([&] { return vm.actionType.get(); }));
    kit::followLanguage(sheet, [approval, action, fixedTitle] {
        const S& s = S::current();
        QString title = fixedTitle; // the reinvest title has no key
        if (approval)
            title = s.approve_tokens();
        else if (action == DEuroActionType::deposit)
            title = s.deuro_savings_add();
        else if (action == DEuroActionType::withdraw)
            title = s.deuro_savings_remove();
        else if (action == DEuroActionType::none)
            title = s.confirm_transaction();
        kit::NamedTexts texts{
            {QStringLiteral("sheet_title"), title},
            {QStringLiteral("amount_tile/tile_title"), s.send_amount()},
            {QStringLiteral("fee_tile/tile_title"), s.send_estimated_fee()},
            {QStringLiteral("base_bottom_sheet_widget_standard_slide_button_key"), s.swipe_to_send()}};
        if (approval)
            texts.emplace_back(QStringLiteral("explanation_tile/explanation_text"),
                               s.deuro_savings_approve_app_description());
        return texts;
    });
    *holder = sheet;
    kit::ModalOverlay* overlay = kit::showBottomSheet(sheet, this, false);
    if (!overlay)
        return;
    connect(overlay, &QDialog::finished, this, [confirmed, viewModel] {
        if (!*confirmed)
            viewModel->dismissTransaction();
    });
}

void DEuroSavingsPage::showSentSheet() {
    if (!mounted(this))
        return;
    auto holder = std::make_shared<QPointer<kit::BaseBottomSheet>>();
    kit::BottomSheetOptions frame;
    frame.titleText = S::current().transaction_sent();
    frame.footerType = kit::FooterType::singleActionButton;
    frame.singleActionButtonText = S::current().close();
    frame.singleActionButtonKey = QStringLiteral("send_page_sent_dialog_ok_button_key");
    frame.onSingleActionButtonPressed = [holder] {
        if (*holder)
            kit::closeBottomSheet(holder->data());
    };
    kit::InfoBottomSheet::Options options;
    options.content = S::current().deuro_tx_commited_content();
    auto* sheet = new kit::InfoBottomSheet(QStringLiteral("assets/images/corvane_transaction_success.png"),
                                           std::move(frame), std::move(options));
    sheet->setObjectName(QStringLiteral("deuro_sent_sheet"));
    kit::followLanguage(sheet, [] {
        const S& s = S::current();
        return kit::NamedTexts{{QStringLiteral("sheet_title"), s.transaction_sent()},
                               {QStringLiteral("send_page_sent_dialog_ok_button_key"), s.close()},
                               {QStringLiteral("info_sheet_content"), s.deuro_tx_commited_content()}};
    });
    *holder = sheet;
    kit::showBottomSheet(sheet, this, false);
}

void DEuroSavingsPage::showNoEthTooltip() {
    if (!mounted(this))
        return;
    auto holder = std::make_shared<QPointer<kit::BaseBottomSheet>>();
    kit::BottomSheetOptions frame;
    frame.titleText = title();
    frame.titleIconPath = kIcon;
    frame.footerType = kit::FooterType::singleActionButton;
    frame.singleActionButtonText = S::current().close();
    frame.singleActionButtonKey = QStringLiteral("deuro_page_tooltip_dialog_no_eth_ok_button_key");
    frame.onSingleActionButtonPressed = [holder] {
        if (*holder)
            kit::closeBottomSheet(holder->data());
    };
    kit::InfoBottomSheet::Options options;
    options.content = S::current().deuro_tooltip_no_eth();
    auto* sheet = new kit::InfoBottomSheet(QStringLiteral("assets/images/deuro_not_enough_eth.png"),
                                           std::move(frame), std::move(options));
    sheet->setObjectName(QStringLiteral("deuro_no_eth_sheet"));
    kit::followLanguage(sheet, [] {
        const S& s = S::current();
        return kit::NamedTexts{{QStringLiteral("sheet_title"), s.deuro_savings()},
                               {QStringLiteral("deuro_page_tooltip_dialog_no_eth_ok_button_key"), s.close()},
                               {QStringLiteral("info_sheet_content"), s.deuro_tooltip_no_eth()}};
    });
    *holder = sheet;
    kit::showBottomSheet(sheet, this);
}

void DEuroSavingsPage::showError(const QString& message) {
    if (!mounted(this))
        return;
    kit::showPopUp(
        [message](QWidget* window) -> QDialog* {
            const QString key = QStringLiteral("deuro_page_error_ok_button_key");
            // The message comes as it is from the failure; the rest follows the language.
            auto* alert = new kit::AlertWithOneAction(
                window,
                [message] {
                    return kit::AlertTexts{S::current().error(), message, {}, S::current().ok()};
                },
                {}, true, key);
            alert->setObjectName(QStringLiteral("deuro_error_alert"));
            kit::closeOnPress(alert, key);
            return alert;
        },
        this);
}

void DEuroSavingsPage::showWelcomeTooltip() {
    if (!mounted(this))
        return;
    const std::shared_ptr<DEuroViewModel> viewModel = m_viewModel;
    auto holder = std::make_shared<QPointer<kit::BaseBottomSheet>>();
    kit::BottomSheetOptions frame;
    frame.titleText = QStringLiteral("dEURO");
    frame.titleIconPath = kIcon;
    frame.footerType = kit::FooterType::doubleActionButton;
    frame.doubleActionLeftButtonText = S::current().learn_more();
    frame.leftActionButtonKey = QStringLiteral("deuro_page_tooltip_dialog_welcome_learn_more_button_key");
    frame.onLeftActionButtonPressed = [this] { openSite(QStringLiteral("/what-is-deuro.html")); };
    frame.doubleActionRightButtonText = S::current().close();
    frame.rightActionButtonKey = QStringLiteral("deuro_page_tooltip_dialog_welcome_ok_button_key");
    frame.onRightActionButtonPressed = [holder] {
        if (*holder)
            kit::closeBottomSheet(holder->data());
    };
    kit::InfoBottomSheet::Options options;
    options.content = S::current().deuro_savings_welcome_description();
    options.height = 350;
    options.showDisclaimerText = reactive::untracked([&] { return viewModel->isFistTime.get(); });
    options.onDisclaimerTapped = [this] { pushFrom(this, QStringLiteral("/disclaimer/third_party")); };
    auto* sheet = new kit::InfoBottomSheet(QStringLiteral("assets/images/deuro_hero.png"), std::move(frame),
                                           std::move(options));
    sheet->setObjectName(QStringLiteral("deuro_welcome_sheet"));
    kit::followLanguage(sheet, [] {
        const S& s = S::current();
        return kit::NamedTexts{
            {QStringLiteral("deuro_page_tooltip_dialog_welcome_learn_more_button_key"), s.learn_more()},
            {QStringLiteral("deuro_page_tooltip_dialog_welcome_ok_button_key"), s.close()},
            {QStringLiteral("info_sheet_content"), s.deuro_savings_welcome_description()}};
    });
    *holder = sheet;
    kit::ModalOverlay* overlay = kit::showBottomSheet(sheet, this);
    if (!overlay)
        return;
    connect(overlay, &QDialog::finished, this, [viewModel] {
        if (reactive::untracked([&] { return viewModel->isFistTime.get(); }))
            viewModel->acceptDisclaimer();
    });
}

void DEuroSavingsPage::onSavingsTooltipPressed() {
    // The page's caption differs from the table's "Savings balance".
    showTooltip([] { return S::current().deuro_savings_balance_tooltip(); }, QStringLiteral("savings_tooltip"),
                [] { return QStringLiteral("Savings Balance"); });
}

void DEuroSavingsPage::onInterestTooltipPressed() {
    showTooltip([] { return S::current().deuro_savings_collect_interest_tooltip(); },
                QStringLiteral("interest_tooltip"), [] { return S::current().deuro_savings_collect_interest(); });
}

void DEuroSavingsPage::showTooltip(std::function<QString()> content, const QString& name,
                                   std::function<QString()> title) {
    if (!mounted(this))
        return;
    auto holder = std::make_shared<QPointer<kit::BaseBottomSheet>>();
    kit::BottomSheetOptions frame;
    frame.titleText = title();
    frame.titleIconPath = kIcon;
    frame.footerType = kit::FooterType::doubleActionButton;
    frame.doubleActionLeftButtonText = S::current().learn_more();
    frame.leftActionButtonKey =
        QStringLiteral("deuro_page_tooltip_dialog_") + name + QStringLiteral("_learn_more_button_key");
    frame.onLeftActionButtonPressed = [this] { openSite(QStringLiteral("#faq")); };
    frame.doubleActionRightButtonText = S::current().close();
    frame.rightActionButtonKey =
        QStringLiteral("deuro_page_tooltip_dialog_") + name + QStringLiteral("_ok_button_key");
    frame.onRightActionButtonPressed = [holder] {
        if (*holder)
            kit::closeBottomSheet(holder->data());
    };
    frame.maxHeight = 900;
    auto* sheet = new kit::TooltipSheet(content(), std::move(frame));
    sheet->setObjectName(QStringLiteral("deuro_tooltip_") + name);
    kit::followLanguage(sheet, [content, name, title] {
        const QString buttons = QStringLiteral("deuro_page_tooltip_dialog_") + name;
        return kit::NamedTexts{{QStringLiteral("sheet_title"), title()},
                               {QStringLiteral("tooltip_text"), content()},
                               {buttons + QStringLiteral("_learn_more_button_key"), S::current().learn_more()},
                               {buttons + QStringLiteral("_ok_button_key"), S::current().close()}};
    });
    *holder = sheet;
    kit::showBottomSheet(sheet, this);
}

void DEuroSavingsPage::openSite(const QString& path) {
    if (!m_links.open || !m_links.site.isValid())
        return;
    QString base = m_links.site.toString();
    if (base.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        base.chop(1);
    m_links.open(QUrl(base + path));
}

} // namespace qv
