#pragma once
// An image from the application's resources by its asset path (read from ":/" followed by the path),
// fitted inside the widget; SVGs may be tinted with a colour role. A missing
// image draws nothing and keeps its place.

#include "ui/classic/kit/theme_definitions.h"

#include <QWidget>

#include <optional>

namespace qv::kit {

class AssetImage : public QWidget {
    Q_OBJECT
public:
    AssetImage(const QString& path, std::optional<ColorRole> tint, QWidget* parent = nullptr);
    const QString& path() const { return m_path; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    std::optional<ColorRole> m_tint;
};

} // namespace qv::kit
