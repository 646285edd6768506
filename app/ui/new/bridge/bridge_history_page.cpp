#include "ui/new/bridge/bridge_history_page.h"

#include "l10n/texts.h"
#include "ui/new/bridge/bridge_parts.h"

#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/sheet_texts.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace qv::newui {

namespace {

const QColor kGreen(0xFF12A439);
const QColor kAmber(0xFFFFB84E);

QWidget* chainIcon(const QString& chainName, int size, QWidget* parent) {
    kit::QovaImageOptions options;
    options.width = size;
    options.height = size;
    auto* icon = new kit::QovaImageWidget(bridgeChainIconPath(chainName), options, parent);
    icon->setFixedSize(size, size);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

QString nameOr(const ChainNameLookup& lookup, int chainId) {
    const QString name = lookup ? lookup(chainId) : QString();
    return name.isEmpty() ? QString::number(chainId) : name;
}

QLabel* dot(const QColor& color, const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setFixedSize(8, 8);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 4px; }").arg(color.name()));
    return label;
}

} // namespace

QWidget* bridgeBackButton(std::function<void()> onPressed, const QString& objectName) {
    ModernButtonOptions back;
    back.icon = KitIcon::backIos();
    back.iconColor = themeColor(kit::ColorRole::onSurfaceVariant);
    back.semanticLabel = S::current().seed_alert_back();
    back.onPressed = std::move(onPressed);
    auto* button = new ModernButton(40, back);
    button->setObjectName(objectName);
    // A bridge page stays open while the language may change: its back button is told again.
    kit::followLanguage(button, [objectName] {
        return kit::NamedTexts{{objectName, S::current().seed_alert_back()}};
    });
    return button;
}

KitIcon bridgeHistoryIcon() {
    return {QStringLiteral("history"), [](QPainter& p, const QRectF& b, const QColor& c) {
                const qreal w = b.width();
                const qreal r = 0.36 * w;
                const QPointF m = b.center();
                const QRectF face(m - QPointF(r, r), QSizeF(2 * r, 2 * r));
                QPen pen(c, std::max(1.5, w / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                // The face, open on the left where the arrow turns back (counter-clockwise).
                constexpr qreal start = 160;
                p.drawArc(face, int(start * 16), -300 * 16);
                p.drawLine(m, m + QPointF(0, -0.22 * w));
                p.drawLine(m, m + QPointF(0.15 * w, 0.1 * w));
                const qreal angle = qDegreesToRadians(start);
                const QPointF tip = m + QPointF(r * std::cos(angle), -r * std::sin(angle));
                const QPointF along(-std::sin(angle), -std::cos(angle));
                const QPointF across(-along.y(), along.x());
                const qreal a = 0.16 * w;
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                p.drawPolygon(QPolygonF{tip + along * a, tip + across * a * 0.9 - along * a * 0.15,
                                        tip - across * a * 0.9 - along * a * 0.15});
            }};
}

QString bridgeChainIconPath(const QString& chainName) {
    return QStringLiteral("assets/new-ui/crypto_full_icons/") + chainName.toLower() + QStringLiteral(".svg");
}

QString bridgeChainBadgePath(const QString& chainName) {
    return QStringLiteral("assets/new-ui/chain_badges/") + chainName.toLower() + QStringLiteral(".svg");
}

void clearBridgeLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearBridgeLayout(inner);
        }
        delete item;
    }
}

ChainNameLookup registryChainNames() {
    return [](int chainId) -> QString {
        EVM* proxy = evm();
        if (!proxy)
            return {};
        const std::optional<ChainInfo> info = proxy->getChainInfoByChainId(chainId);
        return info ? info->name : QString();
    };
}

// ---- TransferHistoryRow ----

QColor TransferHistoryRow::statusColor(const QString& status) {
    if (status == QLatin1String("completed"))
        return kGreen;
    if (status == QLatin1String("failed"))
        return themeColor(kit::ColorRole::error);
    return kAmber;
}

TransferHistoryRow::TransferHistoryRow(const BridgeTransfer& transfer, const ChainNameLookup& chainName,
                                       std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("bridge_transfer_row_") + transfer.id);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const QString source = nameOr(chainName, int(transfer.sourceChainId));
    const QString destination = nameOr(chainName, int(transfer.destinationChainId));
    setAccessibleName(source + QStringLiteral(" \u2192 ") + destination + QLatin1Char(' ') + transfer.amount +
                      QLatin1Char(' ') + transfer.tokenSymbol);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* icons = new QWidget;
    icons->setFixedSize(42, 42);
    icons->setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget* from = chainIcon(source, 28, icons);
    from->move(0, 0);
    // The destination as a smaller coin at the source's lower right, ringed in the row's colour so that
    // it covers no more than the source's edge, never its letters.
    auto* ring = new QWidget(icons);
    ring->setObjectName(QStringLiteral("bridge_transfer_destination_ring"));
    ring->setAttribute(Qt::WA_StyledBackground);
    ring->setStyleSheet(
        QStringLiteral("#bridge_transfer_destination_ring { background: %1; border-radius: 12px; }")
            .arg(roleOrSurface(kit::ColorRole::cardGradientColorSecondary).name()));
    ring->setGeometry(18, 18, 24, 24);
    QWidget* to = chainIcon(destination, 20, ring);
    to->move(2, 2);
    row->addWidget(icons);

    const QColor text = themeColor(kit::ColorRole::onSurface);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* first = new QHBoxLayout;
    first->addWidget(kitLabel(source + QStringLiteral(" \u2192 ") + destination, 16, 500, text,
                              QStringLiteral("bridge_transfer_chains")));
    first->addStretch();
    first->addWidget(kitLabel(transfer.amount + QLatin1Char(' ') + transfer.tokenSymbol, 16, 500, text,
                              QStringLiteral("bridge_transfer_amount")));
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    QLabel* statusDot = dot(statusColor(transfer.status), QStringLiteral("bridge_transfer_status_dot"));
    // A ring in the surface colour around the dot.
    statusDot->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 5px; border: 1.5px solid %2; }")
            .arg(statusColor(transfer.status).name(), themeColor(kit::ColorRole::surface).name()));
    statusDot->setFixedSize(10, 10);
    second->addWidget(statusDot);
    second->addWidget(
        kitLabel(bridgeStatusLabel(transfer.status), 14, 500, dim, QStringLiteral("bridge_transfer_status")));
    second->addStretch();
    second->addWidget(kitLabel(transfer.createdAt.toLocalTime().toString(QStringLiteral("HH:mm")), 14, 400,
                               dim, QStringLiteral("bridge_transfer_time")));
    column->addLayout(second);
    row->addLayout(column, 1);
}

void TransferHistoryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, roleOrSurface(kit::ColorRole::cardGradientColorPrimary));
    gradient.setColorAt(1, roleOrSurface(kit::ColorRole::cardGradientColorSecondary));
    QPainterPath path;
    path.addRoundedRect(box, 20, 20);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(
        hasFocus() ? themeColor(kit::ColorRole::primary) : themeColor(kit::ColorRole::outlineVariant), 1));
    painter.drawPath(path);
}

void TransferHistoryRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void TransferHistoryRow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- BridgeHistoryPage ----

BridgeHistoryPage::BridgeHistoryPage(std::shared_ptr<BridgeHistoryViewModelInterface> viewModel,
                                     ChainNameLookup chainName, OpenDetails openDetails, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_chainName(std::move(chainName)),
      m_openDetails(std::move(openDetails)) {
    setObjectName(QStringLiteral("bridge_history_page"));
    ModalTopBarOptions bar;
    bar.leadingWidget = bridgeBackButton([this] { popPageOf(this); }, objectName() + QStringLiteral("_back"));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(18, 8, 18, 8);
    m_column->setSpacing(0);
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ModalTopBar(tr("Bridge history"), bar));
    outer->addWidget(scroll, 1);
    setAutoFillBackground(true);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, themeColor(kit::ColorRole::surface));
    setPalette(surface);
    m_autorun = reactive::autorun([this] { rebuild(); });
}

void BridgeHistoryPage::rebuild() {
    const bool empty = m_viewModel->isEmpty();
    const std::vector<BridgeTransfer> active = m_viewModel->activeTransfers();
    const std::vector<BridgeTransfer> past = m_viewModel->pastTransfers();
    clearBridgeLayout(m_column);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);
    if (empty) {
        QLabel* none =
            kitLabel(tr("No bridge transfers yet."), 16, 400, dim, QStringLiteral("bridge_history_empty"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(24, 24, 24, 24);
        m_column->addWidget(none);
        m_column->addStretch();
        return;
    }
    const auto section = [&](const QString& heading, const QString& key,
                             const std::vector<BridgeTransfer>& list, int above) {
        if (list.empty())
            return;
        m_column->addSpacing(above);
        m_column->addWidget(kitLabel(heading, 14, 600, dim, key));
        m_column->addSpacing(8);
        for (const BridgeTransfer& transfer : list) {
            m_column->addWidget(new TransferHistoryRow(transfer, m_chainName, [this, transfer] {
                if (m_openDetails)
                    m_openDetails(this, transfer);
            }));
            m_column->addSpacing(16);
        }
    };
    section(tr("In progress"), QStringLiteral("bridge_history_in_progress"), active, 0);
    section(tr("Past"), QStringLiteral("bridge_history_past"), past, active.empty() ? 0 : 16);
    m_column->addStretch();
}

// ---- BridgeDetailPage ----

BridgeDetailPage::BridgeDetailPage(std::shared_ptr<BridgeDetailsViewModelInterface> viewModel,
                                   QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("bridge_detail_page"));
    ModalTopBarOptions bar;
    bar.leadingWidget = bridgeBackButton(
        [this] {
            if (ModalSheet* sheet = ModalSheet::of(this))
                sheet->close();
            else
                popPageOf(this);
        },
        objectName() + QStringLiteral("_back"));
    auto* body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(16, 0, 16, 16);
    m_column->setSpacing(16);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ModalTopBar(tr("Bridge Transfer Details"), bar));
    outer->addWidget(body, 1);
    m_autorun = reactive::autorun([this] { rebuild(); });
}

void BridgeDetailPage::rebuild() {
    const std::vector<BridgeDetailItem> items = m_viewModel->items();
    clearBridgeLayout(m_column);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);
    QList<kit::ListItem> details;
    QList<kit::ListItem> links;
    for (const BridgeDetailItem& item : items) {
        kit::ListItemRegularRow row;
        row.key = item.kind == BridgeDetailItem::Kind::link ? QStringLiteral("view tx on") : item.title;
        row.label = item.title;
        if (item.kind == BridgeDetailItem::Kind::link) {
            row.showArrow = false;
            row.trailingView = [](QWidget* parent) -> QWidget* {
                kit::QovaImageOptions options;
                options.width = 10;
                options.height = 10;
                options.color = themeColor(kit::ColorRole::primary);
                auto* arrow =
                    new kit::QovaImageWidget(QStringLiteral("assets/new-ui/link_arrow.svg"), options, parent);
                arrow->setFixedSize(10, 10);
                return arrow;
            };
            row.onTap = item.action;
            links.append(row);
            continue;
        }
        row.showArrow = false;
        const QString value = item.value;
        const bool completed = value.contains(QStringLiteral("Completed"));
        const bool initiated = !completed && value.contains(QStringLiteral("initiated"));
        if (item.kind == BridgeDetailItem::Kind::address) {
            row.bottomView = [value](QWidget* parent) -> QWidget* {
                QLabel* address = kit::buildSegmentedAddress(value, WalletType::none, parent);
                address->setFont(kitFont(12, 400));
                address->setWordWrap(true);
                return address;
            };
        } else if (completed || initiated) {
            const QColor color = completed ? kGreen : kAmber;
            row.bottomView = [value, color, dim](QWidget* parent) -> QWidget* {
                auto* line = new QWidget(parent);
                auto* layout = new QHBoxLayout(line);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(8);
                layout->addWidget(dot(color, QStringLiteral("bridge_detail_status_dot")));
                QLabel* text = kitLabel(value, 14, 400, dim, QStringLiteral("bridge_detail_status_value"));
                text->setWordWrap(true);
                layout->addWidget(text, 1);
                return line;
            };
        } else {
            QString shown = value;
            if (!shown.isEmpty())
                shown[0] = shown[0].toUpper();
            row.trailingText = shown;
        }
        row.onTap = [this, value] { kit::ClipboardUtil::copyToClipboard(this, value); };
        details.append(row);
    }
    kit::NewListSections::Sections sections;
    sections.append({QString(), details});
    if (!links.isEmpty())
        sections.append({QString(), links});
    auto* list = new kit::NewListSections(sections);
    list->setObjectName(QStringLiteral("bridge_detail_sections"));
    m_column->addWidget(list);
    // The sheet may be taller than the rows.
    m_column->addStretch(1);
}

} // namespace qv::newui
