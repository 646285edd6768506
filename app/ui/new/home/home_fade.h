#pragma once
// A cross-fade of a widget's look (what it showed before a change fades out over what it shows after), and
// a widget that grows in and shrinks away.

#include <QObject>

#include <functional>

class QVariantAnimation;
class QWidget;

namespace qv::newui {

// Runs `change`; while the widget is shown and animations run, a picture of the widget as it was lies
// over it and fades out in `ms` (ease-out), then goes. The cover, or null when there is none.
QWidget* crossFade(QWidget* widget, int ms, const std::function<void()>& change);

// Shows or hides the widget by growing it from nothing to its height, or shrinking it to nothing, in
// `ms` (ease-out); at once while animations are off or its window is not shown. A change of mind halfway
// starts from the height reached.
void growVisible(QWidget* widget, bool shown, int ms);

// A number a widget paints with (an opacity, a scale, a blend of two colours) that eases (ease-out) to
// each new target in `ms`, repainting the widget as it goes; it jumps at once while animations are off
// or the widget is not shown. A new target halfway starts from the value reached.
class Tween : public QObject {
public:
    Tween(QWidget* widget, int ms, double value);
    double value() const { return m_value; }
    double target() const { return m_target; }
    bool running() const;
    void setTarget(double target);
    // Stops where it is and stands at `value`, as its target too.
    void jump(double value);
    // Called with each new value after the repaint is asked for.
    void onValue(std::function<void(double)> f) { m_onValue = std::move(f); }

private:
    void apply(double value);

    QWidget* m_widget;
    int m_ms;
    double m_value;
    double m_target;
    QVariantAnimation* m_animation;
    std::function<void(double)> m_onValue;
};

} // namespace qv::newui
