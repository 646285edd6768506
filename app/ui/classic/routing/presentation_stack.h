#pragma once
// One presentation stack per window: the pages of its navigators and the modal layers opened over them
// (sheets, alerts, pickers) are all parts of the same window, so that whatever opens last is on top and
// takes the input, and closing it shows what was under it.
//
// A layer belongs to the place it was opened from: the layer that holds the widget it was opened from,
// else the page of the nearest route that holds it. It is shown exactly while that place is shown, above
// everything opened before it: a route pushed over the page hides the page and its layers
// with it, and popping that route shows them again as they were; a route removed closes the layers of
// its page (rejected). A layer whose place is a layer that closes first passes on to that layer's place.
// The layer on top has the window's keyboard: the focus stays inside it, Tab cycles inside it, Escape
// and every key its controls leave reach it and go no further; it covers the whole window, so the mouse
// reaches nothing under it.

#include <QDialog>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>

class QCloseEvent;
class QKeyEvent;

namespace qv {

class PresentationStack;

// A modal layer of its window's stack: a dialog (open, accept, reject, done, finished, result) that is
// a frameless child covering the window instead of a window of its own.
class PresentedLayer : public QDialog {
    Q_OBJECT
public:
    // `parent` is the window the layer covers, or a widget of the place it is opened from (the layer
    // then covers that widget's window). Without a parent it is a window of its own, outside any stack.
    explicit PresentedLayer(QWidget* parent);
    ~PresentedLayer() override;

    // The widget the layer is opened from, when the parent given was the window: it decides the place
    // the layer belongs to. Without one, the place is that of the focused control, else the page on top.
    void setOpenedFrom(QWidget* widget);
    // Opened and not yet closed, whether its place is shown or not.
    bool isPresented() const { return m_presented; }
    // The page or layer the layer belongs to; null for one that belongs to the window itself.
    QWidget* place() const { return m_place; }

    // Showing presents the layer on top of its window's stack, hiding takes it off; whether it can be
    // seen is the stack's to say.
    void setVisible(bool visible) override;
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class PresentationStack;
    bool inStack() const;
    void applyShown(bool shown);
    static QEvent::Type deleteLaterEvent();

    QPointer<QWidget> m_openedFrom;
    QPointer<QWidget> m_place;
    bool m_placeIsWindow = true;
    bool m_presented = false;
    bool m_applying = false;
};

class PresentationStack : public QObject {
    Q_OBJECT
public:
    // The window's stack, made on first use; null without a window.
    static PresentationStack* of(QWidget* window);
    // The stack of the widget's window, when it has one.
    static PresentationStack* find(const QWidget* widget);
    // Closes, as rejected, every layer that belongs to the page or to a place inside it: a navigator
    // calls it for each route it removes, while the page still exists.
    static void dismissLayersOf(QWidget* page);
    // The layer that has the widget's window's input; null while its pages have it.
    static PresentedLayer* topLayerOf(const QWidget* widget);

    // The layers presented, bottom first, shown or not.
    const QList<PresentedLayer*>& layers() const { return m_layers; }
    // The last shown layer.
    PresentedLayer* topLayer() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PresentationStack(QWidget* window);

    friend class PresentedLayer;
    void present(PresentedLayer* layer);
    void withdraw(PresentedLayer* layer);
    void forget(PresentedLayer* layer);
    // The place a layer opened from the widget belongs to; whether that is the window itself.
    QWidget* placeOf(QWidget* widget, bool* isWindow) const;
    void watch(QWidget* place);
    void placeGone();
    bool placeShown(const PresentedLayer& layer) const;
    // Shows the layers whose places are shown, in their order, and gives the top one the focus.
    void sync();
    void focusTop();
    void confineFocus(QWidget* now);

    QWidget* m_window;
    QList<PresentedLayer*> m_layers;
    QPointer<PresentedLayer> m_top;
    // What had the focus on the pages when a layer came over them.
    QPointer<QWidget> m_pageFocus;
    bool m_syncing = false;
    bool m_syncAgain = false;
    // A layer came or was shown again: the shown ones are stacked in their order once more.
    bool m_orderChanged = false;
    bool m_filteringShortcuts = false;
};

} // namespace qv
