#pragma once
// A turning arc in the primary colour, 36 by 36, for as long as it is shown.

#include <QWidget>

class QTimer;

namespace qv::kit {

class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

} // namespace qv::kit
