#include "ui/new/wallet_connect/wc_cards.h"

#include "l10n/texts.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modern_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace qv::newui {

namespace {

constexpr int kPadding = 16;
const QColor kVerifiedGreen = QColor(0x12, 0xA4, 0x39);
const QColor kNotVerifiedAmber = QColor(0xFF, 0xB8, 0x4E);
const QString kWalletConnectIcon = QStringLiteral("assets/new-ui/walletconnect_icon.svg");

QColor ink() {
    return themeColor(kit::ColorRole::onSurface);
}
QColor quietInk() {
    return themeColor(kit::ColorRole::onSurfaceVariant);
}

QWidget* divider(int indent = 0) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, 0, 0);
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(kit::cssColor(themeColor(kit::ColorRole::outlineVariant))));
    row->addWidget(line);
    return holder;
}

// The contrast ratio of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        const QColor rgb = c.toRgb();
        return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An icon drawn in code, in a fixed square.
class CodeIcon : public QWidget {
public:
    CodeIcon(KitIcon icon, QColor color, int size, QWidget* parent = nullptr)
        : QWidget(parent), m_icon(std::move(icon)), m_color(color) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_icon.paint(p, QRectF(rect()), m_color);
    }

private:
    KitIcon m_icon;
    QColor m_color;
};

class VerifyBadge : public QWidget {
public:
    explicit VerifyBadge(const WCVerifyBadgeLook& look, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("wc_verify_badge"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addStretch();
        const bool verified = look.color == kVerifiedGreen;
        row->addWidget(verified ? new CodeIcon(KitIcon::checkCircle(), look.color, 16)
                                : assetIcon(QStringLiteral("assets/new-ui/warning.svg"), 16, look.color));
        row->addWidget(kitLabel(look.text, 13, 600, look.color, QStringLiteral("wc_verify_badge_text")));
        row->addStretch();
    }
};

// The dapp's picture, or the WalletConnect icon in its place.
QWidget* dappIcon(const std::optional<QString>& iconUrl, kit::WebImageLoaderPtr images) {
    const int side = WCDappCard::kIconSize;
    if (!iconUrl || iconUrl->trimmed().isEmpty()) {
        QWidget* fallback = assetIcon(kWalletConnectIcon, side, QColor());
        fallback->setObjectName(QStringLiteral("wc_dapp_icon_fallback"));
        return fallback;
    }
    kit::QovaImageOptions options;
    options.width = side;
    options.height = side;
    options.fit = kit::BoxFit::cover;
    options.borderRadius = 16;
    options.webImageLoader = std::move(images);
    options.errorWidget = [side] {
        QWidget* fallback = assetIcon(kWalletConnectIcon, side, QColor());
        fallback->setObjectName(QStringLiteral("wc_dapp_icon_fallback"));
        return fallback;
    };
    auto* image = new kit::QovaImageWidget(*iconUrl, options);
    image->setObjectName(QStringLiteral("wc_dapp_icon"));
    return image;
}

// Selectable text that wraps anywhere (hex and long tokens too), as tall as it needs for its width.
class SelectableText : public QTextEdit {
public:
    explicit SelectableText(const QString& text, QWidget* parent = nullptr) : QTextEdit(parent) {
        setPlainText(text);
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Messages carry addresses: drawn unshaped, an "x" between digits stays an "x".
        setFont(kit::addressFont(kitFont(14, 400)));
        setStyleSheet(
            QStringLiteral("QTextEdit { background: transparent; color: %1; }").arg(kit::cssColor(ink())));
        document()->setDocumentMargin(0);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setDefaultFont(font());
        copy->setTextWidth(std::max(1, width - 2 * frameWidth()));
        return int(std::ceil(copy->size().height())) + 2 * frameWidth();
    }
    QSize sizeHint() const override {
        const int w = width() > 0 ? width() : 320;
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {40, heightForWidth(width() > 0 ? width() : 320)}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        if (const int h = heightForWidth(width()); h != height())
            updateGeometry();
    }
};

} // namespace

QString shortenWCAddress(const QString& address) {
    if (address.size() <= 14)
        return address;
    return address.left(6) + QStringLiteral("...") + address.right(7);
}

WCVerifyBadgeLook verifyBadgeLook(const std::optional<WCVerifyContext>& verifyContext) {
    if (!verifyContext)
        return {};
    switch (verifyContext->validation) {
    case WCVerifyValidation::VALID:
        return {true, S::current().wc_verified(), kVerifiedGreen};
    case WCVerifyValidation::INVALID:
    case WCVerifyValidation::UNKNOWN:
        return {true, S::current().wc_not_verified(), kNotVerifiedAmber};
    case WCVerifyValidation::SCAM:
        return {};
    }
    return {};
}

bool showsScamBanner(const std::optional<WCVerifyContext>& verifyContext) {
    return verifyContext && verifyContext->validation == WCVerifyValidation::SCAM;
}

WCCard::WCCard(const QString& name, QWidget* parent) : QFrame(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                      .arg(name, kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainer)))
                      .arg(kRadius));
}

WCSheetHeader::WCSheetHeader(const QString& title, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("wc_sheet_header"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    ModernButtonOptions options;
    options.icon = KitIcon::close();
    options.onPressed = std::move(onClose);
    options.iconColor = ink();
    options.semanticLabel = S::current().close();
    m_close = new ModernButton(36, options, this);
    m_close->setObjectName(QStringLiteral("wc_sheet_header_close"));
    QLabel* label = kitLabel(title, 18, 600, ink(), QStringLiteral("wc_sheet_title"));
    label->setAlignment(Qt::AlignCenter);
    // The title keeps the middle of the whole row, whatever the button's width.
    grid->addWidget(label, 0, 0, 1, 3);
    grid->addWidget(m_close, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);
    // The title, made after the button and as wide as the row, would lie over it and take its clicks.
    m_close->raise();
}

WCDappCard::WCDappCard(const QString& name, const std::optional<QString>& iconUrl, const QString& subtitle,
                       WCDappCardAction action, const std::optional<WCVerifyContext>& verifyContext,
                       kit::WebImageLoaderPtr images, QWidget* parent)
    : WCCard(QStringLiteral("wc_dapp_card"), parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 20, kPadding, 20);
    column->setSpacing(8);
    column->addWidget(dappIcon(iconUrl, std::move(images)), 0, Qt::AlignHCenter);
    QString line;
    switch (action) {
    case WCDappCardAction::connect:
        line = S::current().wc_would_like_to_connect_to(name);
        break;
    case WCDappCardAction::sign:
        line = S::current().wc_would_like_to_sign(name);
        break;
    case WCDappCardAction::connected:
        line = S::current().wc_connected_to(name);
        break;
    }
    QLabel* actionLine = kitLabel(line, 17, 600, ink(), QStringLiteral("wc_dapp_action"));
    actionLine->setAlignment(Qt::AlignCenter);
    actionLine->setWordWrap(true);
    column->addWidget(actionLine);
    if (!subtitle.trimmed().isEmpty()) {
        QLabel* sub = kitLabel(subtitle, 12, 400, quietInk(), QStringLiteral("wc_dapp_subtitle"));
        sub->setAlignment(Qt::AlignCenter);
        sub->setWordWrap(true);
        column->addWidget(sub);
    }
    if (const WCVerifyBadgeLook look = verifyBadgeLook(verifyContext); look.shown)
        column->addWidget(new VerifyBadge(look));
}

WCScamBanner::WCScamBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("wc_scam_banner"));
    setAttribute(Qt::WA_StyledBackground);
    const QColor container = roleOrSurface(kit::ColorRole::errorContainer);
    // What the eye sees: the container over the sheet's surface.
    const QColor surface = themeColor(kit::ColorRole::surface);
    const double a = container.alphaF();
    const QColor ground = QColor::fromRgbF(float(container.redF() * a + surface.redF() * (1 - a)),
                                           float(container.greenF() * a + surface.greenF() * (1 - a)),
                                           float(container.blueF() * a + surface.blueF() * (1 - a)));
    QColor error = themeColor(kit::ColorRole::error);
    // Some themes' error colour is nearly their error container's: the text then takes the container's
    // own ink, so that the warning is read.
    if (contrast(error, ground) < 3) {
        const QColor onContainer = themeColor(kit::ColorRole::onErrorContainer);
        error = onContainer.isValid() && contrast(onContainer, ground) >= 3  ? onContainer
                : contrast(Qt::white, ground) >= contrast(Qt::black, ground) ? QColor(Qt::white)
                                                                             : QColor(Qt::black);
    }
    setStyleSheet(
        QStringLiteral("#wc_scam_banner { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(kit::cssColor(container), kit::cssColor(themeColor(kit::ColorRole::onError))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(assetIcon(QStringLiteral("assets/new-ui/warning.svg"), 24, error), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(kitLabel(S::current().wc_scam_warning_title(), 15, 700, error,
                              QStringLiteral("wc_scam_banner_title")));
    QLabel* message = kitLabel(S::current().wc_scam_warning_message(), 13, 400, error,
                               QStringLiteral("wc_scam_banner_message"));
    message->setWordWrap(true);
    texts->addWidget(message);
    row->addLayout(texts, 1);
}

WalletDetailEntry::WalletDetailEntry(const QString& label, const QString& value, std::function<void()> onTap,
                                     QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_value(value) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, 14, kPadding, 14);
    row->setSpacing(12);
    m_label = kitLabel(label, 14, 500, ink(), QStringLiteral("wallet_detail_label"));
    m_valueLabel = kitLabel(value, 14, 400, quietInk(), QStringLiteral("wallet_detail_value"));
    m_valueLabel->setFont(kit::addressFont(m_valueLabel->font()));
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_valueLabel->setMinimumWidth(40);
    row->addWidget(m_label);
    row->addWidget(m_valueLabel, 1);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(label + QStringLiteral(": ") + value);
    }
}

QString WalletDetailEntry::shownValue() const {
    return m_valueLabel->text();
}

void WalletDetailEntry::mouseReleaseEvent(QMouseEvent* event) {
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void WalletDetailEntry::keyPressEvent(QKeyEvent* event) {
    if (m_onTap &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WalletDetailEntry::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void WalletDetailEntry::elide() {
    const int room = m_valueLabel->width();
    if (room <= 0)
        return;
    m_valueLabel->setText(m_valueLabel->fontMetrics().elidedText(m_value, Qt::ElideRight, room));
}

WCWalletCard::WCWalletCard(const QString& walletName, const QString& address, QWidget* parent)
    : WCCard(QStringLiteral("wc_wallet_card"), parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* name = new WalletDetailEntry(S::current().wallet(), walletName);
    name->setObjectName(QStringLiteral("wc_wallet_name"));
    column->addWidget(name);
    column->addWidget(divider());
    std::function<void()> copy;
    if (!address.isEmpty()) {
        copy = [self = QPointer<WCWalletCard>(this), address] {
            kit::ClipboardUtil::setSensitiveDataToClipboard(address);
            // The bar only while the card is still on screen.
            if (self && self->isVisible())
                kit::showBar(self, S::current().copied_to_clipboard());
        };
    }
    auto* entry = new WalletDetailEntry(S::current().address(), shortenWCAddress(address), std::move(copy));
    entry->setObjectName(QStringLiteral("wc_wallet_address"));
    column->addWidget(entry);
}

WCPermissionsCard::WCPermissionsCard(const QList<WCPermission>& permissions, QWidget* parent)
    : WCCard(QStringLiteral("wc_permissions_card"), parent) {
    if (permissions.isEmpty()) {
        hide();
        setFixedHeight(0);
        return;
    }
    constexpr int kIcon = 20;
    constexpr int kGap = 12;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    for (qsizetype i = 0; i < permissions.size(); ++i) {
        if (i > 0)
            column->addWidget(divider(kPadding + kIcon + kGap));
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("wc_permission_row"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(kPadding, 12, kPadding, 12);
        line->setSpacing(kGap);
        line->addWidget(assetIcon(permissions[i].iconPath, kIcon, ink()), 0, Qt::AlignVCenter);
        QLabel* label = kitLabel(permissions[i].label, 14, 400, ink(), QStringLiteral("wc_permission_label"));
        label->setWordWrap(true);
        line->addWidget(label, 1);
        column->addWidget(row);
    }
}

WCMessageCard::WCMessageCard(const QString& message, const QList<WCMessageRow>& rows, QWidget* parent)
    : WCCard(QStringLiteral("wc_message_card"), parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 14, kPadding, 14);
    column->setSpacing(10);
    column->addWidget(
        kitLabel(S::current().wc_message_to_sign(), 15, 600, ink(), QStringLiteral("wc_message_heading")));
    if (!message.isEmpty()) {
        auto* body = new SelectableText(message);
        body->setObjectName(QStringLiteral("wc_message_text"));
        column->addWidget(body);
    }
    for (const WCMessageRow& entry : rows) {
        column->addWidget(divider());
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("wc_message_row"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(kitLabel(entry.label, 14, 500, ink(), QStringLiteral("wc_message_row_label")), 0,
                        Qt::AlignTop);
        QLabel* value = kitLabel(entry.value, 14, 400, quietInk(), QStringLiteral("wc_message_row_value"));
        value->setFont(kit::addressFont(value->font()));
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setWordWrap(true);
        line->addWidget(value, 1);
        column->addWidget(row);
    }
}

} // namespace qv::newui
