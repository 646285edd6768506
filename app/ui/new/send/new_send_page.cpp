#include "ui/new/send/new_send_page.h"

#include "app_core/amount_parsing_proxy.h"
#include "core/amount_text.h"
#include "core/transaction_priority.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "forms/amount_validator.h"
#include "l10n/texts.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/animated_dropdown.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_future_primary_button.h"
#include "ui/new/send/any_pay_flow.h"
#include "ui/new/send/form_slide.h"
#include "ui/new/send/l2_action_wallet_selector.h"
#include "ui/new/send/new_send_address_input.h"
#include "ui/new/send/recipient_dots.h"
#include "ui/new/send/send_confirm_sheet.h"
#include "ui/new/send/send_inputs.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

namespace {

QString allText() {
    return S::current().all();
}

QLabel* sectionLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = kitLabel(text, 14, QFont::Medium, themeColor(ColorRole::onSurfaceVariant), name, parent);
    return label;
}

// A plain currency's full icon, a token's own icon; empty when there is none.
QString iconOf(const CryptoCurrency::Ptr& currency) {
    return currency ? currency->iconPath().value_or(QString()) : QString();
}

template <class V> std::function<std::optional<QString>(const QString&)> asCheck(V validator) {
    auto held = std::make_shared<V>(std::move(validator));
    return [held](const QString& text) { return (*held)(text); };
}

} // namespace

// Everything the form's widgets are made from except the amounts the fiat bar and the fee row show,
// which change on every keystroke and are refreshed in place.
struct NewSendPage::FormKey {
    int selected = 0;
    bool isFiatEntry = false;
    bool sendAll = false;
    QString symbol;
    QString iconPath;
    bool canSelectAsset = false;
    int decimals = 0;
    bool isParsedAddress = false;
    std::optional<QString> displayName;
    QString currencyTitle;
    bool mwebBox = false;
    bool mwebTicked = false;
    bool hasMemos = false;
    int maxMemoLength = 0;
    bool hasFees = false;
    bool hasCoinControl = false;
    bool hasFeesPriority = false;
    bool operator==(const FormKey&) const = default;
};

NewSendPage::NewSendPage(NewSendPageArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_mode(sendPageMode(m_args.params.mode)) {
    setObjectName(QStringLiteral("new_send_page"));
    // Continue takes the focus from every field.
    setFocusPolicy(Qt::ClickFocus);
    SendViewModel& vm = *m_args.sendViewModel;
    if (m_args.params.initialCurrency)
        reactive::runInAction([&] { vm.selectedCryptoCurrency.set(m_args.params.initialCurrency); });
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, themeColor(ColorRole::surface));
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ModalTopBarOptions bar;
    bar.subtitle = m_mode.subtitle.value_or(QString());
    bar.leadingIcon = KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = [this] {
        if (m_args.popRoot)
            m_args.popRoot();
    };
    m_topBar = new ModalTopBar(m_mode.title, bar, this);
    m_topBar->setObjectName(QStringLiteral("new_send_page_top_bar"));
    column->addWidget(m_topBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("new_send_page_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_formHolder = new QWidget;
    auto* holderColumn = new QVBoxLayout(m_formHolder);
    holderColumn->setContentsMargins(18, 6, 18, 12);
    holderColumn->setSpacing(0);
    holderColumn->addStretch(1);
    m_scroll->setWidget(m_formHolder);
    column->addWidget(m_scroll, 1);
    m_bottomHolder = new QWidget(this);
    m_bottomHolder->setObjectName(QStringLiteral("new_send_page_bottom"));
    auto* bottomColumn = new QVBoxLayout(m_bottomHolder);
    bottomColumn->setContentsMargins(18, 8, 18, 18);
    column->addWidget(m_bottomHolder);

    addInputControllers();

    // The three reactions on the shown output: send-all puts "ALL" in the field and leaves fiat entry,
    // and the address and memo follow the output.
    m_reactionDisposers.push_back(reactive::reaction(
        [this] {
            const auto o = shownOutput();
            return o ? o->sendAll.get() : false;
        },
        [this](bool sendAll) {
            const auto o = shownOutput();
            if (!sendAll || !o)
                return;
            o->isFiatEntry.set(false);
            put(amountController(m_selectedOutput), allText());
        }));
    m_reactionDisposers.push_back(reactive::reaction(
        [this] {
            const auto o = shownOutput();
            return o ? o->address.get() : QString();
        },
        [this](const QString& address) {
            if (QLineEdit* field = addressController(m_selectedOutput); field && field->text() != address)
                put(field, address);
        }));
    m_reactionDisposers.push_back(reactive::reaction(
        [this] {
            const auto o = shownOutput();
            return o ? o->memo.get() : QString();
        },
        [this](const QString& memo) {
            if (QLineEdit* field = memoController(m_selectedOutput); field && field->text() != memo)
                put(field, memo);
        }));

    m_topReaction = reactive::reaction([this] { return int(m_args.sendViewModel->outputs.size()); },
                                       [this](int) { rebuildTopButtons(); });
    rebuildTopButtons();
    m_formReaction =
        reactive::reaction([this] { return formKey(); }, [this](const FormKey&) { rebuildForm(); });
    rebuildForm();
    m_bottomReaction = reactive::reaction(
        [this] {
            SendViewModel& v = *m_args.sendViewModel;
            return std::tuple{m_selected.get(), v.isReadyForSend.get(), int(v.outputs.size()),
                              v.state.get().kind, v.sendWallet.get()->syncStatus.get()};
        },
        [this](const auto&) { rebuildBottom(); });
    rebuildBottom();

    startIntake();
}

NewSendPage::~NewSendPage() {
    *m_alive = false;
    m_linkSubscription = {};
    m_networkRowReaction = {};
    m_reactionDisposers.clear();
    m_formReaction = {};
    m_fiatBarReaction = {};
    m_feeReaction = {};
    m_bottomReaction = {};
    m_topReaction = {};
}

QLineEdit* NewSendPage::amountController(int i) const {
    return i >= 0 && i < int(m_amountControllers.size()) ? m_amountControllers[i] : nullptr;
}
QLineEdit* NewSendPage::addressController(int i) const {
    return i >= 0 && i < int(m_addressControllers.size()) ? m_addressControllers[i] : nullptr;
}
QLineEdit* NewSendPage::memoController(int i) const {
    return i >= 0 && i < int(m_memoControllers.size()) ? m_memoControllers[i] : nullptr;
}

std::shared_ptr<Output> NewSendPage::shownOutput() const {
    (void)m_selected.get();
    const auto& outputs = m_args.sendViewModel->outputs.values();
    return m_selectedOutput >= 0 && m_selectedOutput < int(outputs.size()) ? outputs[m_selectedOutput]
                                                                           : nullptr;
}

void NewSendPage::put(QLineEdit* field, const QString& text) {
    if (!field)
        return;
    // The whole text replaced, the selection collapsed; the listeners then skip the equal text.
    field->setText(text);
    field->deselect();
}

bool NewSendPage::selectedInRange(const char* listener) const {
    if (m_selectedOutput <=
        int(reactive::untracked([&] { return m_args.sendViewModel->outputs.size(); })) - 1)
        return true;
    printV(QStringLiteral("%1 listener: the selected output %2 lies beyond the last output")
               .arg(QString::fromLatin1(listener))
               .arg(m_selectedOutput),
           {});
    return false;
}

void NewSendPage::addInputControllers() {
    const auto make = [this](const QString& name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(name);
        field->hide();
        return field;
    };
    auto* amount = make(QStringLiteral("amount_input_field"));
    auto* address = make(QStringLiteral("address_input_field"));
    auto* memo = make(QStringLiteral("memo_input_field"));
    connect(amount, &QLineEdit::textChanged, this, [this] { onAmountEdited(); });
    connect(address, &QLineEdit::textChanged, this, [this] { onAddressEdited(); });
    connect(memo, &QLineEdit::textChanged, this, [this] { onMemoEdited(); });
    // Leaving the address field resolves a typed name.
    address->installEventFilter(this);
    m_amountControllers.push_back(amount);
    m_addressControllers.push_back(address);
    m_memoControllers.push_back(memo);
}

void NewSendPage::applyPaymentRequest(const PaymentRequest& request,
                                      const std::optional<QString>& amountOverride) {
    SendViewModel& vm = *m_args.sendViewModel;
    reactive::runInAction([&] {
        if (vm.usePayjoin.get())
            vm.payjoinUri.set(request.pjUri);
    });
    put(addressController(m_selectedOutput), request.address);
    const QString amount = amountOverride.value_or(request.amount);
    if (!amount.isEmpty()) {
        const auto proxy = reactive::untracked([&] { return vm.amountParsingProxy.get(); });
        const CryptoCurrency::Ptr currency =
            reactive::untracked([&] { return vm.selectedCryptoCurrency.get(); });
        // The request's text as written, in whole coins: one that is no amount leaves the field empty
        // and says why, never a different number in its place.
        std::optional<QString> error = writtenAmountError(amount, currency->decimals());
        std::optional<Money> parsed;
        if (!error) {
            QString written = amount;
            written.replace(QLatin1Char(','), QLatin1Char('.'));
            parsed = Money::tryParse(written, currency);
            if (!parsed)
                error = amount_error::onlyNumbers();
        }
        QLineEdit* field = amountController(m_selectedOutput);
        if (parsed) {
            m_amountNotice.reset();
            put(field, proxy ? proxy->asDisplayString(*parsed) : parsed->toString());
        } else {
            printV(QStringLiteral("applyPaymentRequest: the request's amount was not taken: ") + *error);
            put(field, QString());
            m_amountNotice =
                std::pair{m_selectedOutput, tr("The payment request's amount was not taken: ") + *error};
            if (m_amountInput)
                m_amountInput->showNotice(m_amountNotice->second);
        }
    }
    applyNote(request.note, m_selectedOutput);
}

void NewSendPage::applyNote(const QString& note, int index) {
    SendViewModel& vm = *m_args.sendViewModel;
    reactive::runInAction([&] {
        const auto& outputs = vm.outputs.values();
        if (index < 0 || index >= int(outputs.size()))
            return;
        if (vm.hasMemos.get() && note.size() <= vm.maxMemoLength.get())
            outputs[index]->memo.set(note);
        else
            outputs[index]->note.set(note);
    });
}

bool NewSendPage::focusNextPrevChild(bool next) {
    const QList<QWidget*> order = kit::visualFocusOrder(this);
    if (order.isEmpty())
        return QWidget::focusNextPrevChild(next);
    QWidget* focused = QApplication::focusWidget();
    qsizetype at = -1;
    for (QWidget* w = focused; w && at < 0 && w != this; w = w->parentWidget())
        at = order.indexOf(w);
    const qsizetype n = order.size();
    const qsizetype target = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    order[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool NewSendPage::eventFilter(QObject* watched, QEvent* event) {
    // A rebuild moves the field, which takes its focus; only the user leaving it resolves.
    if (event->type() == QEvent::FocusOut && !m_rebuilding &&
        watched == addressController(m_selectedOutput) &&
        !addressController(m_selectedOutput)->text().isEmpty()) {
        if (const auto o = reactive::untracked([&] { return shownOutput(); }))
            [](NewSendPage* page, std::shared_ptr<Output> output) -> QCoro::Task<> {
                co_await page->resolveAddressForOutput(std::move(output));
            }(this, o);
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> NewSendPage::resolveAddressForOutput(std::shared_ptr<Output> output) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<SendViewModel> vm = m_args.sendViewModel;
    std::optional<ParsedAddress> found;
    try {
        found = co_await vm->resolveAddressForOutput(output);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Resolving the typed name failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!found || !*alive)
        co_return;
    const AddressSourceInfo& source = addressSourceInfo(found->source);
    auto confirmed = std::make_shared<bool>(false);
    QDialog* alert = kit::showPopUp(
        [&](QWidget* window) {
            // The name, its source and the profile's name are the lookup's own and stay as they came.
            const QString named = found->name + QStringLiteral(" (") + source.label + QLatin1Char(')');
            auto* made = new kit::AlertWithOneAction(
                window,
                [named, profile = found->profileName] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.address_detected(), s.extracted_address_content(named), {}, s.ok(),
                                           profile};
                },
                {}, true, QStringLiteral("address_detected_ok"),
                !found->profileImageUrl.isEmpty() ? found->profileImageUrl : source.iconPath);
            made->setObjectName(QStringLiteral("address_detected_alert"));
            kit::closeOnPress(made, QStringLiteral("address_detected_ok"),
                              [confirmed] { *confirmed = true; });
            return made;
        },
        this);
    co_await kit::dialogAccepted(QPointer<QDialog>(alert));
    if (!*alive)
        co_return;
    if (!*confirmed) {
        output->resetParsedAddress();
        co_return;
    }
    output->applyAddressLookupResult(*found);
    const auto outputs = reactive::untracked([&] { return vm->outputs.values(); });
    const auto at = std::find(outputs.begin(), outputs.end(), output);
    if (at == outputs.end())
        co_return;
    QLineEdit* field = addressController(int(at - outputs.begin()));
    const QString extracted = reactive::untracked([&] { return output->extractedAddress.get(); });
    if (field && !extracted.isEmpty() && extracted != field->text())
        put(field, extracted);
}

void NewSendPage::removeInputControllers(int index) {
    m_amountNotice.reset();
    for (auto* list : {&m_amountControllers, &m_addressControllers, &m_memoControllers}) {
        if (index < 0 || index >= int(list->size()))
            continue;
        QLineEdit* field = (*list)[index];
        list->erase(list->begin() + index);
        field->hide();
        field->setParent(nullptr);
        field->deleteLater();
    }
}

void NewSendPage::onAmountEdited() {
    if (!selectedInRange("amount"))
        return;
    const auto o = shownOutput();
    QLineEdit* field = amountController(m_selectedOutput);
    if (!o || !field)
        return;
    SendViewModel& vm = *m_args.sendViewModel;
    if (!field->text().isEmpty())
        m_amountNotice.reset();
    // A letter deleted from "ALL" clears the field, which then ends send-all below.
    if (!field->text().isEmpty() && field->text() != allText() && allText().startsWith(field->text())) {
        put(field, QString());
        return;
    }
    const QString text = smartAmountSanitizer(field->text());
    reactive::runInAction([&] {
        if (o->isFiatEntry.get()) {
            if (text != o->fiatAmount.get()) {
                o->sendAll.set(false);
                o->setFiatAmount(text);
            }
            return;
        }
        if (text != allText() && o->sendAll.get())
            o->sendAll.set(false);
        // The empty text is part of "ALL": clearing the field writes nothing.
        if (allText().contains(text))
            return;
        const auto proxy = vm.amountParsingProxy.get();
        const CryptoCurrency::Ptr currency = vm.selectedCryptoCurrency.get();
        if (proxy && text == proxy->getDisplayCryptoAmount(o->cryptoAmount.get(), currency))
            return;
        o->setCryptoAmount(proxy ? proxy->getCanonicalCryptoAmount(text, currency) : text);
    });
}

void NewSendPage::onAddressEdited() {
    if (!selectedInRange("address"))
        return;
    const auto o = shownOutput();
    QLineEdit* field = addressController(m_selectedOutput);
    if (!o || !field)
        return;
    const QString text = field->text();
    reactive::runInAction([&] {
        if (text == o->address.get())
            return;
        // Typing the very address a name resolved to keeps the name.
        if (text != o->extractedAddress.get())
            o->resetParsedAddress();
        o->address.set(text);
    });
}

void NewSendPage::onMemoEdited() {
    if (!selectedInRange("memo"))
        return;
    const auto o = shownOutput();
    QLineEdit* field = memoController(m_selectedOutput);
    if (!o || !field)
        return;
    const QString text = field->text();
    reactive::runInAction([&] {
        if (text == o->memo.get())
            return;
        if (text.size() <= m_args.sendViewModel->maxMemoLength.get())
            o->memo.set(text);
    });
}

NewSendPage::FormKey NewSendPage::formKey() const {
    FormKey key;
    SendViewModel& vm = *m_args.sendViewModel;
    key.selected = m_selectedOutput;
    const auto o = shownOutput();
    if (!o)
        return key;
    key.isFiatEntry = o->isFiatEntry.get();
    key.sendAll = o->sendAll.get();
    const FiatCurrency* fiat = vm.fiatCurrency.get();
    const CryptoCurrency::Ptr selected = vm.selectedCryptoCurrency.get();
    key.symbol = key.isFiatEntry ? (fiat ? fiat->title() : QString()) : vm.selectedCryptoCurrencySymbol.get();
    key.iconPath = key.isFiatEntry ? QString() : iconOf(selected);
    key.canSelectAsset = key.isFiatEntry || vm.hasMultipleTokens.get();
    key.decimals = key.isFiatEntry ? 2 : (vm.useBaseUnits.get() ? 0 : (selected ? selected->decimals() : 8));
    key.isParsedAddress = o->isParsedAddress.get();
    key.displayName = o->displayName.get();
    key.currencyTitle = selected ? selected->title() : QString();
    key.mwebBox = vm.isMwebAvailable() && m_args.params.mode == SendPageModes::normal;
    const UnspentCoinType coins = vm.coinTypeToSpendFrom.get();
    key.mwebTicked = coins == UnspentCoinType::any || coins == UnspentCoinType::mweb;
    key.hasMemos = vm.hasMemos.get();
    key.maxMemoLength = vm.maxMemoLength.get();
    key.hasFees = vm.hasFees.get();
    key.hasCoinControl = vm.hasCoinControl.get();
    key.hasFeesPriority = m_args.feesViewModel && m_args.feesViewModel->hasFeesPriority.get();
    return key;
}

void NewSendPage::rebuildTopButtons() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("new_send_page_actions"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    SendViewModel& vm = *m_args.sendViewModel;
    const auto button = [&](const QString& icon, const QString& label, const QString& name,
                            std::function<void()> onPressed) {
        ModernButtonOptions options;
        options.iconPath = icon;
        options.iconSize = 20;
        options.semanticLabel = label;
        options.onPressed = std::move(onPressed);
        auto* b = new ModernButton(36, options, row);
        b->setObjectName(name);
        b->setToolTip(label);
        layout->addWidget(b);
    };
    if (reactive::untracked([&] { return vm.outputs.size(); }) >= 2)
        button(QStringLiteral("assets/new-ui/remove_recipient.svg"), S::current().remove(),
               QStringLiteral("new_send_page_remove_recipient"), [this] { removeRecipient(); });
    if (m_args.params.mode == SendPageModes::normal &&
        reactive::untracked([&] { return vm.hasMultiRecipient(); }))
        button(QStringLiteral("assets/new-ui/add_recipient.svg"), S::current().add_receiver(),
               QStringLiteral("new_send_page_add_recipient"), [this] { addRecipient(); });
    if (m_mode.helpContent)
        button(QStringLiteral("assets/new-ui/help.svg"), S::current().help(),
               QStringLiteral("new_send_page_help"), [this] {
                   if (m_args.openHelp)
                       m_args.openHelp(*m_mode.helpContent);
               });
    m_topBar->setTrailingWidget(row);
}

void NewSendPage::rebuildForm() {
    // The fields outlive every rebuild: take them back before the old form goes, and give the focus
    // back to the one that had it.
    QWidget* focused = QApplication::focusWidget();
    m_rebuilding = true;
    const auto rebuilt = qScopeGuard([this] { m_rebuilding = false; });
    for (auto* list : {&m_amountControllers, &m_addressControllers, &m_memoControllers})
        for (QLineEdit* field : *list) {
            field->hide();
            field->setParent(this);
        }
    if (m_form) {
        m_form->hide();
        m_form->setParent(nullptr);
        m_form->deleteLater();
    }
    m_fiatBarReaction = {};
    m_feeReaction = {};
    m_networkRowReaction = {};
    m_addressInput = nullptr;
    m_amountInput = nullptr;
    m_fiatBarHolder = nullptr;
    m_feeValue = nullptr;

    SendViewModel& vm = *m_args.sendViewModel;
    const FormKey key = reactive::untracked([&] { return formKey(); });
    const auto o = reactive::untracked([&] { return shownOutput(); });
    m_form = new QWidget(m_formHolder);
    m_form->setObjectName(QStringLiteral("new_send_page_form_%1").arg(key.selected));
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    if (!o) {
        static_cast<QVBoxLayout*>(m_formHolder->layout())->insertWidget(0, m_form);
        return;
    }

    if (m_mode.showsAddressInput) {
        auto* section = new QWidget(m_form);
        section->setObjectName(QStringLiteral("new_send_page_address_section"));
        auto* sectionColumn = new QVBoxLayout(section);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        sectionColumn->setSpacing(8);
        QLabel* label =
            sectionLabel(S::current().address_or_alias(), QStringLiteral("address_or_alias_label"), section);
        label->setAccessibleName(QString());
        sectionColumn->addWidget(label);
        NewSendAddressInputArgs a;
        a.displayName = key.displayName;
        a.currency = reactive::untracked([&] { return vm.selectedCryptoCurrency.get(); });
        a.onEditingDone = [this] {
            if (QLineEdit* field = addressController(m_selectedOutput))
                field->clearFocus();
        };
        a.validator = key.isParsedAddress
                          ? asCheck(reactive::untracked([&] { return vm.textValidator(); }))
                          : asCheck(reactive::untracked([&] { return vm.addressValidator(); }));
        a.onAddressReplaced = [o](QWidget*) { o->resetParsedAddress(); };
        a.onContactSelected = [o](const ContactResult& contact) {
            if (contact)
                o->loadContact(*contact);
        };
        a.callerFocusNode = true;
        a.onPaymentUri = [this](const QUrl& uri) {
            [](NewSendPage* page, QUrl u) -> QCoro::Task<> {
                co_await page->onPaymentUri(std::move(u));
            }(this, uri);
        };
        a.onPasted = [this](QWidget*) {
            [](NewSendPage* page) -> QCoro::Task<> { co_await page->onPasted(); }(this);
        };
        QLineEdit* field = addressController(key.selected);
        field->show();
        m_addressInput = new NewSendAddressInput(field, std::move(a), section);
        m_addressInput->setObjectName(QStringLiteral("new_send_address_input"));
        sectionColumn->addWidget(m_addressInput);
        auto* networkRow = new QWidget(section);
        networkRow->setObjectName(QStringLiteral("new_send_page_network_row"));
        auto* networkLayout = new QHBoxLayout(networkRow);
        networkLayout->setContentsMargins(0, 0, 0, 0);
        sectionColumn->addWidget(networkRow);
        rebuildNetworkRow(networkRow, o);
        column->addWidget(section);
    }

    auto* amountSection = new QWidget(m_form);
    amountSection->setObjectName(QStringLiteral("new_send_page_amount_section"));
    auto* amountColumn = new QVBoxLayout(amountSection);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->setSpacing(8);
    amountColumn->addWidget(
        sectionLabel(S::current().amount(), QStringLiteral("amount_label"), amountSection));
    NewSendAmountInputArgs amountArgs;
    amountArgs.symbol = key.symbol;
    amountArgs.iconPath = key.iconPath;
    amountArgs.canSelectAsset = key.canSelectAsset;
    amountArgs.decimals = key.decimals;
    amountArgs.onSelectAsset = [this] {
        if (m_args.pickCurrency)
            m_args.pickCurrency();
    };
    amountArgs.validator = key.sendAll ? asCheck(reactive::untracked([&] { return vm.allAmountValidator(); }))
                                       : asCheck(reactive::untracked([&] { return vm.amountValidator(*o); }));
    QLineEdit* amountField = amountController(key.selected);
    if (m_amountNotice && m_amountNotice->first == key.selected && amountField->text().isEmpty())
        amountArgs.notice = m_amountNotice->second;
    amountField->show();
    m_amountInput = new NewSendAmountInput(amountField, std::move(amountArgs), amountSection);
    m_amountInput->setObjectName(QStringLiteral("new_send_amount_input"));
    amountColumn->addWidget(m_amountInput);
    m_fiatBarHolder = new QWidget(amountSection);
    m_fiatBarHolder->setObjectName(QStringLiteral("new_send_page_fiat_bar"));
    auto* barLayout = new QVBoxLayout(m_fiatBarHolder);
    barLayout->setContentsMargins(0, 0, 0, 0);
    amountColumn->addWidget(m_fiatBarHolder);
    m_fiatBarReaction = reactive::reaction(
        [this, o] {
            SendViewModel& v = *m_args.sendViewModel;
            const FiatCurrency* fiat = v.fiatCurrency.get();
            return QStringList{o->roundedCryptoAmount(6),
                               o->roundedFiatAmount(),
                               v.selectedCryptoCurrencySymbol.get(),
                               fiat ? fiat->symbol() : QString(),
                               v.balance.get(),
                               o->isFiatEntry.get() ? QStringLiteral("fiat") : QStringLiteral("crypto"),
                               o->hasFiatPrice() ? QStringLiteral("priced") : QStringLiteral("unpriced")};
        },
        [this, o](const QStringList&) {
            auto* layout = m_fiatBarHolder->layout();
            while (QLayoutItem* item = layout->takeAt(0)) {
                if (QWidget* w = item->widget()) {
                    w->hide();
                    w->deleteLater();
                }
                delete item;
            }
            layout->addWidget(buildFiatBar(o));
        });
    barLayout->addWidget(buildFiatBar(o));
    column->addWidget(amountSection);

    if (key.mwebBox) {
        auto* box = new kit::StandardCheckbox(
            key.mwebTicked, S::current().litecoin_mweb_allow_coins(),
            [this](bool allow) { m_args.sendViewModel->setAllowMwebCoins(allow); }, {}, m_form);
        box->setObjectName(QStringLiteral("new_send_page_mweb_checkbox"));
        column->addWidget(box);
    }
    if (key.hasMemos) {
        QLineEdit* memoField = memoController(key.selected);
        memoField->show();
        auto* memo = new NewSendMemoInput(memoField, key.maxMemoLength, std::nullopt, std::nullopt, m_form);
        memo->setObjectName(QStringLiteral("new_send_memo_input"));
        column->addWidget(memo);
    }
    if (key.hasFees || key.hasCoinControl)
        column->addWidget(buildAdvanced(o));

    static_cast<QVBoxLayout*>(m_formHolder->layout())->insertWidget(0, m_form);
    m_form->show();
    if (focused && (focused->parentWidget() == this || m_form->isAncestorOf(focused)))
        focused->setFocus();
}

QWidget* NewSendPage::buildFiatBar(const std::shared_ptr<Output>& o) {
    SendViewModel& vm = *m_args.sendViewModel;
    return reactive::untracked([&]() -> QWidget* {
        FiatAmountBarArgs args;
        args.isFiatEntry = o->isFiatEntry.get();
        args.onSwitch = [this] { onFiatSwitchPressed(); };
        args.onMax = [this] { [](NewSendPage* page) -> QCoro::Task<> { co_await page->sendAll(); }(this); };
        args.cryptoAmount = wrapSendAmount(o->roundedCryptoAmount(6));
        args.fiatAmount = wrapSendAmount(o->roundedFiatAmount());
        args.cryptoSymbol = vm.selectedCryptoCurrencySymbol.get();
        const FiatCurrency* fiat = vm.fiatCurrency.get();
        args.fiatSymbol = fiat ? fiat->symbol() : QString();
        args.priceKnown = o->hasFiatPrice();
        args.maxAmount = vm.balance.get();
        auto* bar = new FiatAmountBar(std::move(args), m_fiatBarHolder);
        bar->setObjectName(QStringLiteral("fiat_amount_bar"));
        return bar;
    });
}

bool NewSendPage::lacksFeeEstimate(const std::shared_ptr<Output>& o) const {
    const std::shared_ptr<FeesViewModel>& fees = m_args.feesViewModel;
    if (!fees || !o || CryptoCurrencyPtrEqual{}(o->outputCurrency(), SendViewModel::lightningCurrency()))
        return false;
    // An EVM engine reports 0 until its node has given a gas price, and no transfer there is free.
    const std::shared_ptr<WalletBase>& wallet = m_args.sendViewModel->wallet.get();
    if (wallet && isEvmWalletType(wallet->type()))
        return o->estimatedFee.get().amount() == 0;
    try {
        const TransactionPriority* chosen = fees->transactionPriority();
        return chosen && fees->lacksFeeEstimate(*chosen);
    } catch (const std::exception&) {
        return false;
    }
}

QWidget* NewSendPage::buildAdvanced(const std::shared_ptr<Output>& o) {
    SendViewModel& vm = *m_args.sendViewModel;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool hasFees = reactive::untracked([&] { return vm.hasFees.get(); });
    const bool hasCoinControl = reactive::untracked([&] { return vm.hasCoinControl.get(); });
    const bool priority = m_args.feesViewModel &&
                          reactive::untracked([&] { return m_args.feesViewModel->hasFeesPriority.get(); });
    const auto feeText = [this, o] {
        SendViewModel& v = *m_args.sendViewModel;
        const Money fee = o->estimatedFee.get();
        // A fee made from no rate is no fee: the row says so rather than show 0.
        if (lacksFeeEstimate(o))
            return tr("No estimate available");
        const FiatCurrency* fiat = v.fiatCurrency.get();
        return QStringLiteral("~") + fee.toStringWithPrecision() + QLatin1Char(' ') + v.currencySymbol() +
               QStringLiteral(" (") + o->estimatedFeeFiatAmount.get() + QLatin1Char(' ') +
               (fiat ? fiat->toString() : QString()) + QLatin1Char(')');
    };
    if (hasFees) {
        kit::ListItemRegularRow row;
        row.key = QStringLiteral("new_send_page_fees_row");
        row.label = S::current().fees();
        row.trailingText = reactive::untracked(feeText);
        row.showArrow = priority;
        if (priority)
            row.onTap = [this, o] {
                if (m_args.pickPriority)
                    m_args.pickPriority(o);
            };
        auto* widget = new kit::ListItemRegularRowWidget(row, true, !hasCoinControl, content);
        widget->setObjectName(row.key);
        column->addWidget(widget);
        m_feeValue = widget;
        // The estimate moves with the amount; only the row follows it.
        m_feeReaction = reactive::reaction(feeText, [widget](const QString& text) {
            if (auto* label = widget->findChild<QLabel*>(QStringLiteral("list_item_trailing_text")))
                label->setText(text);
        });
    }
    if (hasCoinControl) {
        kit::ListItemRegularRow row;
        row.key = QStringLiteral("new_send_page_coin_control_row");
        row.label = S::current().coin_control();
        row.onTap = [this] {
            if (m_args.openCoinControl)
                m_args.openCoinControl();
        };
        auto* widget = new kit::ListItemRegularRowWidget(row, !hasFees, true, content);
        widget->setObjectName(row.key);
        column->addWidget(widget);
    }
    auto* dropdown = new AnimatedDropdown(S::current().advanced_settings(), content, m_form);
    dropdown->setObjectName(QStringLiteral("new_send_page_advanced"));
    return dropdown;
}

void NewSendPage::rebuildBottom() {
    if (m_bottom) {
        m_bottom->hide();
        m_bottom->setParent(nullptr);
        m_bottom->deleteLater();
    }
    m_continue = nullptr;
    SendViewModel& vm = *m_args.sendViewModel;
    m_bottom = new QWidget(m_bottomHolder);
    auto* column = new QVBoxLayout(m_bottom);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    reactive::untracked([&] {
        const bool ready = vm.isReadyForSend.get();
        if (!ready) {
            auto* pill = new SendSyncingIndicator(vm.sendWallet.get()->syncStatus.get(), m_bottom);
            pill->setObjectName(QStringLiteral("send_syncing_indicator"));
            column->addWidget(pill, 0, Qt::AlignHCenter);
        }
        const int count = int(vm.outputs.size());
        if (count >= 2) {
            auto* dots = new RecipientDotRow(
                count, m_selectedOutput, [this](int i) { setOutput(i); }, m_bottom);
            dots->setObjectName(QStringLiteral("recipient_dot_row"));
            column->addWidget(dots);
        }
        m_continue = new NewFuturePrimaryButton(
            S::current().continue_text(), themeColor(ColorRole::primary), themeColor(ColorRole::onPrimary),
            [this]() -> QCoro::Task<> { co_await continueAction(); }, m_bottom);
        m_continue->setObjectName(QStringLiteral("new_send_page_continue"));
        m_continue->setDisabledState(!ready ||
                                     vm.state.get().kind == ExecutionState::Kind::executedSuccessfully);
        column->addWidget(m_continue);
    });
    m_bottomHolder->layout()->addWidget(m_bottom);
    m_bottom->show();
}

void NewSendPage::setOutput(int index) {
    const int previous = m_selectedOutput;
    // Another recipient slides in from its side: later ones from the right.
    QPixmap leaving;
    if (index != previous && m_form && m_form->isVisible() && animationMs(FormSlide::kMs) > 0)
        leaving = m_form->grab();
    m_selectedOutput = index;
    reactive::runInAction([&] { m_selected.set(index); });
    rebuildForm();
    if (!leaving.isNull())
        FormSlide::start(m_form, std::move(leaving), index > previous);
    // The fields of the recipient now shown follow its output.
    if (const auto o = shownOutput()) {
        reactive::untracked([&] {
            if (QLineEdit* f = addressController(index); f && f->text() != o->address.get())
                put(f, o->address.get());
            if (QLineEdit* f = memoController(index); f && f->text() != o->memo.get())
                put(f, o->memo.get());
        });
    }
}

void NewSendPage::addRecipient() {
    addInputControllers();
    m_args.sendViewModel->addOutput();
    setOutput(int(reactive::untracked([&] { return m_args.sendViewModel->outputs.size(); })) - 1);
}

void NewSendPage::removeRecipient() {
    const int i = m_selectedOutput;
    const auto shown = shownOutput();
    setOutput(i > 0 ? i - 1 : 1);
    removeInputControllers(i);
    if (shown)
        m_args.sendViewModel->removeOutput(shown);
    if (i == 0)
        setOutput(0);
}

QCoro::Task<> NewSendPage::sendAll() {
    const auto o = shownOutput();
    if (!o)
        co_return;
    const std::shared_ptr<SendViewModel> vm = m_args.sendViewModel;
    const QString balance = co_await vm->sendingBalance();
    o->setSendAll(balance);
    co_await o->calculateEstimatedFee();
}

void NewSendPage::onFiatSwitchPressed() {
    const auto o = shownOutput();
    if (!o)
        return;
    QString text;
    reactive::runInAction([&] {
        o->isFiatEntry.set(!o->isFiatEntry.get());
        text = o->isFiatEntry.get() ? o->fiatAmount.get() : o->displayCryptoAmount.get();
    });
    put(amountController(m_selectedOutput), text.startsWith(QLatin1Char('<')) ? QStringLiteral("0") : text);
}

QCoro::Task<> NewSendPage::continueAction() {
    // A fresh focus owner takes the focus from every field.
    setFocus(Qt::OtherFocusReason);
    const std::shared_ptr<bool> alive = m_alive;
    if (m_args.sendViewModel->state.get().kind == ExecutionState::Kind::isExecuting)
        co_return;
    if (m_args.params.mode == SendPageModes::normal) {
        co_await handleSend();
        co_return;
    }
    // The layer-two moves confirm the wallet they leave or reach first; its Continue sends.
    const SendPageModes mode = m_args.params.mode;
    L2ActionWalletSelectorArgs selector;
    selector.sendViewModel = m_args.sendViewModel;
    selector.action = mode == SendPageModes::lightningDeposit || mode == SendPageModes::mwebDeposit
                          ? L2Actions::deposit
                          : L2Actions::withdraw;
    selector.walletSwitcherViewModel = m_args.walletSwitcherViewModel;
    selector.onContinue = [self = QPointer<NewSendPage>(this)] { return sendFrom(self); };
    co_await pushL2ActionWalletSelector(this, std::move(selector));
}

QCoro::Task<> NewSendPage::sendFrom(QPointer<NewSendPage> page) {
    if (page)
        co_await page->handleSend();
}

void NewSendPage::copyAmounts() {
    SendViewModel& vm = *m_args.sendViewModel;
    const auto outputs = reactive::untracked([&] { return vm.outputs.values(); });
    const auto proxy = reactive::untracked([&] { return vm.amountParsingProxy.get(); });
    const CryptoCurrency::Ptr currency = reactive::untracked([&] { return vm.selectedCryptoCurrency.get(); });
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        QLineEdit* field = amountController(int(i));
        if (!field)
            continue;
        const auto& o = outputs[i];
        reactive::runInAction([&] {
            if (o->sendAll.get())
                return;
            if (o->isFiatEntry.get()) {
                o->setFiatAmount(field->text());
                return;
            }
            QString text = smartAmountSanitizer(field->text());
            if (proxy && currency && proxy->useSatoshi(*currency) && !text.isEmpty()) {
                bool ok = false;
                const qint64 units = text.toLongLong(&ok);
                text = currency->formatAmount(BigInt(ok ? units : 0));
            }
            o->setCryptoAmount(text);
        });
    }
}

bool NewSendPage::validateForm() {
    bool valid = true;
    // Each field shows its own error under it.
    if (m_addressInput && !m_addressInput->validate())
        valid = false;
    if (m_amountInput && !m_amountInput->validate())
        valid = false;
    return valid;
}

void NewSendPage::showErrorValidationAlert() {
    SendViewModel& vm = *m_args.sendViewModel;
    const auto outputs = reactive::untracked([&] { return vm.outputs.values(); });
    std::optional<int> empty;
    for (std::size_t i = 0; i < outputs.size() && !empty; ++i)
        if (reactive::untracked([&] { return outputs[i]->address.get(); }).isEmpty())
            empty = int(i);
    const bool noAddress = empty.has_value();
    kit::showPopUp(
        [&](QWidget* window) {
            auto* alert = new kit::AlertWithOneAction(
                window,
                [noAddress] {
                    const S& s = S::current();
                    return kit::AlertTexts{
                        s.error(), noAddress ? s.enter_recipient_address() : s.check_receiver_forms(), {}, s.ok()};
                },
                {}, true, QStringLiteral("send_validation_alert_ok"));
            alert->setObjectName(QStringLiteral("send_validation_alert"));
            kit::closeOnPress(alert, QStringLiteral("send_validation_alert_ok"), {});
            return alert;
        },
        this);
    if (empty)
        setOutput(*empty);
}

QCoro::Task<> NewSendPage::handleSend() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<SendViewModel> vm = m_args.sendViewModel;
    copyAmounts();
    const int count = int(reactive::untracked([&] { return vm->outputs.size(); }));
    if (!validateForm()) {
        if (count >= 2)
            showErrorValidationAlert();
        co_return;
    }
    const auto outputs = reactive::untracked([&] { return vm->outputs.values(); });
    // The recipients not shown are checked too: the first whose amount is no amount is shown, with the
    // message under its field.
    for (int i = 0; i < count && i < int(outputs.size()); ++i) {
        const QLineEdit* field = amountController(i);
        const auto& o = outputs[std::size_t(i)];
        if (i == m_selectedOutput || !field || field->text().isEmpty() ||
            reactive::untracked([&] { return o->sendAll.get() || o->isFiatEntry.get(); }))
            continue;
        if (reactive::untracked([&] { return vm->amountValidator(*o)(field->text()); })) {
            showErrorValidationAlert();
            setOutput(i);
            co_return;
        }
    }
    for (const auto& o : outputs) {
        const bool incomplete = reactive::untracked([&] {
            return o->address.get().isEmpty() || (!o->sendAll.get() && o->cryptoAmount.get().isEmpty());
        });
        if (incomplete) {
            showErrorValidationAlert();
            co_return;
        }
    }
    const auto wallet = reactive::untracked([&] { return vm->wallet.get(); });
    if (wallet && wallet->isHardwareWallet()) {
        bool connected = false;
        // Awaited in a statement of its own: g++ 12 never frees a task awaited inside a conditional.
        if (m_args.connectDevice)
            connected = co_await m_args.connectDevice(wallet);
        if (!*alive || !connected)
            co_return;
    }
    if (wallet && wallet->type() == WalletType::monero && m_args.moneroOutputsReady) {
        Money total = Money::zero(wallet->currency());
        reactive::untracked([&] {
            for (const auto& o : outputs)
                total = total + o->cryptoAmountMoney.get();
        });
        const bool ready = co_await m_args.moneroOutputsReady(wallet, total);
        if (!*alive || !ready)
            co_return;
    }
    if (!m_args.authenticate)
        co_return;
    const bool twoFactor = reactive::untracked([&] { return vm->shouldDisplayTotp(); });
    QPointer<NewSendPage> self(this);
    m_args.authenticate(twoFactor, [self](bool authenticated) {
        if (self)
            self->afterAuthentication(authenticated);
    });
}

void NewSendPage::afterAuthentication(bool authenticated) {
    if (!authenticated)
        return;
    const std::shared_ptr<SendViewModel> vm = m_args.sendViewModel;
    // The application's window, not a sheet the page may sit in: a layer-two page's sheet closes next.
    QWidget* context = this;
    while (context->parentWidget())
        context = context->parentWidget();
    if (!m_mode.isStandalonePage && m_args.popRoot)
        m_args.popRoot();
    const std::optional<QString> icon =
        m_mode.helpContent ? std::optional<QString>(m_mode.helpContent->imagePath) : std::nullopt;
    QPointer<NewSendPage> self(this);
    const bool standalone = m_mode.isStandalonePage;
    const auto popRoot = m_args.popRoot;
    m_sheet = openSendConfirmSheet(
        context, *vm, m_mode.title, icon, m_args.committedActions,
        [self, vm, standalone, popRoot] {
            const bool committed = reactive::untracked([&] { return vm->state.get().kind; }) ==
                                   ExecutionState::Kind::transactionCommitted;
            if (committed && standalone && self && popRoot)
                popRoot();
            [](std::shared_ptr<SendViewModel> v) -> QCoro::Task<> { co_await v->dismissTransaction(); }(vm);
        },
        vm);
    if (!m_sheet)
        return;
    [](std::shared_ptr<SendViewModel> v) -> QCoro::Task<> { co_await v->createTransaction(); }(vm);
}

void NewSendPage::retranslate() {
    // The form, its buttons and the bottom are built from the table's texts: building them again
    // shows the new language; the fields and what was typed in them outlive the rebuild.
    m_mode = sendPageMode(m_args.params.mode);
    m_topBar->setTitle(m_mode.title);
    if (QLabel* subtitle = m_topBar->subtitleLabel())
        subtitle->setText(m_mode.subtitle.value_or(QString()));
    rebuildTopButtons();
    rebuildForm();
    rebuildBottom();
    // A send-all amount reads the word of the new language, so that the field still means all.
    const auto o = reactive::untracked([this] { return shownOutput(); });
    if (o && reactive::untracked([&] { return o->sendAll.get(); }))
        put(amountController(m_selectedOutput), allText());
}

void NewSendPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
