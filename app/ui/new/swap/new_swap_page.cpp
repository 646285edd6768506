#include "ui/new/swap/new_swap_page.h"

#include "app_core/amount_parsing_proxy.h"
#include "core_services/print_v.h"
#include "forms/amount_validator.h"
#include "l10n/texts.h"
#include "send/address_resolver/address_resolver_service.h"
#include "send/fees_view_model.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/send/symbol_icons.h"
#include "ui/new/swap/swap_amount_box.h"
#include "ui/new/swap/swap_components.h"
#include "ui/new/swap/swap_confirm_sheet.h"
#include "ui/new/swap/swap_options_pages.h"
#include "ui/new/swap/swap_rules.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

namespace {

std::optional<QString> limitText(std::optional<double> value) {
    if (!value)
        return std::nullopt;
    return limitNumberText(*value);
}

} // namespace

NewSwapPage::NewSwapPage(NewSwapPageArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_vm(m_args.exchangeViewModel) {
    setObjectName(QStringLiteral("new_swap_page"));
    if (m_args.initialCurrency)
        reactive::runInAction([&] { m_vm->changeDepositCurrency(m_args.initialCurrency); });
    build();
    if (auto* fees = m_vm->feesViewModel(); fees && fees->isLowFee())
        after(kFeeAlertDelay, [this] { showFeeAlert(); });
}

NewSwapPage::~NewSwapPage() {
    m_reactions.clear();
    // Pending debounced runs see the changed generation and do nothing.
    ++m_receiveDebounce;
    ++m_depositDebounce;
    m_vm->dispose();
}

void NewSwapPage::after(std::chrono::milliseconds delay, std::function<void()> task) {
    std::weak_ptr<bool> alive = m_alive;
    auto run = [alive, task = std::move(task)] {
        if (!alive.expired())
            task();
    };
    if (m_args.scheduler)
        m_args.scheduler->schedule(delay, std::move(run));
    else
        QTimer::singleShot(delay, this, std::move(run));
}

void NewSwapPage::debounce(int& generation, std::chrono::milliseconds delay, std::function<void()> task) {
    const int mine = ++generation;
    after(delay, [this, &generation, mine, task = std::move(task)] {
        if (generation == mine)
            task();
    });
}

void NewSwapPage::build() {
    auto& vm = *m_vm;
    const bool fromSend = isSwapFromSend();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    const auto wallet = vm.wallet();
    const WalletType walletType = wallet ? wallet->type() : WalletType::none;
    ModalTopBarOptions bar;
    bar.leadingIcon = fromSend ? KitIcon::backIos() : KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = [this] {
        if (m_args.close)
            m_args.close();
    };
    if (!fromSend) {
        bar.trailingWidget =
            new ModernButton(36, ModernButtonOptions{QStringLiteral("assets/new-ui/options.svg"),
                                                     {},
                                                     [this] { openOptions(); },
                                                     themeColor(ColorRole::primary),
                                                     {},
                                                     22.0,
                                                     {},
                                                     S::current().configure()});
        bar.trailingWidget->setObjectName(QStringLiteral("swap_options_button"));
    }
    m_topBar = new ModalTopBar(title(), bar, this);
    column->addWidget(m_topBar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("swap_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the boxes' fields and buttons, never to the area that holds them.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("swap_body"));
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(18, 6, 18, 12);
    form->setSpacing(10);

    const auto validator = [this](bool isReceive) {
        return [this, isReceive](const QString& text) { return amountError(isReceive, text); };
    };
    SwapAmountBoxArgs deposit;
    deposit.isReceive = false;
    deposit.title = fromSend ? QString() : S::current().send();
    deposit.amountValidator = validator(false);
    deposit.onCurrencySelected = [this, fromSend](const CryptoCurrency::Ptr& c) {
        reactive::runInAction([&] {
            if (!fromSend) {
                m_vm->changeDepositCurrency(c);
                return;
            }
            const QString receiveText = m_receiveBox->amountField()->text();
            m_vm->changeDepositCurrency(c);
            m_vm->enableFixedRateMode();
            if (!receiveText.isEmpty())
                m_vm->changeReceiveAmount(receiveText);
            else
                m_vm->calculateBestRate();
        });
    };
    deposit.onPaste = [this] { (void)pasteAddress(false); };
    deposit.useBaseUnit = vm.useDepositBaseUnit();
    deposit.walletSwitcher = m_args.walletSwitcherViewModel;
    if (vm.hasAllAmount())
        deposit.allAmount = [this] { reactive::runInAction([&] { m_vm->enableSendAllAmount(); }); };
    deposit.sourceSelectorMode = fromSend;
    deposit.useSingleNetworkLayout = fromSend;
    if (fromSend) {
        deposit.pickerWalletType = walletType;
        deposit.walletName = wallet ? wallet->walletInfo()->name : QString();
        deposit.balanceByAsset = m_args.depositBalanceByAsset;
    }
    SwapAmountBoxArgs receive;
    receive.isReceive = true;
    receive.title = fromSend ? QString() : S::current().receive();
    receive.amountValidator = validator(true);
    receive.onCurrencySelected = [this, fromSend](const CryptoCurrency::Ptr& c) {
        reactive::runInAction([&] {
            const QString address = m_vm->receiveAddress.get();
            m_vm->changeReceiveCurrency(c);
            if (!fromSend)
                return;
            if (!address.isEmpty())
                m_vm->receiveAddress.set(address);
            m_vm->enableFixedRateMode();
            m_vm->calculateBestRate();
        });
    };
    receive.onPaste = [this] { (void)pasteAddress(true); };
    receive.useBaseUnit = vm.useReceiveBaseUnit();
    receive.walletSwitcher = m_args.walletSwitcherViewModel;
    receive.scan = m_args.scan;
    if (fromSend)
        receive.pickerWalletType = m_args.fromSend->walletType;

    if (fromSend) {
        m_fromHeader = new SwapSectionHeader(S::current().from(), walletTypeToDisplayName(walletType),
                                             symbolIconForWalletType(walletType), body);
        form->addWidget(m_fromHeader);
    }
    m_depositBox = new SwapAmountBox(m_vm, std::move(deposit), body);
    form->addWidget(m_depositBox);
    form->addWidget(new SwapLimitPopup(m_vm, body));
    if (!fromSend) {
        auto* divider = new QWidget(body);
        auto* row = new QHBoxLayout(divider);
        row->setContentsMargins(0, 0, 0, 0);
        auto line = [&] {
            auto* l = new QFrame(divider);
            l->setFixedHeight(1);
            l->setStyleSheet(QStringLiteral("background: %1;").arg(themeColor(ColorRole::outline).name()));
            return l;
        };
        row->addWidget(line(), 1);
        auto* reverse = new ModernButton(
            40,
            ModernButtonOptions{QStringLiteral("assets/new-ui/swap_amounts.svg"),
                                {},
                                [this] { reactive::runInAction([&] { m_vm->reverseSwapDirection(); }); },
                                themeColor(ColorRole::primary),
                                {},
                                22.0,
                                {},
                                S::current().swap_reverse_direction()},
            divider);
        reverse->setObjectName(QStringLiteral("swap_reverse_button"));
        row->addWidget(reverse);
        row->addWidget(line(), 1);
        form->addWidget(divider);
    } else {
        auto* arrow = kitLabel(QStringLiteral("↓"), 20, QFont::Bold, themeColor(ColorRole::onSurfaceVariant),
                               QStringLiteral("swap_direction_arrow"), body);
        arrow->setAccessibleName(S::current().swap_reverse_direction());
        arrow->setAlignment(Qt::AlignCenter);
        form->addWidget(arrow);
        m_toHeader =
            new SwapSectionHeader(S::current().to(), walletTypeToDisplayName(m_args.fromSend->walletType),
                                  symbolIconForWalletType(m_args.fromSend->walletType), body);
        form->addWidget(m_toHeader);
    }
    m_receiveBox = new SwapAmountBox(m_vm, std::move(receive), body);
    form->addWidget(m_receiveBox);
    m_formError = kitLabel(QString(), 13, QFont::Normal, themeColor(ColorRole::error),
                           QStringLiteral("swap_form_error"), body);
    m_formError->setWordWrap(true);
    m_formError->hide();
    form->addWidget(m_formError);
    form->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(18, 6, 18, 0);
    bottom->setSpacing(8);
    auto* syncing = kitLabel(QString(), 13, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                             QStringLiteral("swap_syncing_indicator"), this);
    syncing->setAlignment(Qt::AlignCenter);
    m_syncing = syncing;
    bottom->addWidget(syncing);
    m_fixedRate =
        kitLabel(S::current().exchange_rate_is_fixed(), 12, QFont::Normal,
                 themeColor(ColorRole::onSurfaceVariant), QStringLiteral("swap_fixed_rate_line"), this);
    m_fixedRate->setAlignment(Qt::AlignCenter);
    bottom->addWidget(m_fixedRate);
    if (fromSend)
        bottom->addWidget(new AnyPaySwapFooter(
            m_vm, [this] { openProviderSelector(); }, this));
    else
        bottom->addWidget(new SwapProviderPreview(
            m_vm, [this] { openProviderSelector(); }, this));
    m_swapButton =
        new kit::LoadingPrimaryButton(S::current().swap(), ColorRole::primary, ColorRole::onPrimary, this);
    m_swapButton->setObjectName(QStringLiteral("swap_button"));
    m_swapButton->setAction([this] { pressSwap(); });
    bottom->addWidget(m_swapButton);
    column->addLayout(bottom);

    m_reactions.push_back(reactive::autorun([this, syncing, fromSend] {
        const auto status = m_vm->status();
        syncing->setVisible(!isSyncedStatus(status));
        syncing->setText(status ? status->toString() : QString());
        m_fixedRate->setVisible(!fromSend && m_vm->isFixedRateMode.get());
        m_swapButton->setLabel(m_vm->isAvailableInSelected() ? S::current().swap()
                                                             : S::current().change_selected_exchanges());
        m_swapButton->setLoading(m_vm->tradeState.get().kind == ExchangeTradeStateKind::tradeIsCreating);
        m_swapButton->setDisabledState(swapButtonDisabled());
    }));
}

bool NewSwapPage::swapButtonDisabled() const {
    return newui::swapButtonDisabled(SwapButtonInputs{!m_vm->selectedProviders.get().empty(),
                                                      m_vm->receiveAddress.get(), m_vm->status(),
                                                      m_vm->depositAmount()});
}

bool NewSwapPage::shouldWaitTillSynced() const {
    return newui::shouldWaitTillSynced(m_vm->depositCurrency.get(), m_vm->status());
}

std::optional<QString> NewSwapPage::amountError(bool isReceive, const QString& text) const {
    auto& vm = *m_vm;
    if (!isReceive && (vm.isFixedRateMode.get() || text == sendAllText()))
        return std::nullopt;
    if (isReceive && !vm.isFixedRateMode.get())
        return std::nullopt;
    const auto limits = vm.limits.get();
    const AmountValidator validator(vm.amountParsingProxy(),
                                    isReceive ? vm.receiveCurrency.get() : vm.depositCurrency.get(),
                                    limitText(limits.min), !isReceive, limitText(limits.max));
    return validator(text);
}

void NewSwapPage::showFormError(const QString& text) {
    m_formError->setText(text);
    m_formError->setVisible(!text.isEmpty());
}

QString NewSwapPage::formError() const {
    return m_formError->isVisible() ? m_formError->text() : QString();
}

void NewSwapPage::pressSwap() {
    if (swapButtonDisabled() || m_swapButton->isLoading())
        return;
    if (!m_vm->isAvailableInSelected()) {
        openProviderPicker();
        return;
    }
    startSwap();
}

void NewSwapPage::startSwap() {
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    showFormError(QString());
    const bool depositBad = m_depositBox->validate().has_value();
    const bool receiveBad = m_receiveBox->validate().has_value();
    if (depositBad || receiveBad)
        return;
    // A mistyped address would reach the provider, and a refund to it would be lost.
    if (const auto error = addressError(m_vm->receiveAddress.get(), m_vm->receiveCurrency.get())) {
        showFormError(QStringLiteral("Receive address: ") + *error);
        return;
    }
    const QString refund = m_vm->depositAddress.get();
    if (!refund.isEmpty()) {
        if (const auto error = addressError(refund, m_vm->depositCurrency.get())) {
            showFormError(QStringLiteral("Refund address: ") + *error);
            return;
        }
    }
    if (shouldWaitTillSynced()) {
        kit::showPopUp(
            [](QWidget* window) {
                return oneButtonAlert(
                    window,
                    [] {
                        return std::pair{S::current().exchange(), S::current().exchange_sync_alert_content()};
                    },
                    QStringLiteral("swap_sync_alert_ok"));
            },
            this);
        return;
    }
    const bool totp = m_vm->shouldDisplayTOTP();
    if (!m_args.authenticate)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_args.authenticate(totp, [this, alive](bool ok) {
        if (ok && !alive.expired())
            reactive::runInAction([&] { m_vm->createTrade(); });
    });
}

void NewSwapPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // After the first frame, as the boxes' fields are then in place.
    QTimer::singleShot(0, this, [this] { start(); });
}

void NewSwapPage::start() {
    if (!isVisible())
        return;
    wire();
    onCurrencyChange(true);
    intake();
}

void NewSwapPage::wire() {
    auto* deposit = m_depositBox;
    auto* receive = m_receiveBox;
    auto& vm = *m_vm;

    connect(receive->amountField(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == m_vm->receiveAmount())
            return;
        debounce(m_receiveDebounce, kReceiveAmountDelay, [this] {
            reactive::runInAction([&] {
                m_vm->calculateBestRate();
                m_vm->changeReceiveAmount(m_receiveBox->amountField()->text());
                m_vm->isReceiveAmountEntered.set(true);
                m_vm->enableFixedRateMode();
            });
            if (!m_depositBox->fiatFieldHasFocus())
                m_depositBox->updateFiatAmount();
        });
    });
    connect(deposit->amountField(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == m_vm->depositAmount() || text == sendAllText())
            return;
        reactive::runInAction([&] { m_vm->isSendAllEnabled.set(false); });
        debounce(m_depositDebounce, depositAmountDelay(m_vm->selectedProviders.get()), [this] {
            reactive::runInAction([&] {
                m_vm->calculateBestRate();
                const QString current = m_depositBox->amountField()->text();
                if (current != m_vm->depositAmount() && current != sendAllText())
                    m_vm->changeDepositAmount(current);
                m_vm->isReceiveAmountEntered.set(false);
                m_vm->isFixedRateMode.set(false);
            });
            if (m_receiveBox && !m_receiveBox->fiatFieldHasFocus())
                m_receiveBox->updateFiatAmount();
        });
    });
    for (const bool isDeposit : {true, false}) {
        SwapAmountBox* box = isDeposit ? deposit : receive;
        connect(box->fiatField(), &QLineEdit::textChanged, this, [this, box, isDeposit](const QString& text) {
            if (!box->fiatFieldHasFocus())
                return;
            reactive::runInAction([&] {
                if (isDeposit)
                    m_vm->isFixedRateMode.set(false);
                else
                    m_vm->enableFixedRateMode();
                m_vm->isSendAllEnabled.set(false);
            });
            after(kFiatDelay, [this, typed = text, isDeposit] {
                // Only an amount as written goes on: "1e5" reads as a double but is no amount.
                if (typed.isEmpty() || writtenAmountError(typed, 2))
                    return;
                QString text = typed;
                text.replace(QLatin1Char(','), QLatin1Char('.'));
                reactive::runInAction([&] {
                    if (isDeposit)
                        m_vm->setDepositAmountFromFiat(text);
                    else
                        m_vm->setReceiveAmountFromFiat(text);
                });
                (isDeposit ? m_receiveBox : m_depositBox)->updateFiatAmount();
            });
        });
        connect(box->addressField(), &QLineEdit::textChanged, this, [this, isDeposit](const QString& text) {
            reactive::runInAction(
                [&] { (isDeposit ? m_vm->depositAddress : m_vm->receiveAddress).set(text); });
        });
    }

    m_reactions.push_back(reactive::reaction([&vm] { return vm.depositAmount(); },
                                             [this](const QString& amount) {
                                                 if (m_depositBox->fiatFieldHasFocus())
                                                     return;
                                                 QLineEdit* field = m_depositBox->amountField();
                                                 if (m_vm->isSendAllEnabled.get()) {
                                                     field->setText(sendAllText());
                                                     return;
                                                 }
                                                 if (field->text() != amount && amount != sendAllText())
                                                     field->setText(amount);
                                             }));
    m_reactions.push_back(reactive::reaction([&vm] { return vm.receiveAmount(); },
                                             [this](const QString& amount) {
                                                 if (m_receiveBox->amountField()->text() != amount)
                                                     m_receiveBox->amountField()->setText(amount);
                                             }));
    for (const bool isDeposit : {true, false}) {
        m_reactions.push_back(reactive::reaction(
            [&vm, isDeposit] { return isDeposit ? vm.depositAddress.get() : vm.receiveAddress.get(); },
            [this, isDeposit](const QString& address) {
                QLineEdit* field = (isDeposit ? m_depositBox : m_receiveBox)->addressField();
                if (field->text() != address)
                    field->setText(address);
            }));
    }
    m_reactions.push_back(
        reactive::reaction([&vm] { return vm.isFixedRateMode.get(); },
                           [this](bool fixed) {
                               after(kFiatRefreshDelay, [this, fixed] {
                                   (fixed ? m_depositBox : m_receiveBox)->updateFiatAmount();
                               });
                           }));
    m_reactions.push_back(
        reactive::reaction([&vm] { return vm.bestRate.get(); },
                           [this](double) {
                               if (m_vm->isFixedRateMode.get()) {
                                   m_vm->changeReceiveAmount(m_receiveBox->amountField()->text());
                                   return;
                               }
                               const QString text = m_depositBox->amountField()->text();
                               if (!m_depositBox->isFiatMode() && !text.isEmpty() && text != sendAllText())
                                   m_vm->changeDepositAmount(text);
                               else
                                   m_vm->changeDepositAmount(m_vm->depositAmount());
                           }));
    m_reactions.push_back(reactive::reaction([&vm] { return vm.forcedProviderRate.get(); },
                                             [this](double rate) {
                                                 if (m_vm->forcedProvider.get() && rate == 0)
                                                     return;
                                                 if (m_vm->isFixedRateMode.get()) {
                                                     m_vm->changeReceiveAmount(
                                                         m_receiveBox->amountField()->text());
                                                     return;
                                                 }
                                                 const QString text = m_depositBox->amountField()->text();
                                                 if (!text.isEmpty() && text != sendAllText())
                                                     m_vm->changeDepositAmount(text);
                                             }));
    m_reactions.push_back(reactive::reaction([&vm] { return vm.depositCurrency.get(); },
                                             [this](const CryptoCurrency::Ptr&) { onCurrencyChange(true); }));
    m_reactions.push_back(reactive::reaction(
        [&vm] {
            const auto w = vm.wallet();
            return w ? w->walletInfo()->name + QLatin1Char('\n') +
                           QString::number(static_cast<int>(w->type()))
                     : QString();
        },
        [this](const QString&) {
            onWalletNameChange(true);
            onWalletNameChange(false);
        }));
    m_reactions.push_back(
        reactive::reaction([&vm] { return vm.tradeState.get(); },
                           [this](const ExchangeTradeState& state) { onTradeState(state); }));
}

void NewSwapPage::onCurrencyChange(bool isDeposit) {
    if (!isDeposit)
        return;
    const auto currency = m_vm->depositCurrency.get();
    const bool same = currency && m_vm->useSameWalletAddress(currency);
    reactive::runInAction([&] { m_vm->isSendFromExternal.set(!same); });
    const auto w = m_vm->wallet();
    m_depositBox->changeAddress(same && w ? w->walletAddresses().addressForExchange() : QString());
}

void NewSwapPage::onWalletNameChange(bool isDeposit) {
    const auto w = m_vm->wallet();
    if (!w)
        return;
    const auto currency = isDeposit ? m_vm->depositCurrency.get() : m_vm->receiveCurrency.get();
    SwapAmountBox* box = isDeposit ? m_depositBox : m_receiveBox;
    const QString own = w->walletAddresses().addressForExchange();
    if (currency && m_vm->useSameWalletAddress(currency))
        box->addressField()->setText(own);
    else if (box->addressField()->text() == own)
        box->addressField()->clear();
}

void NewSwapPage::intake() {
    auto& vm = *m_vm;
    if (m_args.paymentRequest) {
        const PaymentRequest request = *m_args.paymentRequest;
        try {
            const auto currency = CryptoCurrency::fromString(request.scheme);
            reactive::runInAction([&] {
                vm.changeReceiveCurrency(currency);
                vm.setCanonicalReceiveAmount(request.amount);
                vm.receiveAddress.set(request.address);
            });
        } catch (const std::exception& e) {
            printV(QStringLiteral("error: ") + QString::fromUtf8(e.what()));
        }
    }
    if (m_args.fromSend) {
        const SwapFromSendArgs& from = *m_args.fromSend;
        reactive::runInAction([&] {
            vm.changeReceiveCurrency(from.currency);
            vm.receiveAddress.set(from.recipientAddress);
            const auto w = vm.wallet();
            vm.depositAddress.set(w ? w->walletAddresses().addressForExchange() : QString());
            vm.enableFixedRateMode();
            if (from.amount)
                vm.setCanonicalReceiveAmount(from.amount->toString());
            vm.calculateBestRate();
        });
    }
}

QCoro::Task<QString> NewSwapPage::fetchParsedAddress(QString text, CryptoCurrency::Ptr currency) {
    printV(QStringLiteral("Resolving a pasted address: ") + text);
    const auto resolver = m_args.addressResolverService;
    if (!resolver)
        co_return text;
    const auto w = m_vm->wallet();
    const auto parsed = co_await resolver->resolve(currency, text, w.get());
    if (!parsed.empty()) {
        if (const auto address = parsed.front().addressFor(currency))
            co_return *address;
    }
    co_return text;
}

QCoro::Task<> NewSwapPage::pasteAddress(bool isReceive) {
    const QPointer<NewSwapPage> self(this);
    const auto vm = m_vm;
    const QString text = QGuiApplication::clipboard()->text();
    auto& target = isReceive ? vm->receiveAddress : vm->depositAddress;
    reactive::runInAction([&] { target.set(text); });
    const auto currency = isReceive ? vm->receiveCurrency.get() : vm->depositCurrency.get();
    const QString resolved = co_await fetchParsedAddress(text, currency);
    if (!self)
        co_return;
    reactive::runInAction([&] { target.set(resolved); });
}

void NewSwapPage::onTradeState(const ExchangeTradeState& state) {
    if (state.kind == ExchangeTradeStateKind::tradeIsCreatedFailure) {
        std::weak_ptr<bool> alive = m_alive;
        QTimer::singleShot(0, this, [this, alive, state] {
            if (alive.expired() || !isVisible())
                return;
            kit::showPopUp(
                [state](QWidget* window) {
                    // The provider's name and its error stay as they came.
                    return oneButtonAlert(
                        window,
                        [title = state.title + QStringLiteral(" error"), error = state.error] {
                            return std::pair{title, error};
                        },
                        QStringLiteral("swap_trade_error_ok"));
                },
                this);
        });
        return;
    }
    if (state.kind != ExchangeTradeStateKind::tradeIsCreatedSuccessfully || m_vm->tradeStarted.get())
        return;
    const QString receiveAmount = m_receiveBox->amountField()->text();
    reactive::runInAction([&] { m_vm->tradeStarted.set(true); });
    auto trade = m_args.newTradeViewModel ? m_args.newTradeViewModel() : nullptr;
    if (!trade) {
        reactive::runInAction([&] { m_vm->tradeStarted.set(false); });
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    const auto vm = m_vm;
    SwapConfirmArgs sheet;
    sheet.viewModel = m_vm;
    sheet.tradeViewModel = trade;
    sheet.receiveAmount = receiveAmount;
    sheet.scheduler = m_args.scheduler;
    sheet.hardwareWallet = m_args.hardwareWallet;
    sheet.connectDevice = m_args.connectDevice;
    const bool shown = openSwapConfirmSheet(this, std::move(sheet), [this, alive, vm] {
        reactive::runInAction([&] { vm->tradeStarted.set(false); });
        // Leaving the sheet leaves the swap page too.
        if (!alive.expired() && m_args.close)
            m_args.close();
    });
    if (!shown)
        reactive::runInAction([&] { vm->tradeStarted.set(false); });
}

void NewSwapPage::showFeeAlert() {
    if (!isVisible())
        return;
    auto* fees = m_vm->feesViewModel();
    kit::showPopUp(
        [fees](QWidget* window) {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("swap_low_fee_ignore");
            options.alertRightActionButtonKey = QStringLiteral("swap_low_fee_use_suggested");
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.low_fee(), s.low_fee_alert(), s.ignor(), s.use_suggested()};
                },
                {},
                [fees] {
                    if (fees)
                        fees->setDefaultTransactionPriority();
                },
                options);
            closeOnButton(alert, options.alertLeftActionButtonKey);
            closeOnButton(alert, options.alertRightActionButtonKey);
            return alert;
        },
        this);
}

void NewSwapPage::openOptions() {
    if (!m_args.pushPage)
        return;
    SwapPagesContext context;
    context.pushPage = m_args.pushPage;
    context.popPage = m_args.popPage;
    context.newTrocadorViewModel = m_args.newTrocadorViewModel;
    auto* page = new SwapOptionsPage(m_vm, context, m_args.popPage);
    m_args.pushPage(page, {});
}

void NewSwapPage::openProviderSelector() {
    if (m_args.pushPage)
        m_args.pushPage(new ProviderSelectorPage(m_vm, m_args.popPage), {});
}

void NewSwapPage::openProviderPicker() {
    if (!m_args.pushPage)
        return;
    SwapPagesContext context;
    context.pushPage = m_args.pushPage;
    context.popPage = m_args.popPage;
    context.newTrocadorViewModel = m_args.newTrocadorViewModel;
    const auto vm = m_vm;
    m_args.pushPage(new ProviderOptionsPage(m_vm, context, m_args.popPage),
                    [vm] { reactive::runInAction([&] { vm->saveSelectedProviders(); }); });
}

QString NewSwapPage::title() const {
    if (!isSwapFromSend())
        return S::current().swap();
    const auto wallet = m_vm->wallet();
    return S::current().swap_from_network(
        walletTypeToDisplayName(wallet ? wallet->type() : WalletType::none));
}

void NewSwapPage::retranslate() {
    const S& s = S::current();
    m_topBar->setTitle(title());
    if (QWidget* leading = m_topBar->leadingSlot())
        leading->setAccessibleName(s.close());
    if (auto* options = findChild<QWidget*>(QStringLiteral("swap_options_button")))
        options->setAccessibleName(s.configure());
    for (const char* key : {"swap_reverse_button", "swap_direction_arrow"})
        if (auto* reverse = findChild<QWidget*>(QLatin1String(key)))
            reverse->setAccessibleName(s.swap_reverse_direction());
    if (m_fromHeader)
        m_fromHeader->setLabel(s.from());
    if (m_toHeader)
        m_toHeader->setLabel(s.to());
    if (!isSwapFromSend()) {
        m_depositBox->setTitle(s.send());
        m_receiveBox->setTitle(s.receive());
    }
    m_fixedRate->setText(s.exchange_rate_is_fixed());
    // A send-all amount reads the word of the new language, so that the field still means all.
    if (reactive::untracked([this] { return m_vm->isSendAllEnabled.get(); }))
        m_depositBox->amountField()->setText(sendAllText());
}

void NewSwapPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
