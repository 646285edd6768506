#pragma once
// A plain card of rows (network rows of the send flow's sheets): one rounded surface-container card,
// the rows in a column of their natural height, a thin indented divider between two rows. The rows
// draw no ground of their own, so the card's corners need no clipping.

#include <QList>
#include <QWidget>

namespace qv::newui {

class NetworkListCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 20;
    static constexpr int kDividerStartIndent = 48;
    static constexpr int kDividerEndIndent = 12;

    // The card takes the rows over.
    explicit NetworkListCard(const QList<QWidget*>& children, QWidget* parent = nullptr);
    const QList<QWidget*>& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QWidget*> m_rows;
};

} // namespace qv::newui
