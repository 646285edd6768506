#pragma once
// The classic buttons: the main action button, its variant with a busy state, the slide-to-confirm
// control that commits payments and swaps, and the "Done" button over a field.

#include "ui/classic/kit/theme_definitions.h"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;

namespace qv::kit {

// Full-width (at most 400) main action button, 52 high; colours are theme roles so that a theme switch
// re-styles it. Disabled: no action, both colours at half opacity.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 18;
    PrimaryButton(const QString& text, ColorRole background, ColorRole foreground, QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void setDisabledState(bool disabled);
    bool isDisabledState() const { return m_disabled; }
    void setColors(ColorRole background, ColorRole foreground);

protected:
    virtual void onClicked();
    bool m_disabled = false;
    std::function<void()> m_action;
};

// While loading it shows a spinner in the text colour instead of the text, takes no input and reports
// itself as not enabled; a press first takes the keyboard focus away, then runs the action.
class LoadingPrimaryButton : public PrimaryButton {
    Q_OBJECT
public:
    LoadingPrimaryButton(const QString& text, ColorRole background, ColorRole foreground,
                         QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // The text shown when not loading.
    void setLabel(const QString& text);
    const QString& label() const { return m_text; }

protected:
    void onClicked() override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    bool m_loading = false;
    QString m_text;
    QTimer* m_spin = nullptr;
    int m_angle = 0;
};

// The main button with an image before its text (15 apart), centred.
class PrimaryImageButton : public PrimaryButton {
    Q_OBJECT
public:
    PrimaryImageButton(QWidget* image, const QString& text, ColorRole background, ColorRole foreground,
                       QWidget* parent = nullptr);
    // The text beside the image, for a language change.
    void setLabel(const QString& text);

private:
    QLabel* m_label = nullptr;
};

// A 30 by 30 square button on surfaceContainerHighest with a 14-point icon, used for copy actions.
class RoundedIconButton : public QPushButton {
    Q_OBJECT
public:
    RoundedIconButton(const QIcon& icon, std::function<void()> action, QWidget* parent = nullptr);
};

// "Done" over the focused field: a press takes the keyboard focus away from it (what closes an on-screen
// keyboard elsewhere; here the field just stops taking keys).
class KeyboardDoneButton : public QPushButton {
    Q_OBJECT
public:
    explicit KeyboardDoneButton(QWidget* parent = nullptr);
};

class SlideKnob;

// Drag the knob to within 10 of the far end to complete; released earlier, it springs back to the start.
// With the platform's accessible navigation on it is a plain primary button instead.
class StandardSlideButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kKnobWidth = 42;
    static constexpr int kInset = 4;
    static constexpr int kCompleteSlack = 10;

    StandardSlideButton(const QString& text, const QString& accessibleModeText,
                        std::function<void()> onComplete, QWidget* parent = nullptr);

    void setTrackRole(std::optional<ColorRole> role);
    void setKnobRole(std::optional<ColorRole> role);
    void setDisabledState(bool disabled);
    bool isDisabledState() const { return m_disabled; }
    void setText(const QString& text);
    QString text() const { return m_text; }

    // The platform's accessible-navigation mode; the application sets it from its accessibility state.
    static void setAccessibleNavigation(bool on);
    static bool accessibleNavigation();

    qreal offset() const { return m_offset; }
    // Slider width S = width - 8; the knob's offset runs from 0 to S - 42.
    qreal maxOffset() const;
    void dragBy(qreal dx);
    void endDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeKnob();
    void updateMode();

    QString m_text;
    std::function<void()> m_onComplete;
    std::optional<ColorRole> m_trackRole;
    std::optional<ColorRole> m_knobRole;
    bool m_disabled = false;
    qreal m_offset = 0;
    SlideKnob* m_knob;
    PrimaryButton* m_accessibleButton;
};

} // namespace qv::kit
