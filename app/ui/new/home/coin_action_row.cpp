#include "ui/new/home/coin_action_row.h"

#include "app_core/exception_handler.h"
#include "core/node.h"
#include "core_services/lnurl.h"
#include "l10n/texts.h"
#include "send/send_page_params.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/new/home/home_rules.h"
#include "ui/new/kit/kit_style.h"

#include "app_core/app_store.h"

#include <haptics/haptics.h>

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

#include <cmath>

namespace qv::newui {

namespace {

constexpr int kLabelGap = 8;
// The design's label room; a script whose typeface stands taller (Burmese, Thai, Arabic script) gets the
// height its line needs.
constexpr int kMinLabelHeight = 18;

// "0.00012000": the amount in BTC with all eight decimals.
QString btcText(const std::optional<Money>& amount) {
    if (!amount)
        return QStringLiteral("0");
    return amount->toStringWithPrecision(8, std::nullopt, false);
}

} // namespace

// ---- CoinActionButton ----

QFont CoinActionButton::labelFont() {
    return kitFont(13, QFont::Normal);
}

CoinActionButton::LabelLine CoinActionButton::labelLine(const QString& label) {
    // The laid-out line takes the ascent and descent of every typeface its text falls back to, which the
    // first family's metrics alone do not show.
    QTextLayout layout(label, labelFont());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};
    return {line.ascent(), line.descent()};
}

void CoinActionButton::setSharedLine(LabelLine shared) {
    m_shared = shared;
    setDiameter(m_diameter);
}

int CoinActionButton::labelRoomHeight() const {
    return std::max(kMinLabelHeight, int(std::ceil(m_shared.ascent + m_shared.descent)));
}

QRectF CoinActionButton::labelRect() const {
    const LabelLine own = labelLine(m_label);
    return QRectF(0, m_diameter + kLabelGap + m_shared.ascent - own.ascent, width(), own.ascent + own.descent);
}

CoinActionButton::CoinActionButton(QString iconPath, const QString& label, std::function<void()> onPressed,
                                   const QString& key, QWidget* parent)
    : QPushButton(parent), m_icon(std::move(iconPath)), m_label(label) {
    setObjectName(key);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    trackKeyboardFocus(this);
    connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        qvhaptics::haptics().impact(qvhaptics::Impact::medium);
        if (onPressed)
            onPressed();
    });
    m_shared = labelLine(m_label);
    setDiameter(60);
}

void CoinActionButton::setDiameter(int diameter) {
    m_diameter = diameter;
    const int labelWidth = QFontMetrics(labelFont()).horizontalAdvance(m_label) + 4;
    setFixedSize(std::max(diameter, labelWidth), diameter + kLabelGap + labelRoomHeight());
    update();
}

void CoinActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - m_diameter) / 2.0, 0, m_diameter, m_diameter);
    QLinearGradient gradient(circle.topLeft(), circle.bottomLeft());
    gradient.setColorAt(0, themeColor(kit::ColorRole::cardGradientColorPrimary));
    gradient.setColorAt(1, themeColor(kit::ColorRole::cardGradientColorSecondary));
    p.setBrush(gradient);
    p.setPen(QPen(themeColor(kit::ColorRole::surfaceContainerHigh), 1));
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    if (isDown() || underMouse()) {
        p.setBrush(withAlpha(themeColor(kit::ColorRole::primary), isDown() ? 36 : 18));
        p.setPen(Qt::NoPen);
        p.drawEllipse(circle);
    }
    const qreal icon = std::min<qreal>(28, m_diameter * 0.4);
    paintTintedSvg(p, m_icon,
                   QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
                   themeColor(kit::ColorRole::primary));
    if (hasKeyboardFocus(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    p.setFont(labelFont());
    p.setPen(themeColor(kit::ColorRole::onSurfaceVariant));
    p.drawText(labelRect(), Qt::AlignHCenter | Qt::AlignTop, m_label);
}

// ---- CoinActionRow ----

CoinActionRow::CoinActionRow(const HomeServices& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("home_page_coin_action_row"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_send = new CoinActionButton(
        QStringLiteral("assets/new-ui/send.svg"), S::current().send(), [this] { openSend(); }, sendKey(),
        this);
    m_receive = new CoinActionButton(
        QStringLiteral("assets/new-ui/receive.svg"), S::current().receive(), [this] { openReceive(); },
        receiveKey(), this);
    m_swapButton = new CoinActionButton(
        QStringLiteral("assets/new-ui/exchange.svg"), S::current().swap(), [this] { openSwap(); }, swapKey(),
        this);
    m_scan = new CoinActionButton(
        QStringLiteral("assets/new-ui/scan.svg"), S::current().scan(),
        [this] { ExceptionHandler::runGuarded(scan()); }, scanKey(), this);
    relayout();
}

void CoinActionRow::setState(bool lightningMode, bool swapEnabled, WalletType type) {
    m_lightning = lightningMode;
    m_swap = swapEnabled;
    m_type = type;
    relayout();
}

std::vector<CoinActionButton*> CoinActionRow::buttons() const {
    std::vector<CoinActionButton*> shown{m_send, m_receive};
    if (m_swap)
        shown.push_back(m_swapButton);
    shown.push_back(m_scan);
    return shown;
}

int CoinActionRow::heightForWidth(int width) const {
    const int diameter = std::min(80, int(std::round(width * 0.16)));
    const CoinActionButton::LabelLine line = sharedLine();
    return diameter + kLabelGap + std::max(kMinLabelHeight, int(std::ceil(line.ascent + line.descent)));
}

CoinActionButton::LabelLine CoinActionRow::sharedLine() const {
    CoinActionButton::LabelLine shared;
    for (const CoinActionButton* b : {m_send, m_receive, m_swapButton, m_scan}) {
        const CoinActionButton::LabelLine own = CoinActionButton::labelLine(b->label());
        shared.ascent = std::max(shared.ascent, own.ascent);
        shared.descent = std::max(shared.descent, own.descent);
    }
    return shared;
}

QSize CoinActionRow::sizeHint() const {
    return {375, heightForWidth(375)};
}

void CoinActionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void CoinActionRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
    QWidget::changeEvent(event);
}

void CoinActionRow::relayout() {
    m_swapButton->setVisible(m_swap);
    const std::vector<CoinActionButton*> shown = buttons();
    const int w = std::max(width(), 1);
    const int diameter = std::min(80, int(std::round(w * 0.16)));
    const int gap = int(std::round(w * 0.05));
    // Each button takes the room of its circle; a longer label may reach past it, centred on it.
    const int total = int(shown.size()) * diameter + int(shown.size() - 1) * gap;
    int x = std::max(18, (w - total) / 2);
    const CoinActionButton::LabelLine line = sharedLine();
    for (CoinActionButton* b : shown) {
        b->setSharedLine(line);
        b->setDiameter(diameter);
        const int left = x + (diameter - b->width()) / 2;
        // Right to left, the first action stands at the right.
        b->move(isRightToLeft() ? w - left - b->width() : left, 0);
        x += diameter + gap;
    }
    setFixedHeight(heightForWidth(w));
}

void CoinActionRow::openSend() {
    SendPageParams params;
    params.unspentCoinType = m_lightning ? UnspentCoinType::lightning : UnspentCoinType::nonMweb;
    openPageInSheet(this, m_services, QStringLiteral("NewSendPage"), params, QStringLiteral("/send"), {},
                    blackBarrier(60));
}

void CoinActionRow::openReceive() {
    openPageInSheet(this, m_services, QStringLiteral("NewReceivePage"), m_lightning,
                    QStringLiteral("/new_receive_page"), {}, blackBarrier(60));
}

void CoinActionRow::openSwap() {
    const CryptoCurrency::Ptr initial =
        m_lightning ? CryptoCurrency::deserialize(currency_raw::btcln) : nullptr;
    openPageInSheet(this, m_services, QStringLiteral("NewSwapPage"),
                    std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>{std::nullopt, initial},
                    QStringLiteral("/exchange"), {}, blackBarrier(85));
}

QCoro::Task<void> CoinActionRow::scan() {
    QPointer<CoinActionRow> self(this);
    Navigator* navigator = navigatorOf(this);
    if (!navigator)
        co_return;
    const std::optional<QString> text = co_await presentQRScanner(*navigator, true, true);
    if (!self || !text || text->isEmpty())
        co_return;
    co_await route(*text);
}

QCoro::Task<void> CoinActionRow::route(QString text) {
    QPointer<CoinActionRow> self(this);
    const ScanRoute kind = scanRouteOf(text);
    switch (kind) {
    case ScanRoute::none:
        co_return;
    case ScanRoute::lightningInvoice:
    case ScanRoute::lnurl: {
        std::optional<Money> amount;
        if (kind == ScanRoute::lightningInvoice) {
            QString bare = text;
            if (bare.startsWith(QLatin1String("lightning:"), Qt::CaseInsensitive))
                bare = bare.mid(10);
            // An invoice that does not decode fails the action here.
            amount = getBolt11Amount(bare);
        } else {
            amount = co_await LNURL::getPayRequestAmount(text);
        }
        if (!self)
            co_return;
        PaymentRequest request;
        request.address = text;
        request.amount = btcText(amount);
        SendPageParams params;
        params.initialPaymentRequest = request;
        params.unspentCoinType = UnspentCoinType::lightning;
        openPageInSheet(this, m_services, QStringLiteral("NewSendPage"), params, QStringLiteral("/send"));
        co_return;
    }
    case ScanRoute::walletConnect:
        if (isWalletConnectCompatibleChain(m_type)) {
            if (Navigator* navigator = navigatorOf(this))
                navigator->pushNamed(QStringLiteral("/wallet-connect-connections-listing"),
                                     *PaymentRequest::parseUri(text));
        } else {
            showHomeAlert(this, [] {
                return kit::AlertTexts{S::current().walletConnect(), switchToWalletConnectCompatibleWallet()};
            });
        }
        co_return;
    case ScanRoute::node: {
        const QUrl uri = *PaymentRequest::parseUri(text);
        Node node = Node::fromUri(uri, m_type);
        // A code never makes a node trusted; an https address always means SSL.
        if (uri.scheme() == QLatin1String("https"))
            node.useSSL = true;
        node.trusted = false;
        if (Navigator* navigator = navigatorOf(this))
            navigator->pushNamed(QStringLiteral("/new_node_list"),
                                 RouteMap{{QStringLiteral("editingNode"), std::any(node)}});
        co_return;
    }
    case ScanRoute::rawSend: {
        SendPageParams params;
        params.initialRawInput = text;
        params.unspentCoinType = UnspentCoinType::any;
        openPageInSheet(this, m_services, QStringLiteral("NewSendPage"), params, QStringLiteral("/send"));
        co_return;
    }
    }
}

} // namespace qv::newui
