#include "ui/classic/kit/confirm_sending_sheet.h"

#include "core/amount_text.h"
#include "l10n/texts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

BottomSheetOptions frameOf(const ConfirmSendingOptions& o) {
    BottomSheetOptions frame;
    frame.titleText = o.titleText;
    frame.titleIconPath = o.titleIconPath;
    frame.footerType = FooterType::slideActionButton;
    frame.slideActionButtonText =
        o.slideActionButtonText.isEmpty() ? S::current().swipe_to_send() : o.slideActionButtonText;
    frame.onSlideActionComplete = o.onSlideActionComplete;
    frame.isSlideActionEnabled = o.isSlideActionEnabled;
    frame.accessibleNavigationModeSlideActionButtonText = o.accessibleNavigationModeSlideActionButtonText;
    frame.maxHeight = 900;
    return frame;
}

QLabel* text(const QString& value, const char* name, int size, int weight, QWidget* parent,
             std::optional<ColorRole> role = std::nullopt) {
    auto* label = new QLabel(value, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
    label->setProperty("textSize", QString::number(size));
    label->setProperty("textWeight", QString::number(weight));
    if (role)
        label->setProperty("foregroundRole", colorRoleName(*role));
    return label;
}

QFrame* tile(const QString& name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    // The sheet's tile colour is not a scheme role; it is set per frame from the theme in force.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border-radius: 10px; }")
                             .arg(name, cssColor(ThemeX::current().sendTileColor())));
    return frame;
}

// Label on the left; value over secondary text on the right.
QFrame* standardTile(const QString& name, const QString& label, const QString& value,
                     const QString& secondary, QWidget* parent) {
    QFrame* frame = tile(name, parent);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 12, 12, 12);
    row->addWidget(text(label, "tile_title", 16, 500, frame), 1);
    auto* right = new QVBoxLayout;
    auto* v = text(value, "tile_value", 16, 600, frame);
    v->setAlignment(Qt::AlignRight);
    right->addWidget(v);
    if (!secondary.isEmpty()) {
        auto* s = text(secondary, "tile_subvalue", 12, 600, frame, ColorRole::onSurfaceVariant);
        s->setAlignment(Qt::AlignRight);
        right->addWidget(s);
    }
    row->addLayout(right);
    return frame;
}

} // namespace

bool ConfirmSendingBottomSheet::isLightningInvoice(const QString& address) {
    static const QRegularExpression bolt11(QStringLiteral("^(lightning:)?(lnbc|lntb|lnbs|lnbcrt)[a-z0-9]+$"));
    return bolt11.match(address.toLower()).hasMatch();
}

ConfirmSendingBottomSheet::ConfirmSendingBottomSheet(ConfirmSendingOptions options, QWidget* parent)
    : BaseBottomSheet(frameOf(options), parent), m_options(std::move(options)) {
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);
    setContent(buildContent());
}

QWidget* ConfirmSendingBottomSheet::buildContent() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(8, 0, showScrollbar() ? 16 : 8, 8);
    column->setSpacing(8);
    const ConfirmSendingOptions& o = m_options;

    if (!o.paymentId.isEmpty() && !o.paymentIdValue.isEmpty() && o.remainingTimeText) {
        const QString subtitle = o.hasExpirationTime
                                     ? S::current().offer_expires_in() + QLatin1Char(' ') + o.remainingTimeText()
                                     : QString();
        QFrame* payment =
            standardTile(QStringLiteral("payment_id_tile"), o.paymentId, QString(), subtitle, body);
        auto* copy = new QToolButton(payment);
        copy->setObjectName(QStringLiteral("payment_id_copy_button"));
        copy->setText(S::current().copy());
        const QString value = o.paymentIdValue;
        connect(copy, &QToolButton::clicked, this,
                [this, value] { ClipboardUtil::copyToClipboard(this, value); });
        auto* layout = qobject_cast<QHBoxLayout*>(payment->layout());
        layout->insertWidget(1, text(value, "payment_id_value", 12, 400, payment));
        layout->addWidget(copy);
        column->addWidget(payment);
    }
    if (!o.explanation.isEmpty()) {
        QFrame* info = tile(QStringLiteral("explanation_tile"), body);
        auto* l = new QVBoxLayout(info);
        auto* t = text(o.explanation, "explanation_text", 14, 400, info);
        t->setWordWrap(true);
        l->addWidget(t);
        column->addWidget(info);
    }
    column->addWidget(
        standardTile(QStringLiteral("amount_tile"), o.amount, o.amountValue, o.fiatAmountValue, body));
    column->addWidget(standardTile(QStringLiteral("fee_tile"), o.fee, o.feeValue, o.feeFiatAmount, body));
    for (qsizetype i = 0; i < o.outputs.size(); ++i) {
        if (QWidget* row = recipientRow(i))
            column->addWidget(row);
    }
    if (o.change) {
        QFrame* change = standardTile(QStringLiteral("change_tile"), S::current().send_change_to_you(),
                                      o.change->amountText, QString(), body);
        auto* address = buildSegmentedAddress(o.change->address, o.walletType, change);
        address->setVisible(false);
        auto* outer = new QVBoxLayout;
        auto* expand = new QToolButton(change);
        expand->setObjectName(QStringLiteral("expand_button"));
        expand->setArrowType(Qt::DownArrow);
        expand->setCheckable(true);
        connect(expand, &QToolButton::toggled, address, &QWidget::setVisible);
        qobject_cast<QHBoxLayout*>(change->layout())->addWidget(expand);
        auto* wrap = new QWidget(body);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(change);
        outer->addWidget(address);
        wrap->setLayout(outer);
        column->addWidget(wrap);
    }
    column->addStretch();
    if (!showScrollbar())
        return body;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("confirm_sending_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(380);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(body);
    return scroll;
}

QWidget* ConfirmSendingBottomSheet::recipientRow(qsizetype index) {
    const ConfirmSendingOutput& out = m_options.outputs[index];
    const QString shown = out.isParsedAddress ? out.extractedAddress : out.address;
    // Only the invoice itself stays hidden; a typed invoice is an opaque payment request, not an address.
    if (isLightningInvoice(out.address) || isLightningInvoice(shown))
        return nullptr;
    const qsizetype count = m_options.outputs.size();
    const bool giftCard = out.recipientName == kGiftCardRecipientName;
    const QString symbol =
        m_options.currencySymbol.isEmpty() ? m_options.currencyTitle : m_options.currencySymbol;
    const QString amountText = smartAmountSanitizer(out.cryptoAmount) + QLatin1Char(' ') + symbol;
    const QString name = QStringLiteral("recipient_tile_%1").arg(index + 1);

    if (count == 1 && (out.recipientName.isEmpty() || giftCard)) {
        QFrame* frame = standardTile(name, giftCard ? out.recipientName : S::current().address(),
                                     giftCard ? out.fiatAmount : amountText, QString(), nullptr);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        auto* wrap = new QWidget;
        wrap->setObjectName(name + QStringLiteral("_row"));
        column->addWidget(frame);
        column->addWidget(buildSegmentedAddress(shown, m_options.walletType, wrap));
        if (giftCard && !m_options.quantity.isEmpty())
            column->addWidget(text(m_options.quantity, "tile_quantity", 12, 600, wrap));
        wrap->setLayout(column);
        return wrap;
    }

    const QString contactName = m_options.isOpenCryptoPay ? QStringLiteral("Open CryptoPay") : S::current().contact();
    QString left;
    QString right;
    if (count >= 2) {
        left = QStringLiteral("%1/%2 - %3")
                   .arg(index + 1)
                   .arg(count)
                   .arg(out.recipientName.isEmpty() ? S::current().address() : out.recipientName);
        right = amountText;
    } else {
        left = contactName;
        right = out.recipientName;
    }
    QFrame* frame = standardTile(name, left, right, QString(), nullptr);
    auto* address = buildSegmentedAddress(shown, m_options.walletType);
    address->setVisible(false);
    auto* expand = new QToolButton(frame);
    expand->setObjectName(QStringLiteral("expand_button"));
    expand->setArrowType(Qt::DownArrow);
    expand->setCheckable(true);
    connect(expand, &QToolButton::toggled, address, &QWidget::setVisible);
    qobject_cast<QHBoxLayout*>(frame->layout())->addWidget(expand);
    auto* wrap = new QWidget;
    wrap->setObjectName(name + QStringLiteral("_row"));
    auto* column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame);
    column->addWidget(address);
    return wrap;
}

} // namespace qv::kit
