#include "ui/new/swap/swap_amount_box.h"

#include "app_core/amount_parsing_proxy.h"
#include "core/wallet_info.h"
#include "forms/amount_validator.h"
#include "l10n/texts.h"
#include "lifecycle/wallet_edit_view_models.h"
#include "send/payment_requests/payment_request.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/permission_handler.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/pickers/currency_picker_sheet.h"
#include "ui/new/send/send_inputs.h"
#include "ui/new/swap/swap_address_modals.h"
#include "ui/new/swap/swap_components.h"
#include "ui/new/swap/swap_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

namespace {

QString pillStyle(const QColor& ground, const QColor& text) {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px; "
                          "padding: 6px 12px; font-weight: 600; text-align: left; } "
                          "QPushButton:focus { border: 2px solid %2; }")
        .arg(ground.name(QColor::HexArgb), text.name());
}

QLineEdit* plainField(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                            .arg(themeColor(ColorRole::onSurface).name()));
    return edit;
}

} // namespace

SwapAmountBox::SwapAmountBox(std::shared_ptr<ExchangeViewModelInterface> viewModel, SwapAmountBoxArgs args,
                             QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_args(std::move(args)) {
    setObjectName(m_args.isReceive ? QStringLiteral("swap_receive_box") : QStringLiteral("swap_deposit_box"));
    // Never shown: the box's address text, kept in step with the view model by the page.
    m_address = new QLineEdit(this);
    m_address->setObjectName(objectName() + QStringLiteral("_address"));
    m_address->hide();
    m_amount = plainField(objectName() + QStringLiteral("_amount"), this);
    m_fiat = plainField(objectName() + QStringLiteral("_fiat"), this);
    m_extraId = new QLineEdit(this);
    m_extraId->setObjectName(objectName() + QStringLiteral("_extra_id"));
    if (m_args.sourceSelectorMode)
        buildSourceSelector();
    else
        buildBox();
}

SwapAmountBox::~SwapAmountBox() {
    m_reactions.clear();
}

bool SwapAmountBox::fiatFieldHasFocus() const {
    return m_fiat->hasFocus();
}

void SwapAmountBox::buildSourceSelector() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_amount->hide();
    m_fiat->hide();
    m_extraId->hide();
    auto holder = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder);
    m_reactions.push_back(reactive::autorun([this, holder, holderLayout] {
        const auto currency =
            m_args.isReceive ? m_viewModel->receiveCurrency.get() : m_viewModel->depositCurrency.get();
        const auto proxy = m_viewModel->amountParsingProxy();
        QString balance = QStringLiteral("—");
        if (currency) {
            if (const auto b = balanceForAsset(m_args.balanceByAsset, currency))
                balance = b->amountText.section(QLatin1Char(' '), 0, 0);
        }
        for (QWidget* old : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->deleteLater();
        }
        holderLayout->addWidget(new SwapSourceSelector(
            SwapSourceSelectorArgs{currency ? currency->iconPath().value_or(QString()) : QString(),
                                   currency ? proxy->getCryptoSymbol(*currency) : QString(), balance,
                                   [this] { presentCurrencyPicker(); },
                                   currencyChainIconPath(currency).value_or(QString()),
                                   m_args.walletName.value_or(QString())},
            holder));
    }));
}

void SwapAmountBox::buildBox() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!m_args.title.isEmpty()) {
        m_title = kitLabel(m_args.title, 14, QFont::DemiBold, themeColor(ColorRole::onSurfaceVariant),
                           objectName() + QStringLiteral("_title"), this);
        column->addWidget(m_title);
    }
    auto* frame = new QFrame(this);
    frame->setObjectName(objectName() + QStringLiteral("_frame"));
    styleCard(frame, themeColor(ColorRole::surfaceContainerLow), 20);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(10);

    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    for (QLineEdit* edit : {m_amount, m_fiat}) {
        edit->setFont(kitFont(26, QFont::DemiBold));
        edit->setPlaceholderText(QStringLiteral("0"));
        edit->setMinimumWidth(80);
        amountRow->addWidget(edit, 1);
    }
    m_fiat->hide();
    // No typing filter: one that drops what it refuses turns "1e308" into 1308. What the user types
    // stays as typed, with the amount message under it while it is no amount.
    for (QLineEdit* edit : {m_amount, m_fiat}) {
        const auto formatError = [this, edit](const QString& text) {
            return text == sendAllText()
                       ? std::nullopt
                       : writtenAmountError(text, edit == m_fiat ? kFiatDecimals : m_decimals);
        };
        connect(edit, &QLineEdit::textEdited, this, [this, formatError](const QString& text) {
            showAmountError(formatError(text));
            m_showsFormatError = m_error && m_error->isVisible();
        });
        // A text put in by the page (the view model's amount) ends the message of one typed before it.
        connect(edit, &QLineEdit::textChanged, this, [this, formatError](const QString& text) {
            if (m_showsFormatError && !formatError(text)) {
                showAmountError(std::nullopt);
                m_showsFormatError = false;
            }
        });
    }
    m_fiatCode = kitLabel(QString(), 16, QFont::DemiBold, themeColor(ColorRole::onSurfaceVariant),
                          objectName() + QStringLiteral("_fiat_code"), frame);
    m_fiatCode->hide();
    amountRow->addWidget(m_fiatCode);
    m_currencyButton = new QPushButton(frame);
    m_currencyButton->setObjectName(objectName() + QStringLiteral("_currency"));
    m_currencyButton->setStyleSheet(
        pillStyle(themeColor(ColorRole::surfaceContainerHigh), themeColor(ColorRole::onSurface)));
    m_currencyButton->setMinimumHeight(36);
    connect(m_currencyButton, &QPushButton::clicked, this, [this] { presentCurrencyPicker(); });
    amountRow->addWidget(m_currencyButton);
    inner->addLayout(amountRow);
    m_error = kitLabel(QString(), 12, QFont::Normal, themeColor(ColorRole::error),
                       objectName() + QStringLiteral("_error"), frame);
    m_error->setWordWrap(true);
    m_error->hide();
    inner->addWidget(m_error);

    // The fiat bar is rebuilt with each change of its texts or of the Max pill.
    m_fiatRow = new QVBoxLayout;
    m_fiatRow->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(m_fiatRow);

    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    m_chip = new QPushButton(frame);
    m_chip->setObjectName(objectName() + QStringLiteral("_chip"));
    m_chip->setMinimumHeight(36);
    connect(m_chip, &QPushButton::clicked, this, [this] { presentWalletPicker(); });
    addressRow->addWidget(m_chip, 1);
    if (!m_args.isReceive) {
        auto* refund = new QPushButton(frame);
        refund->setObjectName(QStringLiteral("swap_refund_address_button"));
        refund->setFixedSize(36, 36);
        refund->setIcon(QIcon(QStringLiteral(":/assets/new-ui/refund_address.svg")));
        refund->setStyleSheet(
            pillStyle(themeColor(ColorRole::surfaceContainerHigh), themeColor(ColorRole::onSurface)));
        connect(refund, &QPushButton::clicked, this, [this] { askForRefundAddress(); });
        m_refund = refund;
        addressRow->addWidget(refund);
    } else {
        m_pasteScan = new QWidget(frame);
        auto* buttons = new QHBoxLayout(m_pasteScan);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(6);
        for (const auto& [name, icon] :
             {std::pair{QStringLiteral("swap_receive_paste"), QStringLiteral(":/assets/new-ui/paste.svg")},
              std::pair{QStringLiteral("swap_receive_scan"),
                        QStringLiteral(":/assets/new-ui/swap_scan.svg")}}) {
            auto* b = new QPushButton(m_pasteScan);
            b->setObjectName(name);
            b->setIcon(QIcon(icon));
            b->setFixedSize(36, 36);
            b->setStyleSheet(
                pillStyle(themeColor(ColorRole::surfaceContainerHigh), themeColor(ColorRole::onSurface)));
            buttons->addWidget(b);
            if (name == QStringLiteral("swap_receive_paste"))
                connect(b, &QPushButton::clicked, this, [this] {
                    if (m_args.onPaste)
                        m_args.onPaste();
                });
            else
                connect(b, &QPushButton::clicked, this, [this] { (void)presentQRScanner(); });
        }
        addressRow->addWidget(m_pasteScan);
    }
    inner->addLayout(addressRow);

    if (m_args.isReceive) {
        m_extraIdRow = new QWidget(frame);
        m_extraIdLayout = new QVBoxLayout(m_extraIdRow);
        m_extraIdLayout->setContentsMargins(0, 0, 0, 0);
        m_extraId->setParent(m_extraIdRow);
        m_extraId->hide();
        inner->addWidget(m_extraIdRow);
        m_extraId->setText(m_viewModel->receiveAddressExtraId.get());
        connect(m_extraId, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (text != m_viewModel->receiveAddressExtraId.get())
                reactive::runInAction([&] { m_viewModel->receiveAddressExtraId.set(text); });
        });
        m_reactions.push_back(reactive::reaction([this] { return m_viewModel->receiveAddressExtraId.get(); },
                                                 [this](const QString& value) {
                                                     if (m_extraId->text() != value)
                                                         m_extraId->setText(value);
                                                 }));
    } else {
        m_extraId->hide();
    }
    column->addWidget(frame);

    retranslate();
    m_reactions.push_back(reactive::autorun([this] { refreshCurrency(); }));
    m_reactions.push_back(reactive::autorun([this] { refreshFiatBar(); }));
    m_reactions.push_back(reactive::autorun([this] { refreshChip(); }));
}

void SwapAmountBox::setTitle(const QString& title) {
    if (m_title)
        m_title->setText(title);
}

void SwapAmountBox::retranslate() {
    const S& s = S::current();
    const std::pair<const char*, QString> buttons[] = {
        {"swap_refund_address_button", s.refund_address()},
        {"swap_receive_paste", s.paste()},
        {"swap_receive_scan", s.scan()},
    };
    for (const auto& [key, label] : buttons) {
        if (auto* button = findChild<QPushButton*>(QLatin1String(key))) {
            button->setAccessibleName(label);
            button->setToolTip(label);
        }
    }
    // The memo or tag input takes its texts when made: made again, it shows the new language.
    if (m_extraIdRow && m_extraIdKind) {
        const auto kind = m_extraIdKind;
        m_extraIdKind.reset();
        showExtraIdInput(kind);
    }
}

void SwapAmountBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SwapAmountBox::refreshCurrency() {
    auto& vm = *m_viewModel;
    const auto currency = m_args.isReceive ? vm.receiveCurrency.get() : vm.depositCurrency.get();
    const auto proxy = vm.amountParsingProxy();
    const QString symbol = currency ? proxy->getCryptoSymbol(*currency) : QString();
    m_currencyButton->setText(symbol + QStringLiteral("  ▾"));
    m_currencyButton->setIcon(
        currency && currency->iconPath() ? QIcon(QStringLiteral(":/") + *currency->iconPath()) : QIcon());
    m_currencyButton->setAccessibleName(symbol);
    const int decimals = m_args.useBaseUnit || !currency ? 0 : currency->decimals();
    m_decimals = decimals;
    const bool fetching = !m_args.isReceive && vm.isFixedRateMode.get() && !vm.receiveAmount().isEmpty() &&
                          vm.depositAmount().isEmpty();
    m_amount->setPlaceholderText(fetching ? QStringLiteral("Fetching") : QStringLiteral("0"));
    if (m_extraIdRow)
        showExtraIdInput(currency ? memoLabelTypeFor(*currency) : std::nullopt);
}

void SwapAmountBox::showExtraIdInput(std::optional<MemoLabelType> kind) {
    m_extraIdRow->setVisible(kind.has_value());
    // Rebuilt only when the kind changes: a rebuild moves the field and would take its focus.
    if (!kind || (m_extraIdInput && kind == m_extraIdKind))
        return;
    m_extraIdKind = kind;
    if (m_extraIdInput) {
        // The field outlives the input that laid it out.
        m_extraId->setParent(m_extraIdRow);
        m_extraIdInput->hide();
        m_extraIdInput->deleteLater();
    }
    const bool tag = *kind == MemoLabelType::destinationTag;
    m_extraIdInput = new NewSendMemoInput(
        m_extraId, tag ? 20 : 256,
        tag ? S::current().destination_tag_optional() : S::current().memo_optional(),
        tag ? S::current().destination_tag_swap_disclaimer() : S::current().memo_swap_disclaimer(),
        m_extraIdRow);
    m_extraIdInput->setObjectName(QStringLiteral("swap_extra_id_input"));
    m_extraIdLayout->addWidget(m_extraIdInput);
    m_extraId->show();
    m_extraIdInput->show();
}

void SwapAmountBox::refreshFiatBar() {
    auto& vm = *m_viewModel;
    const auto currency = m_args.isReceive ? vm.receiveCurrency.get() : vm.depositCurrency.get();
    const QString symbol = currency ? vm.amountParsingProxy()->getCryptoSymbol(*currency) : QString();
    const QString fiatSymbol = vm.fiatCurrency() ? vm.fiatCurrency()->symbol() : QString();
    const QString crypto = m_args.isReceive ? vm.roundedReceiveAmount() : vm.roundedDepositAmount();
    const QString fiat = m_args.isReceive ? vm.roundedReceiveAmountFiat() : vm.roundedDepositAmountFiat(6);
    m_fiatCode->setText(fiatSymbol);
    const bool maxActive = !m_args.isReceive && !vm.isSendFromExternal.get() && vm.hasAllAmount();
    FiatAmountBarArgs bar;
    bar.isFiatEntry = m_isFiatMode;
    bar.onSwitch = [this] { switchFiatMode(); };
    bar.onMax = [this] { pressMax(); };
    bar.cryptoAmount = crypto;
    bar.fiatAmount = fiat;
    bar.cryptoSymbol = symbol;
    bar.fiatSymbol = fiatSymbol;
    // An amount without a fiat value has no known price: unknown, not 0.
    bar.priceKnown = fiat.isEmpty() ? crypto.isEmpty() || vm.isFiatDisabled() : true;
    if (maxActive)
        bar.maxAmount = vm.depositAvailableAmount.get();
    else if (!m_args.isReceive)
        bar.maxAmount = vm.balanceDisplay();
    if (!maxActive) {
        // A pill that cannot send everything looks disabled, yet its tap still leaves fiat entry.
        bar.maxBackgroundColor = QColor(Qt::transparent);
        bar.maxTextColor = themeColor(ColorRole::onSurfaceVariant);
    }
    if (m_fiatBar) {
        m_fiatBar->hide();
        m_fiatBar->deleteLater();
    }
    m_fiatBar = new FiatAmountBar(std::move(bar), this);
    m_fiatBar->setObjectName(objectName() + QStringLiteral("_fiat_bar"));
    m_fiatRow->addWidget(m_fiatBar);
    if (isVisible())
        m_fiatBar->show();
}

bool SwapAmountBox::needsChoice() const {
    return m_args.isReceive ? m_viewModel->receiveAddress.get().isEmpty()
                            : m_viewModel->depositAddress.get().isEmpty();
}

QString SwapAmountBox::chipLabel() const {
    if (!m_args.isReceive)
        return S::current().from();
    return needsChoice() ? S::current().select_receiver() : S::current().to();
}

QString SwapAmountBox::chipValue() const {
    auto& vm = *m_viewModel;
    if (m_args.isReceive) {
        if (!vm.receiveAddressDisplayName.get().isEmpty())
            return vm.receiveAddressDisplayName.get();
        return kit::middleTruncate(vm.receiveAddress.get());
    }
    if (vm.isSendFromExternal.get())
        return S::current().external();
    const auto w = vm.wallet();
    return w ? w->walletInfo()->name : QString();
}

void SwapAmountBox::refreshChip() {
    const bool choice = m_args.isReceive && needsChoice();
    const QString value = chipValue();
    m_chip->setText(value.isEmpty() ? chipLabel() + QStringLiteral("  ▾")
                                    : QStringLiteral("%1  %2  ▾").arg(chipLabel(), value));
    m_chip->setAccessibleName(chipLabel() + QLatin1Char(' ') + value);
    m_chip->setStyleSheet(
        choice ? pillStyle(themeColor(ColorRole::primary), themeColor(ColorRole::onPrimary))
               : pillStyle(themeColor(ColorRole::surfaceContainerHigh), themeColor(ColorRole::onSurface)));
    if (m_refund)
        m_refund->setVisible(m_viewModel->isSendFromExternal.get() &&
                             m_viewModel->depositAddress.get().isEmpty());
    if (m_pasteScan)
        m_pasteScan->setVisible(m_viewModel->receiveAddress.get().isEmpty());
}

void SwapAmountBox::updateFiatAmount() {
    const QString fiat =
        m_args.isReceive ? m_viewModel->receiveAmountFiat() : m_viewModel->depositAmountFiat();
    if (const auto text = fiatFieldText(fiat, m_fiat->text()))
        m_fiat->setText(*text);
}

void SwapAmountBox::changeAddress(const QString& address) {
    m_address->setText(withoutBitcoinCashPrefix(address));
}

std::optional<QString> SwapAmountBox::validate() {
    m_showsFormatError = false;
    std::optional<QString> error;
    if (m_isFiatMode)
        error = writtenAmountError(m_fiat->text(), kFiatDecimals);
    else if (m_args.amountValidator)
        error = m_args.amountValidator(m_amount->text());
    showAmountError(error);
    return error;
}

void SwapAmountBox::showAmountError(const std::optional<QString>& error) {
    if (!m_error)
        return;
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(error ? S::current().amount() + *error : QString());
    m_error->setVisible(error.has_value());
}

QString SwapAmountBox::errorText() const {
    return m_error && m_error->isVisible() ? m_error->text() : QString();
}

void SwapAmountBox::showError(const QString& text) {
    if (m_error) {
        m_error->setText(text);
        m_error->setVisible(!text.isEmpty());
    }
    emit errorShown(text);
}

void SwapAmountBox::switchFiatMode() {
    m_isFiatMode = !m_isFiatMode;
    m_amount->setVisible(!m_isFiatMode);
    m_fiat->setVisible(m_isFiatMode);
    m_fiatCode->setVisible(m_isFiatMode);
    if (m_isFiatMode) {
        updateFiatAmount();
        m_fiat->setFocus();
    } else {
        m_amount->setText(m_args.isReceive ? m_viewModel->receiveAmount() : m_viewModel->depositAmount());
        m_amount->setFocus();
    }
    refreshFiatBar();
}

void SwapAmountBox::pressMax() {
    if (m_isFiatMode)
        switchFiatMode();
    if (m_args.allAmount)
        m_args.allAmount();
}

void SwapAmountBox::presentCurrencyPicker() {
    auto& vm = *m_viewModel;
    std::vector<CryptoCurrency::Ptr> list =
        m_args.isReceive ? vm.receiveCurrencies() : vm.depositCurrencies();
    const bool hasBalances = !m_args.isReceive && m_args.balanceByAsset && !m_args.balanceByAsset->empty();
    if (!hasBalances)
        appendEvmDefaultTokens(list);
    PickerFilter filter;
    const auto w = vm.wallet();
    filter.isBitcoinWallet = w && w->type() == WalletType::bitcoin;
    if (hasBalances) {
        for (const auto& [currency, balance] : *m_args.balanceByAsset)
            filter.balanceTickers.insert(currency->title().toUpper());
    }
    if (m_args.isReceive)
        filter.pickerWalletType = m_args.pickerWalletType;
    list = pickerCurrencies(std::move(list), filter);
    if (list.size() < 2)
        return;
    CurrencyPickerArgs args;
    args.selectedCurrency = m_args.isReceive ? vm.receiveCurrency.get() : vm.depositCurrency.get();
    args.currencies = std::move(list);
    args.network = m_args.pickerWalletType;
    args.showStablecoins = true;
    args.balanceByAsset = m_args.balanceByAsset;
    args.onSelected = m_args.onCurrencySelected;
    args.symbolFor = [proxy = vm.amountParsingProxy()](const CryptoCurrency& c) {
        return proxy->getCryptoSymbol(c);
    };
    args.recentsSource = RecentsSource::trades;
    args.useSingleNetworkLayout = m_args.useSingleNetworkLayout;
    CurrencyPickerSheet::show(this, std::move(args));
}

void SwapAmountBox::presentWalletPicker() {
    openSwapWalletPicker(this, m_viewModel, m_args.isReceive,
                         [self = QPointer<SwapAmountBox>(this)](SwapAddressSelectionResult result) {
                             if (self)
                                 self->applyPickerResult(result);
                         });
}

void SwapAmountBox::applyPickerResult(const SwapAddressSelectionResult& result) {
    auto& vm = *m_viewModel;
    if (m_args.isReceive) {
        vm.receiveWalletInfo = result.walletInfo;
        reactive::runInAction([&] { vm.receiveAddress.set(result.address.value_or(QString())); });
        if (result.walletInfo) {
            QString name = result.walletInfo->name;
            if (result.accountLabel)
                name += QStringLiteral(" → ") + *result.accountLabel;
            // After the address: writing the address clears the display name.
            reactive::runInAction([&] { vm.receiveAddressDisplayName.set(name); });
        }
        return;
    }
    if (result.address && !result.address->isEmpty() && result.walletInfo) {
        reactive::runInAction([&] { vm.isSendFromExternal.set(false); });
        (void)switchToDepositWallet(result.walletInfo->name);
    } else {
        reactive::runInAction([&] { vm.isSendFromExternal.set(true); });
        askForRefundAddress();
    }
}

QCoro::Task<> SwapAmountBox::switchToDepositWallet(QString walletName) {
    const QPointer<SwapAmountBox> self(this);
    const auto vm = m_viewModel;
    const auto switcher = m_args.walletSwitcher;
    const auto currency = vm->depositCurrency.get();
    if (!currency || !switcher)
        co_return;
    const auto type = cryptoCurrencyOrTokenToWalletType(*currency);
    if (!type)
        co_return;
    std::shared_ptr<WalletInfo> record;
    try {
        record = WalletInfo::get(walletName, *type);
    } catch (const std::exception&) {
        record = nullptr;
    }
    if (!record)
        co_return;
    // Kept to be restored when the switch does not end on the chosen wallet.
    const QString previousAddress = vm->depositAddress.get();
    const QString previousField = m_address->text();
    const bool previousExternal = vm->isSendFromExternal.get();
    reactive::runInAction([&] { vm->depositAddress.set(record->address); });
    m_address->setText(withoutBitcoinCashPrefix(record->address));
    switcher->selectWallet(record);
    const bool switched = co_await switcher->switchToSelectedWallet();
    if (!self)
        co_return;
    const auto current = vm->wallet();
    const bool isChosen =
        current && current->walletInfo()->name == record->name && current->type() == record->type;
    if (switched && isChosen)
        co_return;
    reactive::runInAction([&] {
        vm->depositAddress.set(previousAddress);
        vm->isSendFromExternal.set(previousExternal);
    });
    m_address->setText(previousField);
    showError(QStringLiteral("Could not switch to the wallet \"%1\"").arg(record->name));
}

void SwapAmountBox::askForRefundAddress() {
    openRefundAddressModal(
        this, m_viewModel->depositCurrency.get(), true, [vm = m_viewModel](std::optional<QString> text) {
            reactive::runInAction([&] { vm->depositAddress.set(text.value_or(QString())); });
        });
}

QCoro::Task<> SwapAmountBox::presentQRScanner() {
    if (!m_args.scan)
        co_return;
    const QPointer<SwapAmountBox> self(this);
    const auto vm = m_viewModel;
    const auto scan = m_args.scan;
    // Without the camera nothing opens; a refusal has already said so in its bar.
    const bool allowed = co_await kit::PermissionHandler::checkPermission(this);
    if (!allowed || !self)
        co_return;
    const auto text = co_await scan();
    if (!self || !text || text->isEmpty())
        co_return;
    const auto uri = PaymentRequest::parseUri(*text);
    if (!uri)
        co_return;
    const QString address = uri->path();
    reactive::runInAction([&] { vm->receiveAddress.set(address); });
}

} // namespace qv::newui
