#pragma once
// What the account pages share: waiting in a coroutine for a dialog or a pushed page, and their alerts.

#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/page_route.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>

namespace qv::newui {

using kit::dialogAccepted;

// A row or tile taken by a click or by Space and Enter once focused.
class TapTarget : public QWidget {
public:
    TapTarget(std::function<void()> onTap, QWidget* parent);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onTap;
};
// Pushes the page on the context's navigator and waits for it to go: what it was popped with (nothing
// when it went with its navigator). Nothing at once without a navigator.
QCoro::Task<std::any> pushPageForResult(QWidget* context, PageBuilder builder);
// A two-button alert that a tap outside does not close; the right button accepts it. Its title and buttons
// come from `texts`, now and on every language change; `content` shows below the title.
QDialog* showTwoButtonAlert(QWidget* context, const QString& objectName, kit::AlertTextsProvider texts,
                            QWidget* content, bool rightIsPrimary);
// A one-button alert with "OK".
QDialog* showOkAlert(QWidget* context, const QString& objectName, const QString& title, const QString& text);
// The same with its title and content from `texts`, now and on every language change; "OK" follows too.
QDialog* showOkAlert(QWidget* context, const QString& objectName, kit::AlertTextsProvider texts);

} // namespace qv::newui
