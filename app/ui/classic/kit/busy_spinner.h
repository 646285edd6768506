#pragma once
// A small activity spinner centred in its box; it turns only while it is shown.

#include "ui/classic/kit/theme_definitions.h"

#include <QColor>
#include <QWidget>

class QTimer;

namespace qv::kit {

class BusySpinner : public QWidget {
public:
    BusySpinner(int diameter, ColorRole color, QWidget* parent = nullptr, int strokeWidth = 2);
    // Drawn in a colour of its own instead of the role's (screens with a palette of their own).
    void setColor(const QColor& color);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    ColorRole m_color;
    QColor m_ownColor;
    int m_strokeWidth;
    QTimer* m_timer;
    int m_angle = 0;
};

// The page-sized spinner: a thick arc in the primary colour in a 36 by 36 box.
class BusyIndicator : public BusySpinner {
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
};

} // namespace qv::kit
