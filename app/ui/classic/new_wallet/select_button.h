#pragma once
// A full-width rounded row that calls its tap function: optional leading image, the text, and a small
// arrow at the end. A selected button is drawn in the primary colour.

#include <QPushButton>

#include <functional>
#include <optional>

class QLabel;

namespace qv {

namespace kit {
class AssetImage;
}

struct SelectButtonOptions {
    std::optional<QString> image = std::nullopt;
    bool isSelected = false;
    bool showTrailingIcon = true;
    int height = 60;
    int borderRadius = 18;
    QString key = {};
};

class SelectButton : public QPushButton {
    Q_OBJECT
public:
    SelectButton(std::function<void()> onTap, const QString& text, SelectButtonOptions options = {},
                 QWidget* parent = nullptr);

    QString shownText() const;
    void setShownText(const QString& text);
    bool isSelected() const { return m_options.isSelected; }
    void setSelected(bool selected);

private:
    void restyle();

    SelectButtonOptions m_options;
    QLabel* m_text;
    kit::AssetImage* m_arrow = nullptr;
};

} // namespace qv
