#pragma once
// What the developer pages share: the page frame with its "[dev] " title and one top-bar action, a body
// rebuilt whenever what it read changes, the centred message with its "Load Logs" button, copies with a
// short notice, and the colours the logs are drawn in.

#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QToolButton>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace qv::dev {

// A classic page with a title, an optional trailing action (an icon-like text button with a tooltip)
// and a body the subclass builds.
class DevPage : public kit::BasePage {
    Q_OBJECT
public:
    struct Action {
        QString key;
        QString text;    // the button's face
        QString tooltip; // also its accessible name
        std::function<void()> run;
    };
    DevPage(QString title, QString key, std::optional<Action> action, QWidget* parent = nullptr);

    QToolButton* actionButton() const { return m_actionButton; }

protected:
    QString title() const override { return m_title; }
    QWidget* trailing() override;

private:
    QString m_title;
    std::optional<Action> m_action;
    QToolButton* m_actionButton = nullptr;
};

// Holds the widget its builder makes, made again (the old one deleted later) whenever an observable the
// builder read changes.
class ObservedBody : public QWidget {
    Q_OBJECT
public:
    explicit ObservedBody(std::function<QWidget*()> build, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }

private:
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    reactive::Disposer m_autorun;
};

// A row that runs onTap on a click (or Return, Enter, Space) and onLongPress on a press held half a
// second (or Shift with those keys); reachable by Tab.
class TapRow : public QFrame {
    Q_OBJECT
public:
    explicit TapRow(std::function<void()> onTap, std::function<void()> onLongPress = {},
                    QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
    QElapsedTimer m_pressed;
};

// The centred text and, when given, a "Load Logs" button below it that runs the load.
QWidget* centredMessage(const QString& text, const QString& key, std::function<void()> load = {});
// The text with places to wrap inside long runs without blanks.
QString breakable(const QString& text);
// A scroll area of the pages: no Tab stop of its own, never scrolled sideways.
void confine(QScrollArea* area);
// A label in the face and colour given; selectable when asked.
QLabel* devLabel(const QString& text, const QColor& colour = {}, bool bold = false, bool monospace = false,
                 bool selectable = false);
QFont monospaceFont(int pointSize = 0);
// The named colour of the logs ("red", "orange", "blue", "green", "purple", "grey", "blue-grey", "yellow").
QColor namedColour(const QString& name);
// Puts the text on the clipboard and, when a notice is given and the page is shown, shows it.
void copyWithNotice(QWidget* context, const QString& text, const QString& notice = {});
// A text button of the kit in the colours given.
QWidget* devButton(const QString& text, const QString& key, std::function<void()> action,
                   const QColor& background = {});

} // namespace qv::dev
