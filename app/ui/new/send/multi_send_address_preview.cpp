#include "ui/new/send/multi_send_address_preview.h"

#include "l10n/texts.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/send/send_totals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

namespace {
QFont monoFont(qreal size) {
    QFont font = kitFont(size, QFont::Normal);
    font.setFamilies(kit::monospaceFontFamilies());
    return kit::addressFont(font);
}
} // namespace

MultiSendAddressPreview::MultiSendAddressPreview(int position, const QString& address, const QString& amount,
                                                 const QString& fiat, QWidget* parent)
    : QWidget(parent), m_address(address) {
    setObjectName(QStringLiteral("multi_send_address_preview_%1").arg(position));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(4);
    m_left = new QVBoxLayout;
    m_left->setSpacing(2);
    auto* number =
        kitLabel(QString::number(position) + QLatin1Char(':'), 14, QFont::Normal,
                 themeColor(ColorRole::onSurface), QStringLiteral("multi_send_address_position"), this);
    number->setFont(monoFont(14));
    m_left->addWidget(number);
    m_collapsed = new QPushButton(middleTruncate(address), this);
    m_collapsed->setObjectName(QStringLiteral("multi_send_address_short"));
    m_collapsed->setFont(monoFont(14));
    m_collapsed->setCursor(Qt::PointingHandCursor);
    m_collapsed->setAccessibleName(address);
    m_collapsed->setAccessibleDescription(S::current().show_full_address());
    m_collapsed->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; background: transparent; border: none; text-align: left; padding: 0; }")
            .arg(kit::cssColor(themeColor(ColorRole::primary))));
    connect(m_collapsed, &QPushButton::clicked, this, [this] { expand(); });
    m_left->addWidget(m_collapsed);
    row->addLayout(m_left, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* amountLabel = kitLabel(amount, 14, QFont::Medium, themeColor(ColorRole::onSurface),
                                 QStringLiteral("multi_send_address_amount"), this);
    auto* fiatLabel = kitLabel(fiat, 12, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                               QStringLiteral("multi_send_address_fiat"), this);
    for (QLabel* label : {amountLabel, fiatLabel}) {
        label->setAlignment(Qt::AlignRight);
        right->addWidget(label, 0, Qt::AlignRight);
    }
    right->addStretch(1);
    row->addLayout(right);
}

void MultiSendAddressPreview::expand() {
    // An expanded row stays expanded.
    if (m_expanded)
        return;
    m_expanded = true;
    m_collapsed->hide();
    QLabel* full = kit::buildSegmentedAddress(m_address, WalletType::none, this);
    full->setObjectName(QStringLiteral("multi_send_address_full"));
    full->setFont(monoFont(12));
    full->setWordWrap(true);
    m_left->addWidget(full);
    full->show();
}

} // namespace qv::newui
