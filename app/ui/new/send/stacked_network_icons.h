#pragma once
// A row of overlapping network icons, each later one drawn over the one before.

#include <QStringList>
#include <QWidget>

namespace qv::newui {

class StackedNetworkIcons : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 50;
    // The distance between the left edges of two neighbouring icons.
    static constexpr int kStep = 34;

    explicit StackedNetworkIcons(QStringList iconPaths, QWidget* parent = nullptr);
    const QStringList& iconPaths() const { return m_iconPaths; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_iconPaths;
};

} // namespace qv::newui
