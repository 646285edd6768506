#pragma once
// What the wallet list and edit pages share: the navigation the access guard drives, the progress bar
// at the bottom of the window.

#include "auth/auth_navigation.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace qv {

// The navigation of the page's window that the access guard pushes its PIN and TOTP pages on: the
// nearest navigator above the widget that takes them; none when there is none.
AuthNavigator* authNavigatorOf(const QWidget* widget);

// One progress bar over a window at a time: showing a text replaces the bar shown before.
class ProgressBarHolder {
public:
    // Shown until dismissed; a bar that only reports (a failure) can also be closed by a click.
    void show(QWidget* context, const QString& text, bool dismissibleByClick = false);
    void dismiss();
    bool isShowing() const { return m_bar != nullptr; }
    QString text() const;

private:
    QPointer<QWidget> m_bar;
};

} // namespace qv
