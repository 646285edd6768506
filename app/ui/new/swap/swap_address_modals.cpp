#include "ui/new/swap/swap_address_modals.h"

#include "l10n/texts.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/swap/swap_components.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::newui {

using kit::ColorRole;

ModalSheet*
showAnsweringSheet(QWidget* context,
                   const std::function<QWidget*(ModalSheet& sheet, std::function<void()> accept)>& build,
                   std::function<void(bool accepted)> closed, bool barrierDismissible) {
    auto accepted = std::make_shared<bool>(false);
    ModalSheet* sheet = showModalSheet(
        context,
        [&](ModalSheet& s) {
            QPointer<ModalSheet> guard(&s);
            return build(s, [guard, accepted] {
                *accepted = true;
                if (guard)
                    guard->accept();
            });
        },
        barrierDismissible);
    if (sheet) {
        QObject::connect(sheet, &QDialog::finished, sheet, [accepted, closed = std::move(closed)] {
            if (closed)
                closed(*accepted);
        });
    }
    return sheet;
}

namespace {

// The dropdown arrow, turned by its disclosure's "turn" property in degrees.
class ArrowMark : public QWidget {
public:
    explicit ArrowMark(QWidget* parent) : QWidget(parent) {
        setFixedSize(20, 20);
        setProperty("turn", 180.0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(QRectF(rect()).center());
        p.rotate(property("turn").toReal());
        paintTintedSvg(p, QStringLiteral("assets/new-ui/dropdown_arrow.svg"), QRectF(-10, -10, 20, 20),
                       themeColor(ColorRole::onSurface));
    }
};

QString buttonStyle(const QColor& ground, const QColor& text, int radius) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
               "padding: 12px 16px; font-weight: 600; } QPushButton:focus { border: 2px solid %2; }")
        .arg(ground.name(QColor::HexArgb), text.name(), QString::number(radius));
}

QLineEdit* addressInput(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(S::current().address());
    edit->setMinimumHeight(44);
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 14px; "
                       "padding: 0 12px; }")
            .arg(themeColor(ColorRole::surfaceContainer).name(), themeColor(ColorRole::onSurface).name()));
    return edit;
}

QString iconOf(const CryptoCurrency::Ptr& currency) {
    return currency ? currency->iconPath().value_or(QString()) : QString();
}

ModalTopBar* closingTopBar(const QString& title, bool leading, std::function<void()> close,
                           QWidget* leadingView, QWidget* parent) {
    ModalTopBarOptions options;
    options.titleLeadingWidget = nullptr;
    options.leadingWidget = leadingView;
    if (leading) {
        options.leadingIcon = KitIcon::close();
        options.leadingSemanticLabel = S::current().close();
        options.onLeadingPressed = close;
    } else {
        options.trailingIcon = KitIcon::close();
        options.trailingSemanticLabel = S::current().close();
        options.onTrailingPressed = close;
    }
    auto* bar = new ModalTopBar(title, options, parent);
    bar->setObjectName(QStringLiteral("swap_sheet_top_bar"));
    return bar;
}

// Sets the sheet's top bar title and close label and the named labels and buttons from the table again,
// so that an open sheet follows a language change.
void setSheetTexts(QWidget* sheet, const std::optional<QString>& title,
                   std::initializer_list<std::pair<const char*, QString>> texts) {
    if (auto* bar = sheet->findChild<ModalTopBar*>(QStringLiteral("swap_sheet_top_bar"))) {
        if (title)
            bar->setTitle(*title);
        for (QWidget* slot : {bar->leadingSlot(), bar->trailingSlot()})
            if (qobject_cast<ModernButton*>(slot))
                slot->setAccessibleName(S::current().close());
    }
    for (const auto& [name, text] : texts) {
        QObject* target = sheet->findChild<QObject*>(QLatin1String(name));
        if (auto* label = qobject_cast<QLabel*>(target))
            label->setText(text);
        else if (auto* button = qobject_cast<QPushButton*>(target))
            button->setText(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->setPlaceholderText(text);
    }
}

QString noWalletsText(const CryptoCurrency::Ptr& currency) {
    return S::current().no_wallets_for() + u' ' +
           (currency ? currency->fullName().value_or(currency->name()) : QString()) + u'.';
}

QString refundText(bool isExternal) {
    QString text = S::current().return_address_desc();
    if (isExternal)
        text += QStringLiteral("\n\n") + S::current().return_address_desc_external();
    return text;
}

QString sendExactlyText(const QString& amount, const QString& ticker) {
    return S::current().send_exactly() +
           QStringLiteral(" <b>%1 %2</b> ").arg(amount.toHtmlEscaped(), ticker) + S::current().to() + u':';
}

} // namespace

SwapAddressSelectionModal::SwapAddressSelectionModal(std::shared_ptr<ExchangeViewModelInterface> viewModel,
                                                     bool isReceive,
                                                     std::function<void(SwapAddressSelectionResult)> answer,
                                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_isReceive(isReceive), m_answer(std::move(answer)),
      m_close(std::move(close)) {
    setObjectName(QStringLiteral("swap_address_selection_modal"));
    new QVBoxLayout(this);
    (void)load();
}

QCoro::Task<> SwapAddressSelectionModal::load() {
    std::weak_ptr<bool> alive = m_alive;
    auto vm = m_viewModel;
    // Two awaits in one conditional expression are miscompiled by this compiler; one per branch.
    std::vector<std::shared_ptr<WalletInfo>> wallets;
    if (m_isReceive)
        wallets = co_await vm->receiveWallets();
    else
        wallets = co_await vm->depositWallets();
    if (alive.expired())
        co_return;
    m_wallets = std::move(wallets);
    if (m_isReceive) {
        for (const auto& w : m_wallets) {
            if (w->type != WalletType::monero)
                continue;
            auto accounts = co_await vm->addressesForAccountsWallet(w);
            if (alive.expired())
                co_return;
            m_accounts[w->walletInfoId] = std::move(accounts);
        }
    }
    m_loaded = true;
    build();
}

void SwapAddressSelectionModal::build() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(10);
    column->addWidget(closingTopBar(title(), true, m_close, nullptr, this));
    auto& vm = *m_viewModel;
    const auto currency = m_isReceive ? vm.receiveCurrency.get() : vm.depositCurrency.get();
    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 0, 18, 0);
    body->setSpacing(8);
    if (m_wallets.empty()) {
        auto* none =
            kitLabel(noWalletsText(currency), 14, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                     QStringLiteral("swap_address_selection_no_wallets"), this);
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        body->addWidget(none);
    }
    const auto current = vm.wallet();
    for (const auto& w : m_wallets) {
        const bool selected =
            m_isReceive ? vm.receiveAddress.get() == w->address
                        : (current && current->walletInfo()->name == w->name && !vm.isSendFromExternal.get());
        auto* row = new QFrame(this);
        row->setObjectName(QStringLiteral("swap_wallet_row_") + w->name);
        styleCard(row, themeColor(ColorRole::surfaceContainer), 14);
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(0);
        const auto accountsIt = m_accounts.find(w->walletInfoId);
        const bool hasAccounts =
            m_isReceive && w->type == WalletType::monero && accountsIt != m_accounts.end();
        auto* line = new TapFrame({}, row);
        line->setObjectName(QStringLiteral("swap_wallet_line_") + w->name);
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(14, 12, 14, 12);
        lineRow->addWidget(swapIcon(getCryptoCurrencyIconForWalletListItem(w->type), 24, {}, line));
        lineRow->addWidget(
            kitLabel(w->name, 15, QFont::DemiBold, themeColor(ColorRole::onSurface), QString(), line), 1);
        QWidget* mark = nullptr;
        if (hasAccounts) {
            mark = new ArrowMark(line);
            mark->setObjectName(QStringLiteral("swap_wallet_arrow_") + w->name);
        } else {
            mark = kitLabel(selected ? QStringLiteral("●") : QStringLiteral("○"), 16, QFont::Bold,
                            themeColor(ColorRole::primary),
                            selected ? QStringLiteral("swap_wallet_row_selected") : QString(), line);
        }
        lineRow->addWidget(mark);
        rowColumn->addWidget(line);
        if (hasAccounts) {
            auto* list = new QWidget(row);
            list->setObjectName(QStringLiteral("swap_wallet_accounts_") + w->name);
            auto* listColumn = new QVBoxLayout(list);
            listColumn->setContentsMargins(14, 0, 14, 8);
            for (const auto& account : accountsIt->second) {
                auto* entry = new TapFrame(
                    [this, w, address = account->mapValueAddress, label = account->mapValueLabel] {
                        m_answer(SwapAddressSelectionResult{address, w, label});
                    },
                    list);
                entry->setObjectName(QStringLiteral("swap_wallet_account_") + account->mapValueLabel);
                auto* entryRow = new QHBoxLayout(entry);
                entryRow->setContentsMargins(4, 8, 4, 8);
                entryRow->addWidget(swapIcon(QStringLiteral("assets/new-ui/swap_account.svg"), 18,
                                             themeColor(ColorRole::onSurfaceVariant), entry));
                entryRow->addWidget(kitLabel(account->mapValueLabel, 14, QFont::Normal,
                                             themeColor(ColorRole::onSurface), QString(), entry),
                                    1);
                listColumn->addWidget(entry);
            }
            rowColumn->addWidget(list);
            auto* disclosure = new SwapAccountsDisclosure(mark, list);
            disclosure->setObjectName(QStringLiteral("swap_wallet_disclosure_") + w->name);
            line->setAccessibleDescription(S::current().accounts());
            line->setOnTap([disclosure] { disclosure->toggle(); });
        } else {
            line->setOnTap([this, w] { m_answer(SwapAddressSelectionResult{w->address, w, std::nullopt}); });
        }
        body->addWidget(row);
    }
    column->addLayout(body);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(18, 8, 18, 0);
    if (m_isReceive) {
        m_address = addressInput(QStringLiteral("swap_address_selection_address"), this);
        footer->addWidget(m_address, 1);
        m_go = new QPushButton(QStringLiteral("→"), this);
        m_go->setObjectName(QStringLiteral("swap_address_selection_go"));
        m_go->setAccessibleName(S::current().continue_text());
        m_go->setFixedSize(0, 0);
        m_go->setStyleSheet(
            buttonStyle(themeColor(ColorRole::primary), themeColor(ColorRole::onPrimary), 22));
        m_go->hide();
        footer->addWidget(m_go, 0, Qt::AlignVCenter);
        // The button grows in from the left, from nothing, once there is text, and shrinks away without.
        auto* grow = new QVariantAnimation(m_go);
        grow->setObjectName(QStringLiteral("swap_address_selection_go_grow"));
        grow->setEasingCurve(QEasingCurve::OutCubic);
        connect(grow, &QVariantAnimation::valueChanged, m_go,
                [this](const QVariant& v) { m_go->setFixedSize(v.toInt(), v.toInt()); });
        connect(grow, &QVariantAnimation::finished, m_go, [this] {
            if (m_go->width() == 0)
                m_go->hide();
        });
        connect(m_address, &QLineEdit::textChanged, m_go, [this, grow](const QString& t) {
            const int side = t.isEmpty() ? 0 : kGoSide;
            const bool growing = grow->state() == QAbstractAnimation::Running;
            if (side == (growing ? grow->endValue().toInt() : m_go->width()))
                return;
            grow->stop();
            const int ms = animationMs(kGoMs);
            if (side > 0)
                m_go->show();
            if (ms <= 0) {
                m_go->setFixedSize(side, side);
                m_go->setVisible(side > 0);
                return;
            }
            grow->setDuration(ms);
            grow->setStartValue(m_go->width());
            grow->setEndValue(side);
            grow->start();
        });
        connect(m_go, &QPushButton::clicked, this, [this] {
            m_answer(SwapAddressSelectionResult{m_address->text(), nullptr, std::nullopt});
        });
    } else {
        auto* external = new QPushButton(S::current().send_from_external(), this);
        external->setObjectName(QStringLiteral("swap_send_from_external"));
        external->setStyleSheet(
            buttonStyle(themeColor(ColorRole::surfaceContainer), themeColor(ColorRole::onSurface), 16));
        connect(external, &QPushButton::clicked, this, [this] { m_answer(SwapAddressSelectionResult{}); });
        footer->addWidget(external);
    }
    column->addLayout(footer);
    updateGeometry();
}

QString SwapAddressSelectionModal::title() const {
    return (m_isReceive ? S::current().receive_to() : S::current().send_from()) + QStringLiteral("...");
}

void SwapAddressSelectionModal::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_loaded) {
        const S& s = S::current();
        auto& vm = *m_viewModel;
        const auto currency = m_isReceive ? vm.receiveCurrency.get() : vm.depositCurrency.get();
        setSheetTexts(this, title(),
                      {{"swap_address_selection_no_wallets", noWalletsText(currency)},
                       {"swap_address_selection_address", s.address()},
                       {"swap_send_from_external", s.send_from_external()}});
        if (m_go)
            m_go->setAccessibleName(s.continue_text());
        for (auto* line : findChildren<TapFrame*>())
            if (!line->accessibleDescription().isEmpty())
                line->setAccessibleDescription(s.accounts());
    }
    QWidget::changeEvent(event);
}

RefundAddressModal::RefundAddressModal(bool isExternal, CryptoCurrency::Ptr currency,
                                       std::function<void(QString)> answer, std::function<void()> close,
                                       QWidget* parent)
    : QWidget(parent), m_isExternal(isExternal), m_currency(currency) {
    setObjectName(QStringLiteral("refund_address_modal"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(14);
    column->addWidget(closingTopBar(S::current().set_refund_address(), false, close, nullptr, this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 0, 18, 0);
    body->setSpacing(14);
    auto* icon = swapIcon(QStringLiteral("assets/new-ui/refund_address.svg"), 48,
                          themeColor(ColorRole::primary), this);
    body->addWidget(icon, 0, Qt::AlignHCenter);
    auto* description = kitLabel(refundText(isExternal), 14, QFont::Normal, themeColor(ColorRole::onSurface),
                                 QStringLiteral("refund_address_description"), this);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    body->addWidget(description);
    m_address = addressInput(QStringLiteral("refund_address_field"), this);
    if (currency)
        m_address->setPlaceholderText(currency->title() + QStringLiteral(" address"));
    body->addWidget(m_address);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("refund_address_button"));
    m_button->setMinimumHeight(52);
    body->addWidget(m_button);
    column->addLayout(body);
    connect(m_address, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_button, &QPushButton::clicked, this, [this, answer] { answer(m_address->text()); });
    refresh();
}

void RefundAddressModal::refresh() {
    const bool hasText = !m_address->text().isEmpty();
    m_button->setVisible(m_isExternal || hasText);
    m_button->setText(hasText ? S::current().continue_text() : S::current().skip_set_later());
    m_button->setStyleSheet(
        hasText ? buttonStyle(themeColor(ColorRole::primary), themeColor(ColorRole::onPrimary), 18)
                : buttonStyle(themeColor(ColorRole::surfaceContainer), themeColor(ColorRole::onSurface), 18));
}

void RefundAddressModal::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        setSheetTexts(this, S::current().set_refund_address(),
                      {{"refund_address_description", refundText(m_isExternal)}});
        if (!m_currency)
            m_address->setPlaceholderText(S::current().address());
        refresh();
    }
    QWidget::changeEvent(event);
}

SwapSendExternalModal::SwapSendExternalModal(SwapSendExternalArgs args, std::function<void()> close,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("swap_send_external_modal"));
    auto* column = new QVBoxLayout(this);
    if (args.payToAddress.isEmpty()) {
        column->setContentsMargins(0, 0, 0, 0);
        setFixedSize(0, 0);
        return;
    }
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(12);
    column->addWidget(closingTopBar(QString(), false, close,
                                    new SwapModalHeader(iconOf(args.fromCurrency), iconOf(args.toCurrency)),
                                    this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 0, 18, 0);
    body->setSpacing(12);
    const QString ticker = args.fromCurrency ? args.fromCurrency->title() : QString();
    m_sendAmount = args.sendAmount;
    m_ticker = ticker;
    auto* line = kitLabel(sendExactlyText(m_sendAmount, ticker), 15, QFont::Normal,
                          themeColor(ColorRole::onSurface), QStringLiteral("swap_send_exactly"), this);
    line->setAlignment(Qt::AlignCenter);
    body->addWidget(line);
    const auto uri = args.tradeViewModel ? args.tradeViewModel->paymentUri() : std::nullopt;
    m_qrText = uri.value_or(args.payToAddress);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = parent ? parent->width() : (screen ? screen->size().width() : 420);
    std::optional<QString> icon;
    if (args.fromCurrency && args.fromCurrency->iconPath())
        icon = args.fromCurrency->iconPath();
    body->addWidget(new SwapQrToggle(m_qrText, icon, std::min(width, ModalSheet::kMaxWidth), this), 0,
                    Qt::AlignHCenter);
    auto* address = kit::buildSegmentedAddress(args.payToAddress, WalletType::none, this);
    address->setObjectName(QStringLiteral("swap_send_external_address"));
    address->setAlignment(Qt::AlignCenter);
    address->setWordWrap(true);
    body->addWidget(address);
    auto* warning = new QLabel(S::current().send_external_desc(), this);
    warning->setObjectName(QStringLiteral("swap_send_external_warning"));
    warning->setWordWrap(true);
    warning->setAlignment(Qt::AlignCenter);
    warning->setStyleSheet(QStringLiteral(
        "QLabel { background: #8E5800; color: #FFB84E; border-radius: 14px; padding: 12px; }"));
    body->addWidget(warning);
    const QString extraId =
        args.tradeViewModel ? args.tradeViewModel->trade.get().extraId.value_or(QString()) : QString();
    m_extraId = extraId;
    if (!extraId.isEmpty()) {
        auto* copy = new QPushButton(S::current().destination_tag() + u'\n' + extraId, this);
        copy->setObjectName(QStringLiteral("swap_send_external_extra_id"));
        copy->setStyleSheet(
            buttonStyle(themeColor(ColorRole::surfaceContainer), themeColor(ColorRole::onSurface), 14));
        connect(copy, &QPushButton::clicked, this,
                [this, extraId] { kit::ClipboardUtil::copyToClipboard(this, extraId); });
        body->addWidget(copy);
    }
    auto* buttons = new QHBoxLayout;
    auto* copyAddress = new QPushButton(S::current().copy(), this);
    copyAddress->setObjectName(QStringLiteral("swap_send_external_copy"));
    copyAddress->setStyleSheet(
        buttonStyle(themeColor(ColorRole::primary), themeColor(ColorRole::onPrimary), 16));
    connect(copyAddress, &QPushButton::clicked, this,
            [this, a = args.payToAddress] { kit::ClipboardUtil::copyToClipboard(this, a); });
    auto* sent = new QPushButton(S::current().sent_the_funds(), this);
    sent->setObjectName(QStringLiteral("swap_send_external_sent"));
    sent->setStyleSheet(
        buttonStyle(themeColor(ColorRole::surfaceContainer), themeColor(ColorRole::onSurface), 16));
    connect(sent, &QPushButton::clicked, this, close);
    buttons->addWidget(copyAddress, 1);
    buttons->addWidget(sent, 1);
    body->addLayout(buttons);
    column->addLayout(body);
}

void SwapSendExternalModal::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && !m_qrText.isEmpty()) {
        const S& s = S::current();
        setSheetTexts(this, std::nullopt,
                      {{"swap_send_exactly", sendExactlyText(m_sendAmount, m_ticker)},
                       {"swap_send_external_warning", s.send_external_desc()},
                       {"swap_send_external_extra_id", s.destination_tag() + u'\n' + m_extraId},
                       {"swap_send_external_copy", s.copy()},
                       {"swap_send_external_sent", s.sent_the_funds()}});
    }
    QWidget::changeEvent(event);
}

SwapAccountsDisclosure::SwapAccountsDisclosure(QWidget* arrow, QWidget* list)
    : QObject(list), m_arrow(arrow), m_list(list), m_turning(new QVariantAnimation(this)),
      m_growing(new QVariantAnimation(this)) {
    m_list->setMaximumHeight(0);
    m_list->hide();
    m_turning->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_turning, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toReal();
        m_arrow->setProperty("turn", m_turn);
        m_arrow->update();
    });
    connect(m_growing, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_list->setMaximumHeight(v.toInt()); });
    connect(m_growing, &QVariantAnimation::finished, this, [this] {
        if (m_expanded)
            m_list->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            m_list->hide();
    });
}

void SwapAccountsDisclosure::toggle() {
    m_expanded = !m_expanded;
    const qreal turn = m_expanded ? 0 : 180;
    const int ms = animationMs(kMs);
    m_turning->stop();
    m_growing->stop();
    if (m_expanded)
        m_list->show();
    if (ms <= 0) {
        m_turn = turn;
        m_arrow->setProperty("turn", turn);
        m_arrow->update();
        m_list->setMaximumHeight(m_expanded ? QWIDGETSIZE_MAX : 0);
        m_list->setVisible(m_expanded);
        // Laid out at once, so the accounts take taps where they are seen.
        for (QWidget* w = m_list->parentWidget(); w; w = w->parentWidget())
            if (QLayout* layout = w->layout())
                layout->activate();
        return;
    }
    m_turning->setDuration(ms);
    m_turning->setStartValue(m_turn);
    m_turning->setEndValue(turn);
    m_turning->start();
    m_growing->setEasingCurve(m_expanded ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    m_growing->setDuration(ms);
    m_growing->setStartValue(m_expanded ? std::min(m_list->maximumHeight(), m_list->height())
                                        : m_list->height());
    m_growing->setEndValue(m_expanded ? m_list->sizeHint().height() : 0);
    m_growing->start();
}

SwapQrToggle::SwapQrToggle(QString text, std::optional<QString> iconPath, int width, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_iconPath(std::move(iconPath)), m_width(width),
      m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("swap_send_external_qr_toggle"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("QR code"));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setSide(v.toInt()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { showCodeAt(m_side); });
    setSide(sideFor(false));
    showCodeAt(m_side);
}

int SwapQrToggle::sideFor(bool expanded) const {
    return std::max(160, static_cast<int>(m_width * (expanded ? kLargeShare : kSmallShare)));
}

void SwapQrToggle::setSide(int side) {
    m_side = side;
    setFixedSize(side, side);
    update();
}

// The code drawn at its own side; a code of another side is dropped.
void SwapQrToggle::showCodeAt(int side) {
    if (m_code && m_code->width() == side) {
        m_code->show();
        return;
    }
    delete m_code;
    kit::QrImageOptions qr;
    qr.size = side;
    qr.embeddedImagePath = m_iconPath;
    auto* code = new kit::QrImage(m_text, qr, this);
    code->setObjectName(QStringLiteral("swap_send_external_qr"));
    code->setAttribute(Qt::WA_TransparentForMouseEvents);
    code->move(0, 0);
    code->show();
    m_code = code;
}

void SwapQrToggle::toggle() {
    m_expanded = !m_expanded;
    const int target = sideFor(m_expanded);
    const int ms = animationMs(kResizeMs);
    m_animation->stop();
    if (ms <= 0 || !isVisible()) {
        setSide(target);
        showCodeAt(target);
        return;
    }
    // While the side moves, the larger code is drawn scaled in its place.
    if (m_large.isNull()) {
        kit::QrImageOptions qr;
        qr.size = sideFor(true);
        qr.embeddedImagePath = m_iconPath;
        kit::QrImage large(m_text, qr);
        large.ensurePolished();
        m_large = large.grab();
    }
    if (m_code)
        m_code->hide();
    m_animation->setDuration(ms);
    m_animation->setStartValue(m_side);
    m_animation->setEndValue(target);
    m_animation->start();
}

void SwapQrToggle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
    QWidget::mouseReleaseEvent(event);
}

void SwapQrToggle::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SwapQrToggle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const ModalSheet* sheet = ModalSheet::of(this);
    const QWidget* under = sheet ? sheet->parentWidget() : nullptr;
    if (!under)
        return;
    const int width = std::min(under->width(), ModalSheet::kMaxWidth);
    if (width == m_width)
        return;
    m_width = width;
    m_animation->stop();
    m_large = QPixmap();
    setSide(sideFor(m_expanded));
    showCodeAt(m_side);
}

void SwapQrToggle::paintEvent(QPaintEvent*) {
    if (m_code && m_code->isVisible())
        return;
    if (m_large.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), m_large);
}

QSize SwapAddressSelectionModal::sizeHint() const {
    return sheetContentSizeHint(*this);
}
QSize RefundAddressModal::sizeHint() const {
    return sheetContentSizeHint(*this);
}
QSize SwapSendExternalModal::sizeHint() const {
    return sheetContentSizeHint(*this);
}

void openSwapWalletPicker(QWidget* context, std::shared_ptr<ExchangeViewModelInterface> viewModel,
                          bool isReceive, std::function<void(SwapAddressSelectionResult)> chosen) {
    auto result = std::make_shared<std::optional<SwapAddressSelectionResult>>();
    showAnsweringSheet(
        context,
        [&](ModalSheet& sheet, std::function<void()> accept) -> QWidget* {
            return new SwapAddressSelectionModal(
                viewModel, isReceive,
                [result, accept](SwapAddressSelectionResult r) {
                    *result = std::move(r);
                    accept();
                },
                [s = QPointer<ModalSheet>(&sheet)] {
                    if (s)
                        s->reject();
                });
        },
        [result, chosen = std::move(chosen)](bool accepted) {
            if (accepted && *result)
                chosen(**result);
        });
}

void openRefundAddressModal(QWidget* context, CryptoCurrency::Ptr currency, bool isExternal,
                            std::function<void(std::optional<QString>)> closed) {
    auto result = std::make_shared<QString>();
    showAnsweringSheet(
        context,
        [&](ModalSheet& sheet, std::function<void()> accept) -> QWidget* {
            return new RefundAddressModal(
                isExternal, currency,
                [result, accept](QString text) {
                    *result = std::move(text);
                    accept();
                },
                [s = QPointer<ModalSheet>(&sheet)] {
                    if (s)
                        s->reject();
                });
        },
        [result, closed = std::move(closed)](bool accepted) {
            closed(accepted ? std::optional<QString>(*result) : std::nullopt);
        });
}

void openSwapSendExternalModal(QWidget* context, SwapSendExternalArgs args, std::function<void()> alsoClose) {
    showAnsweringSheet(
        context,
        [&](ModalSheet& sheet, std::function<void()>) -> QWidget* {
            return new SwapSendExternalModal(std::move(args), [s = QPointer<ModalSheet>(&sheet)] {
                if (s)
                    s->reject();
            });
        },
        [alsoClose = std::move(alsoClose)](bool) {
            if (alsoClose)
                alsoClose();
        });
}

} // namespace qv::newui
