#pragma once
// A square icon button, its corners as round as it is big, with an optional caption under it; used for
// close, back and action icons.

#include "ui/new/kit/kit_style.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace qv::newui {

struct ModernButtonOptions {
    // A vector asset; drawn as large as the button unless iconSize says otherwise.
    QString iconPath;
    // Used when there is no iconPath; drawn at two thirds of the button.
    KitIcon icon;
    // None disables the button.
    std::function<void()> onPressed;
    std::optional<QColor> iconColor;       // default: primary
    std::optional<QColor> backgroundColor; // default: surface container, else surface
    std::optional<qreal> iconSize;
    QString label;
    std::optional<QString> semanticLabel; // default: label
};

class ModernButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kLabelGap = 8;

    ModernButton(qreal size, ModernButtonOptions options, QWidget* parent = nullptr);

    qreal buttonSize() const { return m_size; }
    qreal iconSize() const;
    QColor iconColor() const;
    QColor backgroundColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
    ModernButtonOptions m_options;
};

} // namespace qv::newui
