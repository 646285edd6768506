#pragma once
// The on/off controls of the classic kit. All but CheckboxWidget show the value they are given and
// report the wanted new value; the page sets the new value back. CheckboxWidget keeps its own value
// from the moment it is made.

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QVariantAnimation;

class QLabel;

namespace qv::kit {

struct StandardCheckboxOptions {
    bool gradientBackground = false;
    std::optional<QColor> borderColor = std::nullopt;
    std::optional<QColor> checkColor = std::nullopt;
    std::optional<QColor> captionColor = std::nullopt;
};

// A box of 24 with corners of 8 and, when the caption is not empty, the caption 10 to its right.
class StandardCheckbox : public QAbstractButton {
    Q_OBJECT
public:
    using Options = StandardCheckboxOptions;

    StandardCheckbox(bool value, const QString& caption, std::function<void(bool)> onChanged,
                     Options options = {}, QWidget* parent = nullptr);

    bool value() const { return isChecked(); }
    void setValue(bool value);
    // As wide as the caption on one line; a narrower row wraps it.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    Options m_options;
    QWidget* m_box;
    QLabel* m_caption = nullptr;
};

// A circle of 24: filled with the primary colour and a check mark when checked.
class NewSimpleCheckbox : public QAbstractButton {
    Q_OBJECT
public:
    NewSimpleCheckbox(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    bool value() const { return isChecked(); }
    void setValue(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
};

// A check mark in a circle of 20 when checked; nothing at all, taking no space, when not. Taps go to
// the row it sits in.
class RoundedCheckbox : public QAbstractButton {
    Q_OBJECT
public:
    explicit RoundedCheckbox(bool value, QWidget* parent = nullptr);

    bool value() const { return isChecked(); }
    void setValue(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A full-width row with a box and a caption; it holds its own value, which a tap flips.
class CheckboxWidget : public QAbstractButton {
    Q_OBJECT
public:
    CheckboxWidget(bool value, const QString& caption, std::function<void(bool)> onChanged,
                   QWidget* parent = nullptr);

    bool value() const { return isChecked(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_box;
};

// A 50 by 28 switch. A tap only reports itself; the page flips the value, and the thumb and the track
// colour then move over 250 ms.
class StandardSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 250;

    StandardSwitch(bool value, std::function<void()> onTap,
                   std::optional<QColor> inactiveColor = std::nullopt, QWidget* parent = nullptr);

    bool value() const { return isChecked(); }
    void setValue(bool value);
    // 0 with the thumb at the left, 1 at the right.
    qreal position() const { return m_position; }
    QColor trackColor() const;
    QColor thumbColor() const;

    QSize sizeHint() const override { return {50, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    std::optional<QColor> m_inactiveColor;
    qreal m_position;
    QVariantAnimation* m_animation;
};

} // namespace qv::kit
