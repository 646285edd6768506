#pragma once
// One node of the node list, drawn by a single delegate over a list model: the check mark of the current
// node, the label or host and port, the official or built-in mark, the speed badge and the "more" mark
// that opens the editor.

#include "app_core/node_list_view_model.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace qv {

struct NodeRowData {
    Node node;
    bool selected = false;
    std::optional<NodeSpeed> badge;
};

// The title a row shows: the label, else the host and port.
QString nodeRowTitle(const Node& node);
// The host and port of the node's address.
QString nodeHostPort(const Node& node);

class NodeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NodeIdRole = Qt::UserRole + 1, SubtitleRole, BadgeRole, SelectedRole };
    explicit NodeListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(std::vector<NodeRowData> rows);
    const std::vector<NodeRowData>& rows() const { return m_rows; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<NodeRowData> m_rows;
};

class NodeListRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static constexpr int kMoreWidth = 40;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Whether a point of a row (in the view's coordinates) lies on the "more" mark.
    static bool onMore(const QRect& rowRect, const QPoint& point);
};

} // namespace qv
