#pragma once
// A small activity spinner centred in its box; it turns only while it is shown.

#include "ui/classic/kit/theme_definitions.h"

#include <QWidget>

class QTimer;

namespace qv::kit {

class BusySpinner : public QWidget {
public:
    BusySpinner(int diameter, ColorRole color, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    ColorRole m_color;
    QTimer* m_timer;
    int m_angle = 0;
};

} // namespace qv::kit
