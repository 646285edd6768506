#pragma once
// Tab through the controls of one part of the running window (a home, a page's content), checked against
// where they stand: top to bottom, each row left to right.

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace qv::test {

inline QString tabStopName(const QWidget* w) {
    const QString name = QString::fromLatin1(w->metaObject()->className());
    for (const QWidget* up = w; up; up = up->parentWidget())
        if (!up->objectName().isEmpty())
            return name + QStringLiteral(" ") + up->objectName();
    return name;
}

// Tab from nothing focused goes round the window once; every stop inside `part` is reached after the
// ones that stand above it, or left of it in the same row. Scroll areas are put back where they stood.
inline ::testing::AssertionResult tabFollowsReadingOrderIn(QWidget* part) {
    if (!part)
        return ::testing::AssertionFailure() << "no part to tab through";
    const QPointer<QWidget> window(part->window());
    window->activateWindow();
    QApplication::processEvents();
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QList<QPair<QPointer<QScrollBar>, int>> scrolled;
    for (QScrollArea* area : window->findChildren<QScrollArea*>())
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            scrolled.append({QPointer<QScrollBar>(bar), bar->value()});
    QList<QPointer<QWidget>> visited;
    QList<QRect> where;
    const int presses = 2 * static_cast<int>(window->findChildren<QWidget*>().size()) + 2;
    QPointer<QWidget> first;
    for (int i = 0; i < presses && window; ++i) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        QTest::keyClick(target, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now)
            continue;
        if (now == first)
            break;
        if (!first)
            first = now;
        if (now != part && part->isAncestorOf(now)) {
            visited << now;
            // Where it stands in the part, whatever the scroll areas inside show of it now.
            where << QRect(now->mapTo(part, QPoint(0, 0)), now->size());
        }
    }
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    for (const auto& [bar, value] : scrolled)
        if (bar)
            bar->setValue(value);
    if (visited.isEmpty())
        return ::testing::AssertionFailure() << "Tab reaches nothing in " << tabStopName(part).toStdString();
    for (qsizetype i = 1; i < visited.size(); ++i) {
        const QRect& a = where[i - 1];
        const QRect& b = where[i];
        const bool sameRow = b.top() < a.top() + a.height() / 2 && a.top() < b.top() + b.height() / 2;
        if (sameRow ? b.left() < a.left() : b.top() < a.top()) {
            QStringList order;
            for (const auto& w : visited)
                if (w)
                    order << tabStopName(w);
            return ::testing::AssertionFailure()
                   << "Tab reaches " << (visited[i] ? tabStopName(visited[i]).toStdString() : "") << " at ("
                   << b.left() << ", " << b.top() << ") after "
                   << (visited[i - 1] ? tabStopName(visited[i - 1]).toStdString() : "") << " at (" << a.left()
                   << ", " << a.top() << "), which stands below or right of it; the order: "
                   << order.join(QStringLiteral(", ")).toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace qv::test
