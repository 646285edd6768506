#pragma once
// The send page's switch between recipients: the form shown before slides out to one side while the new
// one slides in from the other, 1.2 widths each, ease-in-out cubic; forwards (a later recipient) the new
// form comes in from the right. Both are drawn from pictures over the new form, which stays in place,
// unseen, until the slide ends.

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace qv::newui {

class FormSlide : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMs = 300;

    // Starts over `form`, which must be laid out in its holder; nothing when animations are off.
    static FormSlide* start(QWidget* form, QPixmap leaving, bool forward);
    // Ends a running slide over the holder's forms at once.
    static void stopIn(QWidget* holder);

    bool forward() const { return m_forward; }
    // 0 at the start, 1 at the end.
    qreal progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FormSlide(QWidget* form, QPixmap leaving, QPixmap arriving, bool forward);
    void finish();

    QWidget* m_form;
    QPixmap m_leaving;
    QPixmap m_arriving;
    bool m_forward;
    qreal m_progress = 0;
    QVariantAnimation* m_animation;
};

} // namespace qv::newui
