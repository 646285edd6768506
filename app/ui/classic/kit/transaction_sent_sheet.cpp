#include "ui/classic/kit/transaction_sent_sheet.h"

#include "l10n/texts.h"
#include "ui/classic/kit/qova_image_widget.h"

#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

QLabel* styled(const QString& text, const QString& name, TextSlot slot, QWidget* parent, int size = 0,
               int weight = 0) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("textStyle", textSlotName(slot));
    if (size)
        label->setProperty("textSize", QString::number(size));
    if (weight)
        label->setProperty("textWeight", QString::number(weight));
    return label;
}

QFrame* standardTile(const QString& name, const QString& title, const QString& value, const QString& subValue,
                     QWidget* parent) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(name);
    tile->setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainer));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 12, 12, 12);
    auto* t = styled(title, QStringLiteral("tile_title"), TextSlot::bodyLarge, tile);
    t->setWordWrap(true);
    row->addWidget(t, 1);
    auto* right = new QVBoxLayout;
    auto* v = styled(value, QStringLiteral("tile_value"), TextSlot::titleMedium, tile, 18, 600);
    v->setAlignment(Qt::AlignRight);
    right->addWidget(v);
    if (!subValue.isEmpty()) {
        auto* s = styled(subValue, QStringLiteral("tile_subvalue"), TextSlot::labelSmall, tile);
        s->setProperty("foregroundRole", colorRoleName(ColorRole::onSurfaceVariant));
        s->setAlignment(Qt::AlignRight);
        right->addWidget(s);
    }
    row->addLayout(right);
    return tile;
}

} // namespace

QovaPayTransactionSentBottomSheet::QovaPayTransactionSentBottomSheet(TransactionSentContent content,
                                                                     QWidget* parent)
    : QFrame(parent), m_content(std::move(content)) {
    setProperty("backgroundRole", colorRoleName(ColorRole::surface));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);
    column->addSpacing(4);
    auto* handle = new QLabel(this);
    handle->setObjectName(QStringLiteral("sheet_drag_handle"));
    handle->setFixedSize(64, 5);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch();
    auto* check = new QLabel(QStringLiteral("\u2713"), this);
    check->setObjectName(QStringLiteral("sheet_title_icon"));
    check->setFixedSize(20, 20);
    check->setAlignment(Qt::AlignCenter);
    check->setStyleSheet(QStringLiteral("border-radius: 10px;"));
    check->setProperty("backgroundRole", colorRoleName(ColorRole::primary));
    check->setProperty("foregroundRole", colorRoleName(ColorRole::onPrimary));
    titleRow->addWidget(check);
    titleRow->addSpacing(6);
    titleRow->addWidget(
        styled(m_content.titleText, QStringLiteral("sheet_title"), TextSlot::titleLarge, this, 20, 600));
    titleRow->addStretch();
    column->addLayout(titleRow);
    column->addSpacing(4);

    auto* tiles = new QVBoxLayout;
    tiles->setContentsMargins(16, 0, 16, 0);
    tiles->setSpacing(8);
    tiles->addWidget(standardTile(QStringLiteral("amount_tile"), m_content.amountLabel, m_content.amountText,
                                  m_content.fiatAmountText, this));
    tiles->addWidget(standardTile(QStringLiteral("fee_tile"), m_content.feeLabel, m_content.feeText,
                                  m_content.feeFiatText, this));
    QFrame* card = standardTile(QStringLiteral("card_tile"), m_content.cardName, m_content.cardFiatAmount,
                                m_content.quantityText, this);
    QWidget* image = nullptr;
    if (isWebImagePath(m_content.cardImagePath) && m_content.imageLoader) {
        QovaImageOptions options;
        options.fit = BoxFit::cover;
        options.borderRadius = 6;
        options.webImageLoader = m_content.imageLoader;
        image = new QovaImageWidget(m_content.cardImagePath, options, card);
    } else if (!m_content.cardImagePath.isEmpty() && !isWebImagePath(m_content.cardImagePath)) {
        image = new AssetImage(m_content.cardImagePath, std::nullopt, card);
    }
    if (image) {
        image->setObjectName(QStringLiteral("card_tile_image"));
        image->setFixedSize(40, 40);
        qobject_cast<QHBoxLayout*>(card->layout())->insertWidget(0, image);
    }
    tiles->addWidget(card);
    QFrame* order = standardTile(QStringLiteral("order_id_tile"),
                                 m_content.orderIdLabel + QStringLiteral(": \n") + m_content.orderId,
                                 QString(), QString(), this);
    auto* copy = new QToolButton(order);
    copy->setObjectName(QStringLiteral("order_id_copy_button"));
    copy->setText(S::current().copy());
    const QString orderId = m_content.orderId;
    connect(copy, &QToolButton::clicked, this,
            [this, orderId] { ClipboardUtil::copyToClipboard(this, orderId); });
    qobject_cast<QHBoxLayout*>(order->layout())->addWidget(copy);
    tiles->addWidget(order);
    column->addLayout(tiles);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(24, 8, 24, 0);
    auto* envelope = new AssetImage(QStringLiteral("assets/images/envelope.svg"), std::nullopt, this);
    envelope->setObjectName(QStringLiteral("envelope_image"));
    envelope->setFixedHeight(64);
    footer->addWidget(envelope);
    auto* note = styled(S::current().qova_pay_card_email_delivered_message(),
                        QStringLiteral("email_delivery_note"), TextSlot::bodyLarge, this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    footer->addWidget(note);
    auto* close = new PrimaryButton(S::current().close(), ColorRole::primary, ColorRole::onPrimaryContainer, this);
    close->setObjectName(QStringLiteral("transaction_sent_close_button"));
    close->setAction(m_content.onClose);
    footer->addWidget(close);
    column->addLayout(footer);
}

} // namespace qv::kit
