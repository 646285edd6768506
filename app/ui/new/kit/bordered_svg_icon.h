#pragma once
// A vector icon with a rim of the background colour, for icons laid over other images: the icon at the
// box's full size in the surface colour, and over it at its own size in the on-surface colour.

#include <QWidget>

namespace qv::newui {

class BorderedSvgIcon : public QWidget {
    Q_OBJECT
public:
    // The box is the icon plus the border on each side (36 and 6 give 48).
    BorderedSvgIcon(const QString& iconPath, qreal size, qreal borderWidth, QWidget* parent = nullptr);

    qreal boxSize() const { return m_size + 2 * m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    qreal m_size;
    qreal m_border;
};

} // namespace qv::newui
