#include "ui/new/kit/steady_scroll_area.h"

#include "new_kit_test_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace qv::newui {
namespace {

// A row as tall as a quarter of its width, which, like the home's action row, pins its height to the
// width it was last given: the content's height for a width then depends on the width it had before.
class PinnedRow : public QWidget {
public:
    explicit PinnedRow(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setFixedHeight(100);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width / 4; }
    QSize sizeHint() const override { return {400, 100}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        setFixedHeight(heightForWidth(width()));
    }
};

// Counts the content's resizes; past `cap` in one go it swallows them, so that an area that would
// resize without end fails the test rather than overflowing the stack.
class ResizeCounter : public QObject {
public:
    static constexpr int cap = 200;
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Resize)
            return false;
        return ++count > cap;
    }
};

struct Fixture {
    ResizeCounter counter;
    std::unique_ptr<QScrollArea> area;
    QPointer<QWidget> filler;
};

// A content of a pinned row over a filler; the area's room is such that some filler height puts the
// content just over the room at the full width and just under it beside the scroll bar.
void makeArea(Fixture& f, bool steady) {
    f.area.reset(steady ? new SteadyScrollArea : new QScrollArea);
    f.area->setWidgetResizable(true);
    f.area->setFrameShape(QFrame::NoFrame);
    f.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PinnedRow(content));
    f.filler = new QWidget(content);
    f.filler->setFixedHeight(200);
    column->addWidget(f.filler);
    f.area->setWidget(content);
    // Installed after the area's own watcher, it sees each resize first.
    content->installEventFilter(&f.counter);
    f.area->resize(400, 300);
    f.area->show();
}

// Grows the filler a pixel at a time through the band where the bar is needed at one width and not at
// the other; returns the most resizes the content took for one step.
int mostResizesPerStep(Fixture& f) {
    int most = 0;
    for (int filler = 180; filler <= 240; ++filler) {
        f.counter.count = 0;
        f.filler->setFixedHeight(filler);
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        most = std::max(most, f.counter.count);
    }
    return most;
}

using SteadyScrollAreaTest = test::NewKitTest;

TEST_F(SteadyScrollAreaTest, TheStockAreaFlipsWithoutEndWhereTheSteadyOneSettles) {
    Fixture stock;
    makeArea(stock, false);
    EXPECT_GT(mostResizesPerStep(stock), ResizeCounter::cap)
        << "the fixture no longer shows the stock area's endless flip";

    Fixture steady;
    makeArea(steady, true);
    EXPECT_LE(mostResizesPerStep(steady), 2);
}

TEST_F(SteadyScrollAreaTest, TheContentHasTheWholeWidthAndTheBarShowsWhileThereIsSomethingToScroll) {
    Fixture f;
    makeArea(f, true);
    auto* area = static_cast<SteadyScrollArea*>(f.area.get());
    QScrollBar* bar = area->shownBar();
    for (const int filler : {100, 180, 200, 201, 202, 205, 220, 400}) {
        f.filler->setFixedHeight(filler);
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        QWidget* content = area->widget();
        EXPECT_EQ(area->viewport()->width(), area->width()) << filler;
        EXPECT_EQ(content->width(), area->width()) << filler;
        EXPECT_EQ(content->height(), std::max(area->viewport()->height(), area->width() / 4 + filler))
            << filler;
        // All of the content can be reached: it fits, or the bar scrolls over what is below.
        EXPECT_EQ(area->viewport()->height() + bar->maximum(), content->height()) << filler;
        EXPECT_EQ(bar->isVisible(), content->height() > area->viewport()->height()) << filler;
        EXPECT_EQ(bar->geometry().right(), area->width() - 1) << filler;
    }
}

TEST_F(SteadyScrollAreaTest, TheShownBarAndTheAreaMoveTogether) {
    Fixture f;
    makeArea(f, true);
    auto* area = static_cast<SteadyScrollArea*>(f.area.get());
    f.filler->setFixedHeight(400);
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    QScrollBar* bar = area->shownBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->pageStep(), area->viewport()->height());
    // Dragged, the bar scrolls the content; scrolled by the keys, the content moves the bar.
    bar->setValue(50);
    EXPECT_EQ(area->widget()->y(), -50);
    QTest::keyClick(area, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(area->widget()->y(), -bar->maximum());
    // Right to left the bar lies over the left edge.
    area->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(bar->geometry().left(), 0);
}

} // namespace
} // namespace qv::newui
