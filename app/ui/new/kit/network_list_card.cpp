#include "ui/new/kit/network_list_card.h"

#include "ui/new/kit/kit_style.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

// A one-point line in the surface-container-high colour, indented at both ends.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("network_list_card_divider"));
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int start = layoutDirection() == Qt::RightToLeft ? NetworkListCard::kDividerEndIndent
                                                               : NetworkListCard::kDividerStartIndent;
        const int end = layoutDirection() == Qt::RightToLeft ? NetworkListCard::kDividerStartIndent
                                                             : NetworkListCard::kDividerEndIndent;
        painter.fillRect(QRect(start, 0, width() - start - end, 1),
                         themeColor(kit::ColorRole::surfaceContainerHigh));
    }
};

} // namespace

NetworkListCard::NetworkListCard(const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent), m_rows(children) {
    setObjectName(QStringLiteral("network_list_card"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i > 0)
            column->addWidget(new Divider(this));
        m_rows[i]->setParent(this);
        column->addWidget(m_rows[i]);
    }
}

void NetworkListCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(kit::ColorRole::surfaceContainer));
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace qv::newui
