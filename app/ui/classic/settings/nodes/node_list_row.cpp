#include "ui/classic/settings/nodes/node_list_row.h"

#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/kit_style.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

namespace qv {

QString nodeHostPort(const Node& node) {
    const QUrl uri = node.uri();
    if (uri.host().isEmpty())
        return node.hasUriRaw() ? node.uriRaw() : QString();
    return uri.port() >= 0 ? uri.host() + QLatin1Char(':') + QString::number(uri.port()) : uri.host();
}

QString nodeRowTitle(const Node& node) {
    if (node.label && !node.label->isEmpty())
        return *node.label;
    return nodeHostPort(node);
}

void NodeListModel::setRows(std::vector<NodeRowData> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int NodeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant NodeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const NodeRowData& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return nodeRowTitle(row.node);
    case Qt::AccessibleTextRole: {
        QString text = nodeRowTitle(row.node);
        if (row.node.label && !row.node.label->isEmpty())
            text += QStringLiteral(", ") + nodeHostPort(row.node);
        if (row.selected)
            text += QStringLiteral(", current node");
        if (row.badge) {
            const QString file = row.badge->lightIcon.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
            text += QStringLiteral(", ") + file;
        }
        return text;
    }
    case NodeIdRole:
        return row.node.id;
    case SubtitleRole:
        return row.node.label && !row.node.label->isEmpty() ? nodeHostPort(row.node) : QString();
    case BadgeRole:
        if (!row.badge)
            return {};
        return kit::ThemeX::currentTheme().isDark() ? row.badge->darkIcon : row.badge->lightIcon;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

bool NodeListRow::onMore(const QRect& rowRect, const QPoint& point) {
    return point.x() >= rowRect.right() - kMoreWidth;
}

QSize NodeListRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kHeight};
}

void NodeListRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    using kit::ColorRole;
    const auto* model = qobject_cast<const NodeListModel*>(index.model());
    if (!model)
        return;
    const NodeRowData& row = model->rows()[static_cast<size_t>(index.row())];
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
        painter->fillRect(r, newui::withAlpha(newui::themeColor(ColorRole::onSurface), 14));
    if ((option.state & QStyle::State_HasFocus) && newui::hasKeyboardFocus(option.widget)) {
        painter->setPen(QPen(newui::themeColor(ColorRole::primary), 2));
        painter->drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 10, 10);
    }
    int x = r.left() + 16;
    const int midY = r.center().y();
    if (row.selected) {
        const QRectF box(x + 4, midY - 8, 16, 16);
        newui::KitIcon::check().paint(*painter, box, newui::themeColor(ColorRole::primary));
    }
    x += 24 + 10;

    // Trailing: the "more" mark, then the badge before it.
    const QRectF more(r.right() - kMoreWidth + 8, midY - 12, 24, 24);
    painter->setPen(Qt::NoPen);
    painter->setBrush(newui::themeColor(ColorRole::onSurfaceVariant));
    for (int dot = -1; dot <= 1; ++dot)
        painter->drawEllipse(QPointF(more.center().x(), more.center().y() + dot * 6), 2.0, 2.0);
    int textRight = static_cast<int>(more.left()) - 8;
    const QString badge = index.data(NodeListModel::BadgeRole).toString();
    if (!badge.isEmpty()) {
        const QRectF badgeBox(textRight - 24, midY - 12, 24, 24);
        QSvgRenderer renderer(QStringLiteral(":/") + badge); // in its own colours
        if (renderer.isValid())
            renderer.render(painter, badgeBox);
        textRight = static_cast<int>(badgeBox.left()) - 8;
    }

    const QString title = nodeRowTitle(row.node);
    const QString subtitle = index.data(NodeListModel::SubtitleRole).toString();
    QFont titleFont = option.font;
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    QFont subFont = option.font;
    subFont.setPixelSize(11);
    const QFontMetrics titleMetrics(titleFont);
    const QString mark = row.node.isOfficial ? QStringLiteral("assets/new-ui/official_node.svg")
                         : row.node.isBuiltin ? QStringLiteral("assets/new-ui/default_node.svg")
                                              : QString();
    const int markRoom = mark.isEmpty() ? 0 : 24 + 6;
    const int titleWidth = std::max(0, textRight - x - markRoom);
    const QString shown = titleMetrics.elidedText(title, Qt::ElideRight, titleWidth);
    const int titleTop = subtitle.isEmpty() ? midY - titleMetrics.height() / 2 : midY - titleMetrics.height();
    painter->setFont(titleFont);
    painter->setPen(newui::themeColor(ColorRole::onSurface));
    painter->drawText(QRect(x, titleTop, titleWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (!mark.isEmpty()) {
        const int markX = x + titleMetrics.horizontalAdvance(shown) + 6;
        newui::paintTintedSvg(*painter, mark, QRectF(markX, titleTop + titleMetrics.height() / 2.0 - 12, 24, 24),
                              newui::themeColor(ColorRole::primary));
    }
    if (!subtitle.isEmpty()) {
        const QFontMetrics subMetrics(subFont);
        painter->setFont(subFont);
        painter->setPen(newui::themeColor(ColorRole::onSurfaceVariant));
        painter->drawText(QRect(x, midY + 2, std::max(0, textRight - x), subMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          subMetrics.elidedText(subtitle, Qt::ElideRight, std::max(0, textRight - x)));
    }
    painter->restore();
}

} // namespace qv
