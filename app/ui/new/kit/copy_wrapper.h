#pragma once
// Makes a view copy a text to the clipboard on a tap (or a long press) and lets it show a copied look
// for 1.2 s after each copy.

#include <qvreactive/scheduler.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace qv::newui {

class CopyWrapper : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 1200;

    using Builder = std::function<QWidget*(bool copied)>;
    // The copy action is empty when there is nothing to copy.
    using ActionBuilder = std::function<QWidget*(bool copied, std::function<void()> copy)>;

    struct Options {
        std::optional<QString> clipboardData;
        bool longPressToCopy = false;
        Builder builder;
        ActionBuilder actionBuilder;
        // Where the 1.2 s reset is timed; the thread's default scheduler when none.
        reactive::Scheduler* scheduler = nullptr;
    };

    explicit CopyWrapper(Options options, QWidget* parent = nullptr);
    ~CopyWrapper() override;

    bool copied() const { return m_copied; }
    QWidget* view() const { return m_view; }
    bool canCopy() const { return m_options.clipboardData.has_value(); }
    // Whether the wrapper's own gestures copy (a view from `actionBuilder` wires the action itself), and
    // by a tap rather than a long press.
    bool copiesByAnyGesture() const { return canCopy() && !m_options.actionBuilder; }
    bool copiesByTap() const { return copiesByAnyGesture() && !m_options.longPressToCopy; }
    // The accessibility action that copies.
    static QString copyActionName();
    // Copies (not as sensitive data), plays a medium haptic, shows the copied look.
    void copy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Space or Return copies for keyboard users.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();

    Options m_options;
    QWidget* m_view = nullptr;
    bool m_copied = false;
    QTimer* m_longPress;
    bool m_longPressFired = false;
    // Reset tasks scheduled elsewhere check it before touching the wrapper.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<reactive::Scheduler> m_ownScheduler;
};

} // namespace qv::newui
