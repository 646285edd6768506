#include "ui/new/bridge/bridge_flow_pages.h"

#include "core/amount_text.h"
#include "core/enum_text.h"
#include "forms/address_validator.h"
#include "forms/amount_validator.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/bridge/bridge_history_page.h"
#include "ui/new/bridge/bridge_parts.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/send/send_confirm_bottom.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::newui {

namespace {

const QString kNetworkRoute = QStringLiteral("/bridge_destination_network_page");
const QString kReceivingRoute = QStringLiteral("/bridge_receiving_wallet_page");
const QString kHistoryRoute = QStringLiteral("/bridge_history_page");
// The pages' side margins.
constexpr int kSideMargin = 18;

QString capitalizedName(const QString& name) {
    return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
}

QWidget* icon(const QString& path, int size, std::optional<QColor> tint = std::nullopt) {
    kit::QovaImageOptions options;
    options.width = size;
    options.height = size;
    options.color = tint;
    auto* image = new kit::QovaImageWidget(path, options);
    image->setFixedSize(size, size);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    return image;
}

// A page of the flow: the bar with its title and back arrow over a body that fills the rest.
void frame(QWidget* page, const QString& title, QWidget* body, std::function<void()> onBack,
           QWidget* trailing = nullptr) {
    ModalTopBarOptions bar;
    bar.leadingWidget = bridgeBackButton(std::move(onBack), page->objectName() + QStringLiteral("_back"));
    bar.trailingWidget = trailing;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ModalTopBar(title, bar));
    outer->addWidget(body, 1);
    page->setAutoFillBackground(true);
    QPalette surface = page->palette();
    surface.setColor(QPalette::Window, themeColor(kit::ColorRole::surface));
    page->setPalette(surface);
}

QLabel* centred(const QString& text, qreal size, int weight, const QColor& color, const QString& name) {
    QLabel* label = kitLabel(text, size, weight, color, name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QPushButton* pill(const QString& text, const QString& name, kit::ColorRole background,
                  kit::ColorRole foreground, int height) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(height);
    button->setFont(kitFont(14, 600));
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: 0 16px; }"
            "QPushButton:focus { border: 2px solid %4; }")
            .arg(themeColor(background).name(), themeColor(foreground).name(), QString::number(height / 2),
                 themeColor(kit::ColorRole::onSurface).name()));
    return button;
}

// "~12.50 USD"; a value nobody knows reads as unknown ("— USD", as the send page has it), never as
// roughly something, and a bound ("< 0.01") says itself that it is no exact value.
QString approximateFiatText(const QString& value, const QString& code) {
    if (value.isEmpty())
        return QString();
    const bool plain = !isUnknownValueText(value) && !value.startsWith(QLatin1Char('<')) &&
                       !value.startsWith(QLatin1Char('>'));
    return (plain ? QStringLiteral("~") + value : value) + QLatin1Char(' ') + code;
}

ModalSheet* openSheetOver(QWidget* context, const std::function<QWidget*()>& make) {
    return showModalSheet(context, [&](ModalSheet&) { return make(); });
}

} // namespace

QString walletTypeName(WalletType type) {
    const QString text = enumToString(type);
    return text.mid(text.lastIndexOf(QLatin1Char('.')) + 1);
}

QString sourceNetworkName(const BridgeViewModelInterface& viewModel) {
    const std::shared_ptr<WalletBase> wallet = viewModel.wallet();
    return wallet ? capitalizedName(walletTypeName(wallet->type())) : QString();
}

// ---- the amount page ----

BridgeAmountPage::BridgeAmountPage(CryptoCurrency::Ptr token,
                                   std::shared_ptr<BridgeViewModelInterface> viewModel,
                                   std::shared_ptr<BridgeHistoryViewModelInterface> history,
                                   BridgeFlowServices services, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_history(std::move(history)),
      m_services(std::move(services)) {
    setObjectName(QStringLiteral("bridge_amount_page"));
    m_viewModel->applyInitialBridgeToken(token);
    QPointer<BridgeAmountPage> self(this);
    m_viewModel->onBridgeSuccess = [self] {
        if (self)
            self->showBridgeSuccessBottomSheet();
    };
    const QColor text = themeColor(kit::ColorRole::onSurface);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 0, 18, 24);
    column->setSpacing(0);
    column->addStretch(2);
    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    amountRow->addStretch();
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("bridge_amount_field"));
    m_field->setAccessibleName(S::current().enter_amount());
    m_field->setFont(kitFont(45, 600));
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setFrame(false);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }").arg(text.name()));
    // No typing filter: one that drops what it refuses turns "1e308" into 1308. The text stays as typed,
    // with the amount message under it while it is no amount, and the view model is given amounts only.
    m_field->setMinimumWidth(120);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& typed) {
        const std::optional<QString> error = fieldError(typed);
        m_fieldError->setText(error.value_or(QString()));
        m_fieldError->setVisible(error.has_value());
        m_viewModel->setAmount(error ? QString() : typed);
        refreshHint();
    });
    amountRow->addWidget(m_field, 1);
    QLabel* tokenTitle = kitLabel(QString(), 45, 600, dim, QStringLiteral("bridge_amount_token"));
    amountRow->addWidget(tokenTitle, 1);
    amountRow->addStretch();
    column->addLayout(amountRow);
    m_fieldError = centred(QString(), 13, 500, themeColor(kit::ColorRole::error),
                           QStringLiteral("bridge_amount_field_error"));
    m_fieldError->hide();
    column->addWidget(m_fieldError);
    column->addSpacing(12);
    QLabel* fiat = centred(QString(), 22, 600, dim, QStringLiteral("bridge_amount_fiat"));
    column->addWidget(fiat);
    column->addSpacing(10);
    QLabel* amountError =
        centred(QString(), 14, 500, themeColor(kit::ColorRole::error), QStringLiteral("bridge_amount_error"));
    column->addWidget(amountError);
    column->addStretch(3);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(
        kitLabel(S::current().available(), 16, 400, dim, QStringLiteral("bridge_amount_available_caption")));
    bottom->addSpacing(8);
    QLabel* balance = kitLabel(QString(), 16, 500, text, QStringLiteral("bridge_amount_available"));
    bottom->addWidget(balance);
    bottom->addStretch();
    QPushButton* max = pill(S::current().max(), QStringLiteral("bridge_amount_max"), kit::ColorRole::primary,
                            kit::ColorRole::onPrimary, 34);
    connect(max, &QPushButton::clicked, this, [this] {
        m_viewModel->setMaxAmount();
        const QString amount = m_viewModel->amount.get();
        m_field->setText(amount);
        m_field->setCursorPosition(int(amount.size()));
    });
    bottom->addWidget(max);
    QPushButton* next = pill(S::current().continue_text() + QStringLiteral("  \u2192"),
                             QStringLiteral("bridge_amount_continue"), kit::ColorRole::surfaceContainerHigh,
                             kit::ColorRole::onSurface, 34);
    connect(next, &QPushButton::clicked, this, [this] {
        // A text that is no amount says so again and keeps the focus; otherwise inert until the amount
        // is positive and within the balance, whose message shows already.
        if (const std::optional<QString> error = fieldError(m_field->text())) {
            m_fieldError->setText(*error);
            m_fieldError->setVisible(true);
            m_field->setFocus();
            return;
        }
        if (!m_viewModel->canProceedToDestinationNetwork())
            return;
        pushFrom(this, kNetworkRoute, m_viewModel);
    });
    bottom->addWidget(next);
    column->addLayout(bottom);

    ModernButtonOptions historyOptions;
    historyOptions.icon = bridgeHistoryIcon();
    historyOptions.iconColor = text;
    historyOptions.backgroundColor = themeColor(kit::ColorRole::surfaceContainer);
    historyOptions.semanticLabel = S::current().history();
    historyOptions.onPressed = [this] { pushFrom(this, kHistoryRoute, m_history); };
    auto* historyButton = new ModernButton(40, historyOptions);
    historyButton->setObjectName(QStringLiteral("bridge_amount_history"));
    historyButton->setToolTip(S::current().history());
    frame(
        this, S::current().enter_amount(), body,
        [this] {
            if (m_services.closeFlow)
                m_services.closeFlow();
        },
        historyButton);

    m_disposers.push_back(reactive::autorun([this, tokenTitle, fiat, amountError, balance, next] {
        const CryptoCurrency::Ptr token = m_viewModel->selectedToken.get();
        tokenTitle->setText(token ? token->title() : QString());
        fiat->setText(
            approximateFiatText(m_viewModel->fiatAmountFormatted(), m_viewModel->fiatCurrencyTitle()));
        const std::optional<QString> error = m_viewModel->amountError();
        amountError->setText(error.value_or(QString()));
        amountError->setVisible(error.has_value());
        balance->setText(m_viewModel->tokenBalanceFormatted() + QLatin1Char(' ') +
                         (token ? token->title() : QString()));
        const bool ready = m_viewModel->canProceedToDestinationNetwork();
        next->setEnabled(true);
        next->setProperty("inert", !ready);
        next->setCursor(ready ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }));
    refreshHint();
    QTimer::singleShot(0, this, [this] {
        m_viewModel->ensureFiatPriceForSelectedToken();
        m_field->setFocus();
    });
}

std::optional<QString> BridgeAmountPage::fieldError(const QString& typed) const {
    if (typed.isEmpty())
        return std::nullopt;
    static const SymbolsAmountValidator symbols;
    if (std::optional<QString> error = symbols(typed))
        return error;
    const auto validator = m_viewModel->decimalAmountValidator();
    if (validator && !validator->isValid(typed))
        return validator->errorMessage();
    return std::nullopt;
}

BridgeAmountPage::~BridgeAmountPage() {
    m_disposers.clear();
    m_viewModel->onBridgeSuccess = {};
    m_viewModel->setAmount(QString());
    m_viewModel->cancelAllPolling();
}

bool BridgeAmountPage::showsHint() const {
    return !m_field->placeholderText().isEmpty() && m_field->text().isEmpty();
}

void BridgeAmountPage::refreshHint() {
    // The hint only while the field is neither focused nor filled.
    m_field->setPlaceholderText(m_field->hasFocus() || !m_field->text().isEmpty() ? QString()
                                                                                  : QStringLiteral("0.00"));
}

void BridgeAmountPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        const S& s = S::current();
        if (auto* bar = findChild<ModalTopBar*>())
            bar->setTitle(s.enter_amount());
        m_field->setAccessibleName(s.enter_amount());
        if (auto* caption = findChild<QLabel*>(QStringLiteral("bridge_amount_available_caption")))
            caption->setText(s.available());
        if (auto* max = findChild<QPushButton*>(QStringLiteral("bridge_amount_max")))
            max->setText(s.max());
        if (auto* next = findChild<QPushButton*>(QStringLiteral("bridge_amount_continue")))
            next->setText(s.continue_text() + QStringLiteral("  \u2192"));
        if (auto* history = findChild<QWidget*>(QStringLiteral("bridge_amount_history"))) {
            history->setAccessibleName(s.history());
            history->setToolTip(s.history());
        }
    }
    QWidget::changeEvent(event);
}

bool BridgeAmountPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refreshHint();
    return QWidget::eventFilter(watched, event);
}

void BridgeAmountPage::showBridgeSuccessBottomSheet() {
    QPointer<BridgeAmountPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        kit::BottomSheetOptions frame;
        frame.titleText = tr("Bridge initiated!");
        frame.footerType = kit::FooterType::doubleActionButton;
        frame.doubleActionLeftButtonText = S::current().close();
        frame.doubleActionRightButtonText = tr("View history");
        frame.leftActionButtonKey = QStringLiteral("bridge_success_close");
        frame.rightActionButtonKey = QStringLiteral("bridge_success_history");
        kit::InfoBottomSheet::Options options;
        options.content = tr("The bridging will take between 30 seconds and 3 minutes to complete.");
        auto* sheet = new kit::InfoBottomSheet(
            QStringLiteral("assets/images/corvane_transaction_success.png"), frame, options);
        sheet->setObjectName(QStringLiteral("bridge_success_sheet"));
        QPointer<kit::InfoBottomSheet> held(sheet);
        frame.onLeftActionButtonPressed = {};
        // The buttons act on the page and the flow; the sheet closes first.
        const auto closeSheet = [held] {
            if (held)
                kit::closeBottomSheet(held);
        };
        for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
            if (button->objectName() == QStringLiteral("bridge_success_close")) {
                connect(button, &QAbstractButton::clicked, self, [self, closeSheet] {
                    closeSheet();
                    if (!self)
                        return;
                    self->m_viewModel->clearOnBridgeSuccess();
                    if (self->m_services.closeFlow)
                        self->m_services.closeFlow();
                    if (self->m_services.preferences)
                        kit::requestReview(
                            *self->m_services.preferences,
                            self->m_services.askForReview ? self->m_services.askForReview : [] {});
                });
            } else if (button->objectName() == QStringLiteral("bridge_success_history")) {
                connect(button, &QAbstractButton::clicked, self, [self, closeSheet] {
                    closeSheet();
                    if (!self)
                        return;
                    self->m_viewModel->clearOnBridgeSuccess();
                    // Only the amount page stays below the history.
                    changeNavigatorLater(self, [self](Navigator& navigator) {
                        navigator.popUntil([](const PageRoute&) { return false; });
                        if (self)
                            navigator.pushNamed(kHistoryRoute, self->m_history);
                    });
                });
            }
        }
        kit::showBottomSheet(sheet, self);
    });
}

// ---- the destination network ----

BridgeNetworkPage::BridgeNetworkPage(std::shared_ptr<BridgeViewModelInterface> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("bridge_network_page"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 48, 18, 24);
    column->setSpacing(0);
    column->addWidget(centred(tr("Select what Network to transfer your assets to"), 16, 400,
                              themeColor(kit::ColorRole::onSurfaceVariant),
                              QStringLiteral("bridge_network_subtitle")));
    column->addSpacing(24);
    QList<kit::ListItem> rows;
    for (const ChainInfo& chain : m_viewModel->availableDestinationChains()) {
        kit::ListItemRegularRow row;
        row.key = QString::number(chain.chainId);
        row.label = chain.name;
        row.leadingIconPath = bridgeChainIconPath(chain.name);
        row.leadingIconSize = 28;
        const int id = chain.chainId;
        row.onTap = [this, id] {
            m_viewModel->setDestinationChain(id);
            pushFrom(this, kReceivingRoute, m_viewModel);
        };
        rows.append(row);
    }
    // The lists keep their own height: the page's room is left below them, not spread between them.
    const auto fitted = [](QWidget* list) {
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        return list;
    };
    if (!rows.isEmpty()) {
        column->addWidget(fitted(new kit::NewListSections({{QString(), rows}})));
        column->addSpacing(24);
    }
    kit::ListItemRegularRow from;
    from.key = QStringLiteral("bridge_sending_from");
    from.label = tr("Sending from");
    from.showArrow = false;
    const QString source = sourceNetworkName(*m_viewModel);
    from.trailingView = [source](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(icon(bridgeChainBadgePath(source), 16));
        line->addWidget(kitLabel(source, 14, 500, themeColor(kit::ColorRole::onSurface),
                                 QStringLiteral("bridge_sending_from_value")));
        return box;
    };
    column->addWidget(fitted(new kit::NewListSections({{QString(), {from}}})));
    column->addStretch();
    frame(this, tr("Destination Network"), body, [this] { popPageOf(this); });
}

// ---- the receiving wallet ----

BridgeReceivingWalletPage::BridgeReceivingWalletPage(std::shared_ptr<BridgeViewModelInterface> viewModel,
                                                     QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("bridge_receiving_wallet_page"));
    m_viewModel->loadReceivingWalletOptions();
    // The list scrolls across the page's whole width and keeps the side margins inside, so that its
    // scroll bar stands in the right margin beside the rows, not over them.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 48, 0, 0);
    column->setSpacing(0);
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    heading->setSpacing(0);
    const std::optional<ChainInfo> chain = m_viewModel->destinationChainInfo();
    if (chain)
        heading->addWidget(icon(bridgeChainIconPath(chain->name), 72), 0, Qt::AlignHCenter);
    heading->addSpacing(20);
    const QString chainName = chain ? chain->name : QString();
    // "an Arbitrum wallet", "a Polygon wallet".
    const bool vowel = !chainName.isEmpty() && QStringLiteral("AEIOU").contains(chainName.at(0).toUpper());
    heading->addWidget(centred((vowel ? tr("Select an ") : tr("Select a ")) + chainName +
                                   tr(" wallet or address to send the bridged USDT0 to."),
                               16, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                               QStringLiteral("bridge_receiving_subtitle")));
    column->addLayout(heading);
    column->addSpacing(24);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    new QVBoxLayout(m_list);
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    frame(this, tr("Receiving Wallet"), body, [this] { popPageOf(this); });
    m_autorun = reactive::autorun([this] { rebuild(); });
}

void BridgeReceivingWalletPage::rebuild() {
    const bool loading = m_viewModel->isBridgeReceivingWalletListLoading.get();
    const std::vector<BridgeReceivingWalletOption> options = m_viewModel->bridgeReceivingWalletOptions.get();
    auto* column = static_cast<QVBoxLayout*>(m_list->layout());
    clearBridgeLayout(column);
    column->setContentsMargins(kSideMargin, 0, kSideMargin, 32);
    column->setSpacing(12);
    const QColor text = themeColor(kit::ColorRole::onSurface);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);
    const QColor primary = themeColor(kit::ColorRole::primary);
    if (loading) {
        column->addWidget(centred(S::current().loading() + QStringLiteral("..."), 14, 400, dim,
                                  QStringLiteral("bridge_receiving_loading")));
        column->addStretch();
        return;
    }
    const auto rowStyle = [](QPushButton* row) {
        row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; "
                                          "text-align: left; }"
                                          "QPushButton:focus { border: 2px solid %2; }")
                               .arg(themeColor(kit::ColorRole::surfaceContainer).name(),
                                    themeColor(kit::ColorRole::primary).name()));
        row->setCursor(Qt::PointingHandCursor);
    };
    for (const BridgeReceivingWalletOption& option : options) {
        auto* row = new QPushButton;
        row->setObjectName(QStringLiteral("bridge_receiving_wallet_") + option.walletInfo->name);
        row->setAccessibleName(option.walletInfo->name);
        rowStyle(row);
        row->setFixedHeight(option.groupName ? kGroupRowHeight : kPlainRowHeight);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 0, 16, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name =
            kitLabel(option.walletInfo->name, 16, 500, text, QStringLiteral("bridge_receiving_wallet_name"));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        if (option.groupName) {
            auto* group = new QHBoxLayout;
            group->setSpacing(6);
            QLabel* groupName = kitLabel(QStringLiteral("\u25A3 ") + *option.groupName, 12, 400, dim,
                                         QStringLiteral("bridge_receiving_group"));
            groupName->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->addWidget(groupName);
            if (option.isCurrent) {
                group->addSpacing(8);
                QLabel* current =
                    kitLabel(tr("Current"), 12, 500, primary, QStringLiteral("bridge_receiving_current"));
                current->setAttribute(Qt::WA_TransparentForMouseEvents);
                group->addWidget(current);
            }
            group->addStretch();
            texts->addLayout(group);
        }
        line->addLayout(texts, 1);
        QLabel* arrow =
            kitLabel(QStringLiteral("\u203A"), 20, 500, dim, QStringLiteral("bridge_receiving_arrow"));
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(arrow);
        const std::shared_ptr<WalletInfo> info = option.walletInfo;
        connect(row, &QPushButton::clicked, this, [this, info] {
            m_viewModel->setRecipientAddress(info->address, info->name);
            auto viewModel = m_viewModel;
            openSheetOver(this, [viewModel] { return new BridgeConfirmSheet(viewModel); });
        });
        column->addWidget(row);
    }
    auto* input = new QPushButton;
    input->setObjectName(QStringLiteral("bridge_receiving_input_address"));
    input->setAccessibleName(tr("Input an Address"));
    rowStyle(input);
    input->setFixedHeight(kPlainRowHeight);
    auto* line = new QHBoxLayout(input);
    line->setContentsMargins(16, 0, 16, 0);
    QLabel* label = kitLabel(QStringLiteral("\u270E  ") + tr("Input an Address"), 16, 500, primary,
                             QStringLiteral("bridge_receiving_input_label"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(label);
    line->addStretch();
    connect(input, &QPushButton::clicked, this, [this] {
        auto viewModel = m_viewModel;
        openSheetOver(this, [viewModel] { return new BridgeReceiveAddressInputPage(viewModel); });
    });
    column->addWidget(input);
    column->addStretch();
}

void BridgeReceivingWalletPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    QWidget::changeEvent(event);
}

// ---- the typed address ----

BridgeReceiveAddressInputPage::BridgeReceiveAddressInputPage(
    std::shared_ptr<BridgeViewModelInterface> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("bridge_receive_address_input_page"));
    // A sent transfer ends the address entry too: left open, its Continue would start another one to the
    // same recipient.
    QPointer<BridgeReceiveAddressInputPage> guard(this);
    m_successDisposer = reactive::reaction([this] { return m_viewModel->bridgeSuccess.get(); },
                                           [guard](bool success) {
                                               if (!success || !guard)
                                                   return;
                                               if (ModalSheet* sheet = ModalSheet::of(guard))
                                                   sheet->close();
                                           });
    const QColor text = themeColor(kit::ColorRole::onSurface);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 48, 18, 12);
    column->setSpacing(0);
    column->addWidget(centred(tr("Make sure it is compatible with:"), 14, 400, dim,
                              QStringLiteral("bridge_address_compatible")));
    column->addSpacing(12);
    const std::optional<ChainInfo> chain = m_viewModel->destinationChainInfo();
    auto* chainRow = new QHBoxLayout;
    chainRow->setSpacing(4);
    chainRow->addStretch();
    if (chain) {
        chainRow->addWidget(icon(bridgeChainBadgePath(chain->name), 24));
        chainRow->addWidget(kitLabel(chain->name, 16, 500, text, QStringLiteral("bridge_address_chain")));
    }
    chainRow->addStretch();
    column->addLayout(chainRow);
    column->addSpacing(24);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("bridge_address_field"));
    m_field->setAccessibleName(tr("Enter Address"));
    m_field->setPlaceholderText(tr("Enter Address"));
    m_field->setFixedHeight(56);
    m_field->setFont(kitFont(16, 500));
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 16px; "
                       "padding: 0 16px; }")
            .arg(themeColor(kit::ColorRole::surfaceContainer).name(), text.name()));
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_error->hide(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { proceed(); });
    column->addWidget(m_field);
    column->addSpacing(8);
    m_error = centred(QString(), 13, 500, themeColor(kit::ColorRole::error),
                      QStringLiteral("bridge_address_error"));
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch();
    column->addSpacing(16);
    auto* next = new NewPrimaryButton(S::current().continue_text(), themeColor(kit::ColorRole::primary),
                                      themeColor(kit::ColorRole::onPrimary), [this] { proceed(); });
    next->setObjectName(QStringLiteral("bridge_address_continue"));
    column->addWidget(next);
    frame(this, tr("Input Receive Address"), body, [this] {
        if (ModalSheet* sheet = ModalSheet::of(this))
            sheet->close();
    });
}

void BridgeReceiveAddressInputPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        if (auto* next = findChild<QAbstractButton*>(QStringLiteral("bridge_address_continue")))
            next->setText(S::current().continue_text());
    QWidget::changeEvent(event);
}

void BridgeReceiveAddressInputPage::proceed() {
    const QString address = m_field->text().trimmed();
    const std::optional<ChainInfo> chain = m_viewModel->destinationChainInfo();
    // A mistyped address must never reach the quote and the sending: the destination chain's own
    // validator decides, and an unknown chain accepts nothing.
    std::optional<QString> problem;
    if (!chain || !chain->nativeCurrency)
        problem = tr("Choose a destination network first");
    else {
        const AddressValidator validator(chain->nativeCurrency);
        if (address.isEmpty() || !validator.isValid(address))
            problem = validator.errorMessage();
    }
    if (problem) {
        m_error->setText(*problem);
        m_error->show();
        return;
    }
    m_viewModel->setRecipientAddress(address, std::nullopt);
    QPointer<BridgeReceiveAddressInputPage> self(this);
    auto viewModel = m_viewModel;
    QTimer::singleShot(0, this, [self, viewModel] {
        if (self)
            openSheetOver(self, [viewModel] { return new BridgeConfirmSheet(viewModel); });
    });
}

// ---- the confirmation sheet ----

QWidget* networkPathPill(const QString& sourceName, const QString& destinationName) {
    auto* pillBox = new QWidget;
    pillBox->setObjectName(QStringLiteral("network_path_pill"));
    pillBox->setAttribute(Qt::WA_StyledBackground);
    pillBox->setStyleSheet(QStringLiteral("#network_path_pill { background: %1; border-radius: 20px; }")
                               .arg(themeColor(kit::ColorRole::surfaceContainer).name()));
    auto* row = new QHBoxLayout(pillBox);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    const QColor text = themeColor(kit::ColorRole::onSurface);
    row->addWidget(icon(bridgeChainBadgePath(sourceName), 24));
    row->addWidget(
        kitLabel(capitalizedName(sourceName), 16, 500, text, QStringLiteral("network_path_source")));
    row->addWidget(kitLabel(QStringLiteral("\u2192"), 16, 600, themeColor(kit::ColorRole::primary),
                            QStringLiteral("network_path_arrow")));
    row->addWidget(icon(bridgeChainBadgePath(destinationName), 24));
    row->addWidget(kitLabel(destinationName, 16, 500, text, QStringLiteral("network_path_destination")));
    return pillBox;
}

// The row's down chevron, turning half a turn while the row is open.
class ExpandableBridgeDetailRow::Chevron : public QWidget {
public:
    explicit Chevron(const QColor& color) : m_color(color), m_turn(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("bridge_detail_chevron"));
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_turn->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_angle = value.toReal();
            update();
        });
    }
    qreal angle() const { return m_angle; }
    void turnTo(qreal angle, int ms) {
        m_turn->stop();
        if (ms <= 0) {
            m_angle = angle;
            update();
            return;
        }
        m_turn->setDuration(ms);
        m_turn->setStartValue(m_angle);
        m_turn->setEndValue(angle);
        m_turn->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_angle);
        QPen pen(m_color, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF points[] = {{-5, -2.5}, {0, 2.5}, {5, -2.5}};
        painter.drawPolyline(points, 3);
    }

private:
    QColor m_color;
    QVariantAnimation* m_turn;
    qreal m_angle = 0;
};

ExpandableBridgeDetailRow::ExpandableBridgeDetailRow(const QString& label, const QString& value,
                                                     const QString& detail, bool expandable, QWidget* parent)
    : QWidget(parent), m_expandable(expandable) {
    setObjectName(QStringLiteral("bridge_detail_row_") + label);
    if (expandable)
        setCursor(Qt::PointingHandCursor);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(kitLabel(label, 14, 400, themeColor(kit::ColorRole::onSurface),
                            QStringLiteral("bridge_detail_label")));
    QLabel* shown = kitLabel(value, 14, 400, dim, QStringLiteral("bridge_detail_value"));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setWordWrap(true);
    shown->setMaximumHeight(shown->fontMetrics().lineSpacing() * 2 + 2);
    row->addWidget(shown, 1);
    if (expandable) {
        m_chevron = new Chevron(dim);
        row->addWidget(m_chevron);
    }
    column->addLayout(row);
    m_detail = kitLabel(detail, 13, 400, dim, QStringLiteral("bridge_detail_detail"));
    m_detail->setAlignment(Qt::AlignRight);
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detail->setContentsMargins(0, 8, 0, 0);
    m_detail->hide();
    column->addWidget(m_detail);
}

void ExpandableBridgeDetailRow::toggle() {
    if (!m_expandable)
        return;
    m_expanded = !m_expanded;
    m_chevron->turnTo(m_expanded ? 180 : 0, animationMs(kExpandMs));
    // The detail's region grows from the top and shrinks back, easing out.
    const int full = m_detail->heightForWidth(m_detail->width() > 0 ? m_detail->width() : width());
    const int target = m_expanded ? std::max(full, m_detail->sizeHint().height()) : 0;
    const int ms = animationMs(kExpandMs);
    if (m_expanded)
        m_detail->show();
    if (ms <= 0) {
        m_detail->setMaximumHeight(QWIDGETSIZE_MAX);
        m_detail->setVisible(m_expanded);
        return;
    }
    auto* grow = new QPropertyAnimation(m_detail, "maximumHeight", m_detail);
    grow->setDuration(ms);
    grow->setEasingCurve(QEasingCurve::OutCubic);
    grow->setStartValue(m_expanded ? 0 : m_detail->height());
    grow->setEndValue(target);
    const bool expanded = m_expanded;
    connect(grow, &QPropertyAnimation::finished, m_detail, [this, expanded] {
        // A later toggle has its own animation to finish.
        if (m_expanded != expanded)
            return;
        m_detail->setMaximumHeight(QWIDGETSIZE_MAX);
        m_detail->setVisible(expanded);
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

qreal ExpandableBridgeDetailRow::chevronAngle() const {
    return m_chevron ? m_chevron->angle() : 0;
}

void ExpandableBridgeDetailRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        toggle();
}

ConfirmDetailsCard::ConfirmDetailsCard(std::shared_ptr<BridgeViewModelInterface> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("confirm_details_card"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#confirm_details_card { background: %1; border-radius: 16px; }")
                      .arg(themeColor(kit::ColorRole::surfaceContainer).name()));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    m_autorun = reactive::autorun([this] { rebuild(); });
}

void ConfirmDetailsCard::rebuild() {
    const std::shared_ptr<WalletBase> wallet = m_viewModel->wallet();
    const QString walletName = wallet && wallet->walletInfo() ? wallet->walletInfo()->name : QString();
    const QString recipient = m_viewModel->recipientAddress.get().trimmed();
    const std::optional<QString> destinationName = m_viewModel->destinationWalletName.get();
    const QString fee = m_viewModel->quoteNativeFeeFormattedForDisplay() + QLatin1Char(' ') +
                        m_viewModel->quoteNativeFiatFeeFormattedForDisplay();
    const QString source = m_viewModel->sourceAddress();
    clearBridgeLayout(layout());
    const auto divider = [this] {
        auto* line = new QWidget;
        line->setFixedHeight(1);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(
            QStringLiteral("background: %1;").arg(themeColor(kit::ColorRole::surfaceContainerHigh).name()));
        layout()->addWidget(line);
    };
    layout()->addWidget(new ExpandableBridgeDetailRow(S::current().from(), walletName, source, true));
    divider();
    layout()->addWidget(new ExpandableBridgeDetailRow(S::current().to(), destinationName.value_or(recipient),
                                                      recipient, destinationName.has_value()));
    divider();
    layout()->addWidget(new ExpandableBridgeDetailRow(S::current().fee(), fee, QString(), false));
}

BridgeConfirmSheet::BridgeConfirmSheet(std::shared_ptr<BridgeViewModelInterface> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("bridge_confirm_sheet"));
    QPointer<BridgeConfirmSheet> self(this);
    m_successDisposer = reactive::reaction([this] { return m_viewModel->bridgeSuccess.get(); },
                                           [self](bool success) {
                                               if (success && self)
                                                   self->close();
                                           });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(kitLabel(tr("Bridge"), 20, 500, themeColor(kit::ColorRole::onSurface),
                            QStringLiteral("bridge_confirm_title")));
    top->addStretch();
    ModernButtonOptions closeOptions;
    closeOptions.icon = KitIcon::close();
    closeOptions.semanticLabel = S::current().close();
    closeOptions.iconColor = themeColor(kit::ColorRole::onSurfaceVariant);
    closeOptions.onPressed = [this] { close(); };
    auto* closeButton = new ModernButton(40, closeOptions);
    closeButton->setObjectName(QStringLiteral("bridge_confirm_close"));
    top->addWidget(closeButton);
    column->addLayout(top);
    m_body = new QWidget;
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);
    m_bottom = new QWidget;
    new QVBoxLayout(m_bottom);
    m_bottom->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bottom);
    m_disposers.push_back(reactive::autorun([this] { rebuild(); }));
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_viewModel->loadQuote();
        self->m_viewModel->ensureFiatPriceForSelectedToken();
        self->m_viewModel->ensureFiatPriceForNativeCurrency();
    });
}

void BridgeConfirmSheet::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        if (auto* closeButton = findChild<QWidget*>(QStringLiteral("bridge_confirm_close")))
            closeButton->setAccessibleName(S::current().close());
        rebuild();
    }
    QWidget::changeEvent(event);
}

void BridgeConfirmSheet::close() {
    if (ModalSheet* sheet = ModalSheet::of(this))
        sheet->close();
}

void BridgeConfirmSheet::rebuild() {
    const bool quoteLoading = m_viewModel->isQuoteLoading.get();
    const bool hasQuote = m_viewModel->quote.get().has_value();
    const std::optional<QString> quoteError = m_viewModel->quoteError.get();
    const bool executing = m_viewModel->isExecuting.get();
    const std::optional<QString> executeError = m_viewModel->executeError.get();
    const CryptoCurrency::Ptr token = m_viewModel->selectedToken.get();
    const std::optional<ChainInfo> chain = m_viewModel->destinationChainInfo();
    const QString amount = m_viewModel->amountDisplayFormatted();
    const QString fiat = m_viewModel->fiatAmountFormatted();
    const QString fiatCode = m_viewModel->fiatCurrencyTitle();
    const std::shared_ptr<WalletBase> wallet = m_viewModel->wallet();
    auto* body = static_cast<QVBoxLayout*>(m_body->layout());
    auto* bottom = static_cast<QVBoxLayout*>(m_bottom->layout());
    clearBridgeLayout(body);
    clearBridgeLayout(bottom);
    const QColor text = themeColor(kit::ColorRole::onSurface);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);
    const QColor error = themeColor(kit::ColorRole::error);
    body->setSpacing(24);
    if (quoteLoading && !hasQuote) {
        body->addSpacing(48);
        auto* spinner = new kit::BusySpinner(20, kit::ColorRole::primary);
        spinner->setObjectName(QStringLiteral("bridge_confirm_quote_loading"));
        spinner->setAccessibleName(S::current().loading());
        body->addWidget(spinner, 0, Qt::AlignHCenter);
        body->addSpacing(48);
    } else if (quoteError) {
        body->addWidget(centred(*quoteError, 14, 500, error, QStringLiteral("bridge_confirm_quote_error")));
        auto* retry =
            new NewPrimaryButton(S::current().try_again(), themeColor(kit::ColorRole::primary),
                                 themeColor(kit::ColorRole::onPrimary), [this] { m_viewModel->loadQuote(); });
        retry->setObjectName(QStringLiteral("bridge_confirm_try_again"));
        body->addWidget(retry);
    } else {
        auto* amountRow = new QHBoxLayout;
        amountRow->setSpacing(8);
        amountRow->addStretch();
        amountRow->addWidget(kitLabel(amount, 36, 600, text, QStringLiteral("bridge_confirm_amount")));
        amountRow->addWidget(kitLabel(token ? token->title() : QString(), 36, 600, dim,
                                      QStringLiteral("bridge_confirm_token")));
        amountRow->addStretch();
        body->addLayout(amountRow);
        body->addWidget(
            centred(fiatCode + QLatin1Char(' ') + fiat, 20, 500, dim, QStringLiteral("bridge_confirm_fiat")));
        const QString sourceName = wallet ? walletTypeName(wallet->type()) : QString();
        body->addWidget(networkPathPill(sourceName, chain ? chain->name : QString()), 0, Qt::AlignHCenter);
        body->addWidget(new ConfirmDetailsCard(m_viewModel));
        if (executeError)
            body->addWidget(
                centred(*executeError, 14, 500, error, QStringLiteral("bridge_confirm_execute_error")));
    }
    if (executing) {
        bottom->addWidget(new LoadingBottomWidget(S::current().bridging() + QStringLiteral("...")));
    } else if (!quoteLoading && hasQuote) {
        auto* swiper = new ConfirmSwiper(S::current().swipe_to_bridge(), S::current().confirm(),
                                         [this] { m_viewModel->executeBridge(); });
        swiper->setObjectName(QStringLiteral("bridge_confirm_swiper"));
        bottom->addWidget(swiper);
    } else if (quoteError && !quoteLoading) {
        // A failed quote loads nothing: its message and "Try again" stand alone.
    } else {
        bottom->addWidget(new LoadingBottomWidget(S::current().loading() + QStringLiteral("...")));
    }
}

// ---- the flow ----

ModalNavigator* openBridgeFlow(QWidget* context, CryptoCurrency::Ptr token,
                               std::shared_ptr<BridgeViewModelInterface> viewModel,
                               std::shared_ptr<BridgeHistoryViewModelInterface> history,
                               BridgeFlowServices services) {
    ModalNavigator* made = nullptr;
    showModalSheet(context, [&](ModalSheet& sheet) -> QWidget* {
        QPointer<ModalSheet> held(&sheet);
        BridgeFlowServices flow = services;
        flow.closeFlow = [held] {
            if (held)
                held->close();
        };
        const RouteGenerator routes = [history](const RouteSettings& settings) {
            const auto vm = std::any_cast<std::shared_ptr<BridgeViewModelInterface>>(&settings.arguments);
            if (settings.name == kNetworkRoute && vm)
                return handleRouteWithPlatformAwareness(
                    [vm = *vm](QWidget* parent) { return new BridgeNetworkPage(vm, parent); });
            if (settings.name == kReceivingRoute && vm)
                return handleRouteWithPlatformAwareness(
                    [vm = *vm](QWidget* parent) { return new BridgeReceivingWalletPage(vm, parent); });
            if (settings.name == kHistoryRoute)
                return handleRouteWithPlatformAwareness([history](QWidget* parent) {
                    return new BridgeHistoryPage(history, registryChainNames(), {}, parent);
                });
            return handleRouteWithPlatformAwareness(
                [name = settings.name](QWidget* parent) { return makeNoRoutePage(name, parent); });
        };
        made = new ModalNavigator(
            [token, viewModel, history, flow](QWidget* parent) {
                return new BridgeAmountPage(token, viewModel, history, flow, parent);
            },
            routes, ModalHeightModes::fullScreen, flow.closeFlow);
        return made;
    });
    return made;
}

} // namespace qv::newui
