#pragma once
// Two information panels: a warning in the theme's warning colours, and a titled value with a copy
// action.

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qv::kit {

struct WarningBoxOptions {
    // None: the theme's onSurface.
    std::optional<QColor> textColor = std::nullopt;
    Qt::Alignment textAlign = Qt::AlignCenter;
    int iconSize = 64;
    QMargins padding = QMargins(12, 8, 12, 8);
    int spacing = 6;
    int fontWeight = 800;
};

class WarningBox : public QWidget {
    Q_OBJECT
public:
    WarningBox(const QString& content, bool showBorder, bool showIcon, WarningBoxOptions options = {},
               QWidget* parent = nullptr);

    QColor textColor() const;
    QLabel* contentLabel() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_showBorder;
    WarningBoxOptions m_options;
    QLabel* m_label;
};

class TextInfoBox : public QWidget {
    Q_OBJECT
public:
    TextInfoBox(const QString& title, const QString& value, std::function<void(QWidget* context)> onCopy,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv::kit
