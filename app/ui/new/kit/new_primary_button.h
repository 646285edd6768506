#pragma once
// The full-width main button of the newer interface, 52 high, with a busy and a disabled look.

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace qv::kit {
class BusySpinner;
}

namespace qv::newui {

class NewPrimaryButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    static constexpr qreal kRadius = 18;

    NewPrimaryButton(const QString& text, QColor backgroundColor, QColor textColor,
                     std::function<void()> onPressed = {}, QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed) { m_onPressed = std::move(onPressed); }
    // Shown before the caption, 10 apart; the button takes it over.
    void setImage(QWidget* image);
    QWidget* image() const { return m_image; }
    // Busy: a spinner in place of the content; the button stays pressable unless disabled too.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // Disabled: no action and the background at half alpha.
    void setDisabledState(bool disabled);
    bool isDisabledState() const { return m_disabled; }
    void setColors(QColor backgroundColor, QColor textColor);
    QColor paintedBackground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QColor m_background;
    QColor m_textColor;
    std::function<void()> m_onPressed;
    QWidget* m_image = nullptr;
    kit::BusySpinner* m_spinner = nullptr;
    bool m_loading = false;
    bool m_disabled = false;
};

} // namespace qv::newui
