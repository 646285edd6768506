#pragma once
// Waits until what moves in the application's windows has come to rest and the rest is painted: a sheet's
// rise or settle, a navigator's slide, a dropdown's growth, a fade. Each of them is a QAbstractAnimation
// owned by a widget of its window (or by that widget's graphics effect), so the end of all of them is
// seen in the object tree, however long a loaded machine takes to play them. What turns by a QTimer (a
// busy spinner) turns for as long as its work lasts and is not waited for, nor is an animation without end.

#include "wait_until.h"

#include <QAbstractAnimation>
#include <QAnimationGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qv::test {

// An animation that plays to an end: neither it nor a group holding it repeats for ever (a swipe's hint)
// or has no length (a style's busy progress bar, which moves until its work is done).
inline bool endsByItself(const QAbstractAnimation& animation) {
    for (const QAbstractAnimation* a = &animation; a; a = a->group()) {
        if (a->loopCount() < 0 || a->duration() < 0)
            return false;
    }
    return true;
}

// The animations under the application's top-level widgets, shown or not, that run now and end by
// themselves; a paused one waits for its owner, not for time.
inline QList<QAbstractAnimation*> runningAnimations() {
    QList<QAbstractAnimation*> running;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QAbstractAnimation* animation : top->findChildren<QAbstractAnimation*>()) {
            if (animation->state() == QAbstractAnimation::Running && endsByItself(*animation))
                running.append(animation);
        }
    }
    return running;
}

// "QPropertyAnimation 'name' of ModalSheet 'modal_sheet_overlay' at 120 of 200 ms" for a failure's text.
inline std::string describeAnimation(const QAbstractAnimation& animation) {
    std::string text = animation.metaObject()->className();
    if (!animation.objectName().isEmpty())
        text += " '" + animation.objectName().toStdString() + "'";
    if (const QObject* owner = animation.parent()) {
        text += std::string(" of ") + owner->metaObject()->className();
        if (!owner->objectName().isEmpty())
            text += " '" + owner->objectName().toStdString() + "'";
    }
    return text + " at " + std::to_string(animation.currentTime()) + " of " +
           std::to_string(animation.totalDuration()) + " ms";
}

// Waits until no animation that ends by itself runs, also once what the last ones' ends posted has been
// handled (an end may lay the page out anew, hide a layer or start the next animation); then every shown
// top-level window, once exposed, is painted anew and flushed to its screen. Fails, naming what still
// moves, when that takes longer than timeoutMs: nothing the interface plays lasts a fraction of that.
inline ::testing::AssertionResult waitForAnimationsToEnd(int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    const auto left = [&] { return std::max<qint64>(1, timeoutMs - timer.elapsed()); };
    for (;;) {
        if (!QTest::qWaitFor([] { return runningAnimations().isEmpty(); }, int(left())) ||
            !drainPostedEvents(8, int(left()))) {
            const QList<QAbstractAnimation*> running = runningAnimations();
            if (running.isEmpty())
                return ::testing::AssertionFailure()
                       << "the events the animations' ends posted were not handled within " << timeoutMs
                       << " ms";
            auto failure = ::testing::AssertionFailure()
                           << "animations still ran after " << timeoutMs << " ms:";
            for (const QAbstractAnimation* animation : running)
                failure << "\n  " << describeAnimation(*animation);
            return failure;
        }
        if (runningAnimations().isEmpty())
            break;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (!QTest::qWaitForWindowExposed(top, int(left())))
            return ::testing::AssertionFailure() << "the window " << top->metaObject()->className() << " '"
                                                 << top->objectName().toStdString() << "' was never exposed";
        // Painted now, with every widget in its final place, and handed to the platform's window.
        top->repaint();
    }
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
}

} // namespace qv::test
