#include "ui/classic/giftcards/qova_pay_buy_card_page.h"

#include "app_core/exception_handler.h"
#include "buy/order_provider_adapter.h"
#include "forms/execution_state.h"
#include "forms/parsed_address.h"
#include "giftcards_buy/qova_pay_buy_card_view_model.h"
#include "l10n/texts.h"
#include "proxies/bitcoin/bitcoin.h"
#include "proxies/proxy_globals.h"
#include "send/view_model/output.h"
#include "send/view_model/send_view_model.h"
#include "settings/fiat_currency.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/giftcards/qova_pay_alert_modal.h"
#include "ui/classic/giftcards/qova_pay_amount_widgets.h"
#include "ui/classic/giftcards/qova_pay_cards_page.h"
#include "ui/classic/giftcards/three_checkbox_alert.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/confirm_sending_sheet.h"
#include "ui/classic/kit/page_sections.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/sheet_texts.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/transaction_sent_sheet.h"
#include "ui/classic/kit/ui_utils.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace qv {

namespace {

const QString kWelcomeRoute = QStringLiteral("/qova_pay_welcome_page");

QString methodLabel(QovaPayPaymentMethod method) {
    switch (method) {
    case QovaPayPaymentMethod::BTC:
        return QStringLiteral("Bitcoin");
    case QovaPayPaymentMethod::BTC_LN:
        return QStringLiteral("Lightning");
    case QovaPayPaymentMethod::XMR:
        return QStringLiteral("Monero");
    case QovaPayPaymentMethod::LTC:
        return QStringLiteral("Litecoin");
    case QovaPayPaymentMethod::LTC_MWEB:
        return QStringLiteral("MWEB");
    case QovaPayPaymentMethod::ZEC:
        return QStringLiteral("Zcash");
    }
    return {};
}

QString methodKey(QovaPayPaymentMethod method) {
    return QStringLiteral("qova_pay_payment_method_") + QString(paymentDataKey(method)).toLower();
}

QLabel* textLabel(const QString& text, QWidget* parent, kit::TextSlot slot = kit::TextSlot::bodyMedium) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", kit::textSlotName(slot));
    return label;
}

// A sheet that shows a widget of its own as content: the kit's "sent" tile sheet is not a sheet itself.
class ContentSheet : public kit::BaseBottomSheet {
public:
    ContentSheet(QWidget* content, kit::BottomSheetOptions options = {}) : kit::BaseBottomSheet(std::move(options)) {
        // The content brings its own handle.
        for (QWidget* handle : findChildren<QWidget*>(QStringLiteral("sheet_drag_handle"), Qt::FindDirectChildrenOnly))
            handle->hide();
        setContent(content);
    }
};

// The screen's height, for the entries' proportions.
int screenHeight(const QWidget* widget) {
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 800;
}

} // namespace

bool isGiftCardUnavailableHere(const QString& cardName) {
    static const std::array<const char*, 23> words = {
        "playstation", "xbox",       "steam",  "meta quest", "kigso",   "game world", "google",     "nintendo",
        "gcodes",      "itunes",     "apple",  "tidal",      "nordvpn", "expressvpn", "surfshark",  "proton",
        "netflix",     "spotify",    "hulu",   "hbo",        "soundcloud", "twitch",  "tinder"};
    const QString name = cardName.toLower();
    for (const char* word : words) {
        // A word counts where no letter or digit touches it on either side.
        const QRegularExpression whole(QStringLiteral("(?<![\\p{L}\\p{N}])") +
                                       QRegularExpression::escape(QString::fromLatin1(word)) +
                                       QStringLiteral("(?![\\p{L}\\p{N}])"));
        if (whole.match(name).hasMatch())
            return true;
    }
    return false;
}

QovaPayBuyCardPage::QovaPayBuyCardPage(std::shared_ptr<QovaPayBuyCardViewModel> viewModel,
                                       kit::WebImageLoaderPtr loader, UrlOpener openUrl, QUrl termsUrl,
                                       QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_loader(std::move(loader)),
      m_openUrl(std::move(openUrl)), m_termsUrl(std::move(termsUrl)), m_amountController(new TextHolder(this)),
      m_quantityController(new TextHolder(this)) {
    setObjectName(QStringLiteral("qova_pay_buy_card_page"));
    m_quantityController->setText(QString::number(reactive::untracked([&] { return m_viewModel->quantity.get(); })));
    // Every change of the amount's text reaches the view model, whichever entry made it.
    connect(m_amountController, &TextHolder::textChanged, this,
            [this](const QString& text) { m_viewModel->onAmountChanged(text); });
}

QovaPayBuyCardPage::~QovaPayBuyCardPage() {
    m_stateReaction = {};
    handleDispose();
}

QString QovaPayBuyCardPage::title() const {
    return m_viewModel->card.name;
}

QWidget* QovaPayBuyCardPage::middle() {
    // Markup removed from the name leaves runs of blanks.
    QLabel* label = textLabel(m_viewModel->card.name.simplified(), nullptr, kit::TextSlot::titleMedium);
    label->setObjectName(QStringLiteral("qova_pay_buy_page_title"));
    label->setProperty("textSize", QStringLiteral("18"));
    label->setProperty("textWeight", QStringLiteral("700"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 4);
    return label;
}

QWidget* QovaPayBuyCardPage::trailing() {
    auto* space = new QWidget;
    space->setFixedWidth(54);
    return space;
}

void QovaPayBuyCardPage::mousePressEvent(QMouseEvent* event) {
    // A press beside the fields closes the keyboard: the field gives up its focus.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    kit::BasePage::mousePressEvent(event);
}

QWidget* QovaPayBuyCardPage::body() {
    setEffects();
    const QovaPayCard& card = m_viewModel->card;
    const QString currencyTitle = card.fiatCurrency ? card.fiatCurrency->title() : QString();

    auto* root = new QWidget;
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);

    // ---- the card and its amount entry ----
    auto* upper = new QWidget;
    auto* imageColumn = new QVBoxLayout(upper);
    imageColumn->setContentsMargins(0, 0, 0, 0);
    imageColumn->addStretch(4);
    kit::QovaImageOptions imageOptions;
    imageOptions.fit = kit::BoxFit::cover;
    imageOptions.borderRadius = 10;
    imageOptions.webImageLoader = m_loader;
    imageOptions.errorWidget = [] { return new QovaPayCardImagePlaceholder; };
    auto* image = new kit::QovaImageWidget(card.cardImageUrl.value_or(QString()), imageOptions, upper);
    image->setObjectName(QStringLiteral("qova_pay_buy_page_card_image"));
    image->setMinimumSize(200, 120);
    imageColumn->addWidget(image, 7, Qt::AlignHCenter);
    imageColumn->addStretch(1);

    auto* lower = new QWidget;
    auto* entryColumn = new QVBoxLayout(lower);
    entryColumn->setContentsMargins(24, 8, 24, 8);
    QWidget* entry = nullptr;
    if (!card.prepaidRanges.empty()) {
        entry = new PrepaidRangeAmountWidget(currencyTitle, card.prepaidRanges, m_amountController, m_viewModel);
    } else if (!card.denominations.empty()) {
        entry = new DenominationsAmountWidget(currencyTitle, card.denominations, m_amountController,
                                              m_quantityController, m_viewModel);
    } else {
        entry = new EnterAmountWidget(card.minValue.value_or(QStringLiteral("-")),
                                      card.maxValue.value_or(QStringLiteral("-")), currencyTitle, m_amountController);
    }
    entryColumn->addWidget(entry);
    column->addWidget(new kit::RoundedOverlayCards(upper, lower, screenHeight(this)), 0);

    // ---- the vendor's warning and the card's description ----
    auto* about = new QWidget;
    auto* aboutColumn = new QVBoxLayout(about);
    aboutColumn->setContentsMargins(24, 8, 24, 0);
    aboutColumn->setSpacing(8);
    if (const std::optional<QString>& warning = m_viewModel->vendor.qovaWarnings; warning && !warning->isEmpty()) {
        auto* box = new QLabel(*warning, about);
        box->setObjectName(QStringLiteral("qova_pay_buy_page_warning"));
        box->setTextFormat(Qt::PlainText);
        box->setWordWrap(true);
        box->setAlignment(Qt::AlignCenter);
        box->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodySmall));
        box->setProperty("textWeight", QStringLiteral("600"));
        box->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid rgba(255,255,255,128); "
                                          "border-radius: 8px; padding: 6px 10px; }")
                               .arg(kit::cssColor(kit::ThemeX::color(kit::ColorRole::primary)),
                                    kit::cssColor(kit::ThemeX::color(kit::ColorRole::onPrimary))));
        aboutColumn->addWidget(box);
    }
    auto* descriptionScroll = new QScrollArea(about);
    descriptionScroll->setObjectName(QStringLiteral("qova_pay_buy_page_description"));
    descriptionScroll->setWidgetResizable(true);
    descriptionScroll->setFrameShape(QFrame::NoFrame);
    // The text inside takes the keyboard for its links; the frame around it is no stop of its own.
    descriptionScroll->setFocusPolicy(Qt::NoFocus);
    descriptionScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QLabel* description = qovaPayLinksText(card.description, m_openUrl);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    descriptionScroll->setWidget(description);
    aboutColumn->addWidget(descriptionScroll, 1);
    column->addWidget(about, 2);

    // ---- expiry, usage notes and terms ----
    auto* linksScroll = new QScrollArea;
    linksScroll->setWidgetResizable(true);
    linksScroll->setFrameShape(QFrame::NoFrame);
    linksScroll->setFocusPolicy(Qt::NoFocus);
    linksScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* links = new QWidget;
    auto* linksColumn = new QVBoxLayout(links);
    linksColumn->setContentsMargins(24, 8, 24, 0);
    linksColumn->setSpacing(0);
    if (card.expiryAndValidity && !card.expiryAndValidity->isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        QLabel* caption = textLabel(S::current().expiry_and_validity() + QLatin1Char(':'), links, kit::TextSlot::bodyLarge);
        caption->setObjectName(QStringLiteral("qova_pay_buy_page_expiry_caption"));
        caption->setProperty("textWeight", QStringLiteral("700"));
        row->addWidget(caption);
        row->addSpacing(4);
        QLabel* value = textLabel(*card.expiryAndValidity, links);
        value->setObjectName(QStringLiteral("qova_pay_buy_page_expiry"));
        value->setWordWrap(true);
        row->addWidget(value);
        row->addStretch(1);
        linksColumn->addLayout(row);
    }
    linksColumn->addSpacing(8);
    const QPointer<QovaPayBuyCardPage> self(this);
    auto* howTo = new TextIconButton(S::current().how_to_use_card(), [self] {
        if (self)
            showHowToUseCard(self, self->m_viewModel->card.name, self->m_viewModel->card.howToUse, self->m_openUrl);
    });
    howTo->setObjectName(QStringLiteral("qova_pay_buy_page_how_to_use"));
    linksColumn->addWidget(howTo);
    linksColumn->addSpacing(8);
    auto* terms = new TextIconButton(S::current().settings_terms_and_conditions(), [self] {
        if (self)
            showTermsAndCondition(self, self->m_viewModel->card.termsAndConditions, self->m_openUrl);
    });
    terms->setObjectName(QStringLiteral("qova_pay_buy_page_terms"));
    linksColumn->addWidget(terms);
    linksColumn->addStretch(1);
    linksScroll->setWidget(links);
    column->addWidget(linksScroll, 1);
    column->addSpacing(8);

    // ---- payment method, MWEB coins and the purchase ----
    auto* bottom = new QWidget;
    auto* bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(24, 0, 24, 0);
    bottomColumn->setSpacing(8);
    m_methodsHost = new QWidget(bottom);
    m_methodsHost->setObjectName(QString::fromLatin1(kPaymentMethodsName));
    m_methodsRow = new QHBoxLayout(m_methodsHost);
    m_methodsRow->setContentsMargins(0, 0, 0, 0);
    m_methodsRow->setSpacing(8);
    bottomColumn->addWidget(m_methodsHost);

    m_mwebRow = new QWidget(bottom);
    m_mwebRow->setObjectName(QString::fromLatin1(kMwebRowName));
    auto* mwebLayout = new QHBoxLayout(m_mwebRow);
    mwebLayout->setContentsMargins(0, 0, 0, 0);
    SendViewModel& send = m_viewModel->sendViewModel();
    m_mweb = new kit::StandardCheckbox(false, S::current().litecoin_mweb_allow_coins(), [self](bool value) {
        if (self)
            self->m_viewModel->sendViewModel().setAllowMwebCoins(value);
    });
    m_mweb->setObjectName(QStringLiteral("qova_pay_buy_page_allow_mweb"));
    mwebLayout->addWidget(m_mweb);
    mwebLayout->addStretch(1);
    bottomColumn->addWidget(m_mwebRow);

    m_purchase = new kit::LoadingPrimaryButton(S::current().purchase_gift_card(), kit::ColorRole::primary,
                                               kit::ColorRole::onPrimary, bottom);
    m_purchase->setObjectName(QString::fromLatin1(kPurchaseButtonName));
    m_purchase->setAction([self] {
        if (self)
            ExceptionHandler::runGuarded(purchase(self));
    });
    bottomColumn->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_purchase, 400));
    column->addWidget(bottom);
    setDefaultButton(m_purchase);
    // The page stays open while the language changes; what the vendor wrote stays as written.
    kit::onLanguageChange(this, [this, howTo, terms] {
        howTo->setText(S::current().how_to_use_card());
        terms->setText(S::current().settings_terms_and_conditions());
        m_purchase->setLabel(S::current().purchase_gift_card());
        m_mweb->setText(S::current().litecoin_mweb_allow_coins());
        if (auto* caption = m_mweb->findChild<QLabel*>())
            caption->setText(S::current().litecoin_mweb_allow_coins());
        if (auto* expiry = findChild<QLabel*>(QStringLiteral("qova_pay_buy_page_expiry_caption")))
            expiry->setText(S::current().expiry_and_validity() + QLatin1Char(':'));
    });

    m_methodsAutorun = reactive::autorun([this] { rebuildPaymentMethods(); });
    m_mwebAutorun = reactive::autorun([this, &send] {
        const bool shown =
            m_viewModel->walletType == WalletType::litecoin && send.isMwebEnabled();
        const bool any = send.coinTypeToSpendFrom.get() == UnspentCoinType::any;
        m_mwebRow->setVisible(shown);
        m_mweb->setValue(any);
    });
    m_buttonAutorun = reactive::autorun([this] { refreshPurchaseButton(); });
    return root;
}

void QovaPayBuyCardPage::rebuildPaymentMethods() {
    const std::vector<QovaPayPaymentMethod> methods = m_viewModel->availableMethods.get();
    const std::optional<QovaPayPaymentMethod> chosen = m_viewModel->selectedPaymentMethod.get();
    reactive::untracked([&] {
        while (QLayoutItem* item = m_methodsRow->takeAt(0)) {
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        const bool visible = methods.size() >= 2;
        m_methodsHost->setVisible(visible);
        if (!visible)
            return;
        const QovaPayPaymentMethod shown = chosen.value_or(methods.front());
        QLabel* caption = textLabel(S::current().payment_method(), m_methodsHost, kit::TextSlot::bodyLarge);
        caption->setProperty("textWeight", QStringLiteral("700"));
        m_methodsRow->addWidget(caption);
        m_methodsRow->addStretch(1);
        auto* group = new QButtonGroup(m_methodsHost);
        group->setExclusive(true);
        for (QovaPayPaymentMethod method : methods) {
            auto* button = new QPushButton(methodLabel(method), m_methodsHost);
            button->setObjectName(methodKey(method));
            button->setCheckable(true);
            button->setChecked(method == shown);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 8px; padding: 6px 12px; }"
                               "QPushButton:checked { background: %3; color: %4; }"
                               "QPushButton:focus { border: 2px solid %3; }")
                    .arg(kit::cssColor(kit::ThemeX::color(kit::ColorRole::surfaceContainer)),
                         kit::cssColor(kit::ThemeX::color(kit::ColorRole::onSurface)),
                         kit::cssColor(kit::ThemeX::color(kit::ColorRole::primary)),
                         kit::cssColor(kit::ThemeX::color(kit::ColorRole::onPrimary))));
            group->addButton(button);
            const QPointer<QovaPayBuyCardPage> self(this);
            connect(button, &QPushButton::clicked, this, [self, method] {
                // Rebuilding deletes the button: choose after the click has finished.
                QTimer::singleShot(0, self, [self, method] {
                    if (self)
                        self->m_viewModel->chooseMethod(method);
                });
            });
            m_methodsRow->addWidget(button);
        }
    });
}

void QovaPayBuyCardPage::refreshPurchaseButton() {
    const SendViewModel& send = m_viewModel->sendViewModel();
    const ExecutionState state = send.state.get();
    const bool purchasing = m_viewModel->isPurchasing.get();
    const bool sufficient = m_viewModel->isAmountSufficient.get();
    reactive::untracked([&] {
        m_purchase->setDisabledState(!sufficient || purchasing ||
                                     state.kind == ExecutionState::Kind::executedSuccessfully);
        m_purchase->setLoading(state.isExecuting() || purchasing);
    });
}

// ---- the purchase ----

QCoro::Task<> QovaPayBuyCardPage::purchase(QPointer<QovaPayBuyCardPage> page) {
    if (!page)
        co_return;
    if (QWidget* focused = page->focusWidget())
        focused->clearFocus();
    const std::shared_ptr<QovaPayBuyCardViewModel> viewModel = page->m_viewModel;
    if (isGiftCardUnavailableHere(viewModel->card.name)) {
        kit::showPopUp(
            [](QWidget* window) -> QDialog* {
                const QString key = QStringLiteral("qova_pay_buy_page_unavailable_button");
                auto* alert = new kit::AlertWithOneAction(
                    window,
                    [] {
                        const S& s = S::current();
                        return kit::AlertTexts{s.error(), s.qovapay_ios_not_available(), {}, s.ok()};
                    },
                    {}, true, key);
                alert->setObjectName(QString::fromLatin1(kUnavailableAlertName));
                kit::closeOnPress(alert, key);
                return alert;
            },
            page);
        co_return;
    }
    const bool logged = co_await viewModel->isUserLogged();
    if (!page)
        co_return;
    if (!logged) {
        pushFrom(page, kWelcomeRoute);
        co_return;
    }
    reactive::runInAction([&] { viewModel->isPurchasing.set(true); });
    if (!(viewModel->confirmsNoVpn && viewModel->confirmsVoidedRefund && viewModel->confirmsTermsAgreed)) {
        const std::optional<PurchaseConfirmations> answer = co_await askPurchaseConfirmations(
            QPointer<QWidget>(page.data()), S::current().qovapay_confirm_purchase(), S::current().cancel(), S::current().confirm(), page->m_termsUrl, page->m_openUrl);
        if (answer) {
            viewModel->confirmsNoVpn = answer->confirmsNoVpn;
            viewModel->confirmsVoidedRefund = answer->confirmsVoidedRefund;
            viewModel->confirmsTermsAgreed = answer->confirmsTermsAgreed;
        }
    }
    if (!page || !(viewModel->confirmsNoVpn && viewModel->confirmsVoidedRefund && viewModel->confirmsTermsAgreed)) {
        reactive::runInAction([&] { viewModel->isPurchasing.set(false); });
        co_return;
    }
    co_await purchaseCard(page);
}

QCoro::Task<> QovaPayBuyCardPage::purchaseCard(QPointer<QovaPayBuyCardPage> page) {
    const std::shared_ptr<QovaPayBuyCardViewModel> viewModel = page->m_viewModel;
    const auto done = [&] { reactive::runInAction([&] { viewModel->isPurchasing.set(false); }); };
    const bool logged = co_await viewModel->isUserLogged();
    if (!logged) {
        if (page && page->mounted())
            pushFrom(page, kWelcomeRoute);
        done();
        co_return;
    }
    bool unauthorized = false;
    std::exception_ptr failure;
    try {
        co_await viewModel->createOrder();
    } catch (const QovaPayUnauthorizedException&) {
        unauthorized = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (unauthorized && page && page->mounted())
        pushFrom(page, kWelcomeRoute);
    if (failure) {
        SendViewModel& send = viewModel->sendViewModel();
        const QString text = send.translateErrorMessage(failure, viewModel->walletType, send.currency());
        reactive::runInAction([&] { send.state.set(ExecutionState::failure(text)); });
    }
    done();
}

// ---- following the send ----

void QovaPayBuyCardPage::setEffects() {
    if (m_effectsInstalled)
        return;
    m_overlayCtx = navigatorOf(this) ? static_cast<QWidget*>(navigatorOf(this)) : window();
    SendViewModel& send = m_viewModel->sendViewModel();
    if (reactive::untracked([&] { return send.isElectrumWallet.get(); }))
        if (Bitcoin* proxy = bitcoin())
            if (const std::shared_ptr<WalletBase> wallet = reactive::untracked([&] { return send.sendWallet.get(); }))
                ExceptionHandler::runGuarded(proxy->updateFeeRates(*wallet));
    m_stateReaction = reactive::reaction([&send] { return send.state.get(); },
                                         [this](const ExecutionState& state) { onState(state); },
                                         {.name = "QovaPayBuyCardPage.sendState"});
    m_effectsInstalled = true;
}

void QovaPayBuyCardPage::handleDispose() {
    m_viewModel->disposeExpirationTimer();
    m_expiryReaction = {};
    m_countdownAutorun = {};
}

void QovaPayBuyCardPage::onState(const ExecutionState& state) {
    if (m_confirmSheet)
        kit::closeBottomSheet(m_confirmSheet);
    if (!state.isExecuting() && m_loadingSheet)
        kit::closeBottomSheet(m_loadingSheet);
    if (!state.isExecuting() && m_deviceSheet)
        kit::closeBottomSheet(m_deviceSheet);
    const QPointer<QovaPayBuyCardPage> self(this);

    switch (state.kind) {
    case ExecutionState::Kind::failure:
        QTimer::singleShot(0, this, [self, text = state.text] {
            if (self && self->mounted())
                self->showFailure(text);
        });
        break;
    case ExecutionState::Kind::isExecuting:
    case ExecutionState::Kind::isAwaitingDeviceResponse:
    case ExecutionState::Kind::isDeviceSigningResponse: {
        const bool device = state.kind == ExecutionState::Kind::isAwaitingDeviceResponse;
        QTimer::singleShot(300, this, [self, device] {
            if (!self)
                return;
            const ExecutionState::Kind now =
                reactive::untracked([&] { return self->m_viewModel->sendViewModel().state.get().kind; });
            if (now == ExecutionState::Kind::executedSuccessfully || now == ExecutionState::Kind::failure)
                return;
            if (!self->mounted())
                return;
            if (!self->m_loadingSheet) {
                auto* loading = new kit::LoadingBottomSheet(S::current().generating_transaction());
                loading->setObjectName(QString::fromLatin1(kLoadingSheetName));
                if (kit::showBottomSheet(loading, self, false))
                    self->m_loadingSheet = loading;
            }
            if (device && !self->m_deviceSheet) {
                kit::BottomSheetOptions frame;
                frame.titleText = S::current().proceed_on_device();
                frame.footerType = kit::FooterType::singleActionButton;
                frame.singleActionButtonText = S::current().cancel();
                frame.singleActionButtonKey = QStringLiteral("qova_pay_buy_page_device_cancel");
                frame.onSingleActionButtonPressed = [self] {
                    if (!self)
                        return;
                    SendViewModel& s = self->m_viewModel->sendViewModel();
                    reactive::runInAction([&] { s.state.set(ExecutionState()); });
                    if (self->m_deviceSheet)
                        kit::closeBottomSheet(self->m_deviceSheet);
                };
                kit::InfoBottomSheet::Options info;
                info.content = S::current().proceed_on_device_description();
                auto* sheet = new kit::InfoBottomSheet(
                    QStringLiteral("assets/new-ui/hardware_wallets/device_ledger_nano_x.svg"), frame, info);
                sheet->setObjectName(QString::fromLatin1(kDeviceSheetName));
                if (kit::showBottomSheet(sheet, self, false))
                    self->m_deviceSheet = sheet;
            }
        });
        break;
    }
    case ExecutionState::Kind::executedSuccessfully:
        if (!m_viewModel->order)
            break;
        m_expiryReaction = reactive::reaction(
            [this] { return m_viewModel->isOrderExpired.get(); },
            [self](bool expired) {
                if (!expired || !self)
                    return;
                SendViewModel& s = self->m_viewModel->sendViewModel();
                reactive::runInAction([&] { s.state.set(ExecutionState::failure(tr("Order expired"))); });
                // Removing the watch from inside itself: after the current run.
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->m_expiryReaction = {};
                });
            },
            {.name = "QovaPayBuyCardPage.isOrderExpired"});
        QTimer::singleShot(0, this, [self] {
            if (self && self->mounted())
                self->showConfirmSheet();
        });
        break;
    case ExecutionState::Kind::transactionCommitted:
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            self->showSentSheet();
        });
        break;
    default:
        break;
    }
}

void QovaPayBuyCardPage::showFailure(const QString& text) {
    kit::showPopUp(
        [text](QWidget* window) -> QDialog* {
            const QString key = QString::fromLatin1(kFailureButtonName);
            // The failure's own text stays as it came.
            auto* alert = new kit::AlertWithOneAction(
                window, [text] { return kit::AlertTexts{S::current().error(), text, {}, S::current().ok()}; }, {},
                true, key);
            alert->setObjectName(QString::fromLatin1(kFailureAlertName));
            kit::closeOnPress(alert, key);
            return alert;
        },
        this);
}

namespace {

// The outputs as the sheets show them: the card in place of the payment address.
QList<std::shared_ptr<Output>> giftCardOutputs(SendViewModel& send, const QovaPayOrder& order) {
    ParsedAddress parsed;
    const CryptoCurrency::Ptr currency = send.selectedCryptoCurrency.get();
    parsed.source = AddressSource::notParsed;
    parsed.name = kit::kGiftCardRecipientName;
    const OrderCard* first = order.cards.empty() ? nullptr : &order.cards.front();
    parsed.profileImageUrl = first ? first->cardImageUrl.value_or(QString()) : QString();
    parsed.profileName = first && first->name ? *first->name : kit::kGiftCardRecipientName;
    QList<std::shared_ptr<Output>> copies;
    for (const std::shared_ptr<Output>& output : send.outputs.values()) {
        ParsedAddress own = parsed;
        own.addresses[currency] = output->address.get();
        copies.append(output->copyWithParsedAddress(order.subtotal, own));
    }
    return copies;
}

kit::ConfirmSendingOutput sheetOutput(const Output& output) {
    kit::ConfirmSendingOutput out;
    const ParsedAddress parsed = output.parsedAddress.get();
    out.address = output.address.get();
    out.extractedAddress = output.extractedAddress.get();
    out.isParsedAddress = output.isParsedAddress.get();
    out.recipientName = parsed.name;
    out.cryptoAmount = output.cryptoAmount.get();
    out.fiatAmount = output.fiatAmount.get();
    out.imagePath = parsed.profileImageUrl;
    return out;
}

} // namespace

void QovaPayBuyCardPage::showConfirmSheet() {
    SendViewModel& send = m_viewModel->sendViewModel();
    const std::shared_ptr<PendingTransaction> pending = reactive::untracked([&] { return send.pendingTransaction.get(); });
    if (!pending || !m_viewModel->order)
        return;
    const QPointer<QovaPayBuyCardPage> self(this);
    const std::shared_ptr<QovaPayBuyCardViewModel> viewModel = m_viewModel;
    kit::ConfirmSendingOptions o;
    reactive::untracked([&] {
        o.titleText = S::current().confirm_transaction();
        o.key = QString::fromLatin1(kConfirmSheetName);
        const std::shared_ptr<const AmountParsingProxy> proxy = send.amountParsingProxy.get();
        o.currencyTitle = send.selectedCryptoCurrency.get()->title();
        o.currencySymbol = send.selectedCryptoCurrencySymbol.get();
        o.amount = S::current().send_amount();
        o.amountValue = proxy ? proxy->asDisplayStringWithSymbol(pending->amount()) : pending->amountFormatted();
        o.fiatAmountValue = send.pendingTransactionFiatAmountFormatted.get();
        o.fee = S::current().send_fee();
        o.feeValue = proxy ? proxy->asDisplayStringWithSymbol(pending->fee()) : pending->feeFormatted();
        o.feeFiatAmount = send.pendingTransactionFeeFiatAmountFormatted.get();
        for (const std::shared_ptr<Output>& copy : giftCardOutputs(send, *m_viewModel->order))
            o.outputs.append(sheetOutput(*copy));
        o.walletType = send.sendWallet.get()->type();
        o.paymentId = S::current().payment_id();
        o.paymentIdValue = m_viewModel->order->orderId;
        o.hasExpirationTime = m_viewModel->expirationTime.has_value();
        o.remainingTimeText = [viewModel] {
            return reactive::untracked([&] { return viewModel->formattedRemainingTime.get(); });
        };
        o.quantity = QStringLiteral("QTY: ") + QString::number(m_viewModel->quantity.get());
        o.explanation = send.pendingTransactionAdditionalCostNotice().value_or(QString());
        o.isSlideActionEnabled = send.isReadyForSend.get();
        o.slideActionButtonText = S::current().swipe_to_send();
        o.accessibleNavigationModeSlideActionButtonText = S::current().send();
        o.isOpenCryptoPay = send.ocpRequest.get().has_value();
    });
    auto accepted = std::make_shared<bool>(false);
    o.onSlideActionComplete = [self, accepted] {
        if (!self || !self->m_confirmSheet)
            return;
        *accepted = true;
        if (auto* overlay = qobject_cast<QDialog*>(self->m_confirmSheet->parentWidget()))
            overlay->accept();
        ExceptionHandler::runGuarded(commit(self));
    };
    auto* sheet = new kit::ConfirmSendingBottomSheet(std::move(o));
    kit::ModalOverlay* overlay = kit::showBottomSheet(sheet, this, false);
    if (!overlay)
        return;
    m_confirmSheet = sheet;
    // The countdown on the sheet follows the view model's.
    const QPointer<QWidget> sheetGuard(sheet);
    m_countdownAutorun = reactive::autorun([this, sheetGuard] {
        const QString remaining = m_viewModel->formattedRemainingTime.get();
        if (!sheetGuard)
            return;
        for (QLabel* label : sheetGuard->findChildren<QLabel*>(QStringLiteral("tile_subvalue")))
            if (label->parentWidget() && label->parentWidget()->objectName() == QStringLiteral("payment_id_tile"))
                label->setText(S::current().offer_expires_in() + QLatin1Char(' ') + remaining);
    });
    connect(overlay, &QDialog::finished, this, [self, accepted](int) {
        if (!self)
            return;
        self->m_confirmSheet = nullptr;
        self->handleDispose();
        if (!*accepted)
            ExceptionHandler::runGuarded(dismiss(self));
    });
}

QCoro::Task<> QovaPayBuyCardPage::commit(QPointer<QovaPayBuyCardPage> page) {
    if (!page)
        co_return;
    const std::shared_ptr<QovaPayBuyCardViewModel> viewModel = page->m_viewModel;
    co_await viewModel->sendViewModel().commitTransaction();
}

QCoro::Task<> QovaPayBuyCardPage::dismiss(QPointer<QovaPayBuyCardPage> page) {
    if (!page)
        co_return;
    const std::shared_ptr<QovaPayBuyCardViewModel> viewModel = page->m_viewModel;
    co_await viewModel->sendViewModel().dismissTransaction();
}

void QovaPayBuyCardPage::showSentSheet() {
    SendViewModel& send = m_viewModel->sendViewModel();
    const bool shown = mounted();
    std::optional<kit::TransactionSentContent> content;
    reactive::untracked([&] {
        const std::shared_ptr<PendingTransaction> pending = send.pendingTransaction.get();
        if (send.outputs.values().empty() || !pending)
            return;
        const QList<std::shared_ptr<Output>> copies =
            m_viewModel->order ? giftCardOutputs(send, *m_viewModel->order) : QList<std::shared_ptr<Output>>{};
        const std::shared_ptr<const AmountParsingProxy> proxy = send.amountParsingProxy.get();
        kit::TransactionSentContent c;
        c.titleText = S::current().transaction_sent();
        c.amountLabel = S::current().send_amount();
        c.amountText = proxy ? proxy->asDisplayStringWithSymbol(pending->amount()) : pending->amountFormatted();
        c.fiatAmountText = send.pendingTransactionFiatAmountFormatted.get();
        c.feeLabel = S::current().send_fee();
        c.feeText = proxy ? proxy->asDisplayStringWithSymbol(pending->fee()) : pending->feeFormatted();
        c.feeFiatText = send.pendingTransactionFeeFiatAmountFormatted.get();
        if (!copies.isEmpty()) {
            const ParsedAddress parsed = copies.front()->parsedAddress.get();
            c.cardName = parsed.profileName;
            c.cardFiatAmount = copies.front()->fiatAmount.get();
            c.cardImagePath = parsed.profileImageUrl;
        c.imageLoader = m_loader;
        }
        c.quantityText = QStringLiteral("QTY: ") + QString::number(m_viewModel->quantity.get());
        c.orderIdLabel = tr("Order ID");
        c.orderId = m_viewModel->order ? m_viewModel->order->orderId : QString();
        content = std::move(c);
    });
    // The send is over: its outputs start afresh.
    send.clearOutputs();
    QWidget* context = shown ? static_cast<QWidget*>(this) : m_overlayCtx.data();
    if (content && context) {
        auto sheetPtr = std::make_shared<QPointer<kit::BaseBottomSheet>>();
        content->onClose = [sheetPtr] {
            if (*sheetPtr)
                kit::closeBottomSheet(*sheetPtr);
        };
        auto* tiles = new kit::QovaPayTransactionSentBottomSheet(std::move(*content));
        auto* sheet = new ContentSheet(tiles);
        sheet->setObjectName(QString::fromLatin1(kSentSheetName));
        *sheetPtr = sheet;
        // Shown over the page's window, so that it stays when the page below it closes.
        if (kit::ModalOverlay* overlay = kit::showBottomSheet(sheet, context->window(), true))
            overlay->setScrim(Qt::transparent);
    }
    if (shown)
        popPageOf(this);
}

} // namespace qv
