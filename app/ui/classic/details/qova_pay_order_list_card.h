#pragma once
// The picture card of a gift-card order: 16:9, the first card's image (an asset, or an https address
// fetched through the kit's loader; any other address gets the plain background) under a gradient, and
// the order's one-line labels.

#include "ui/classic/kit/web_image.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv {

struct QovaPayOrderListCardData {
    QString orderId;
    QString createdAt;
    QString quantity;
    QString total;
    QString pair;
    bool lightTheme = true;
    std::function<void(QWidget* context)> onTap;
    std::optional<QString> imageUrl;
};

class QovaPayOrderListCard : public QWidget {
    Q_OBJECT
public:
    QovaPayOrderListCard(QovaPayOrderListCardData data, kit::WebImageLoaderPtr loader,
                         QWidget* parent = nullptr);

    // Whether an image is asked for (an asset or an https address) and whether it has come.
    bool hasImage() const { return m_wantsImage; }
    bool imageShown() const { return !m_image.isNull(); }
    // The label texts as drawn (elided to their room).
    QStringList shownLabels() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Label {
        QString text;
        QRectF rect;
        int size;
        int weight;
        qreal radius;
        qreal backgroundOpacity;
    };
    QList<Label> layoutLabels() const;
    QRectF cardRect() const;

    QovaPayOrderListCardData m_data;
    bool m_wantsImage = false;
    QPixmap m_image;
};

} // namespace qv
