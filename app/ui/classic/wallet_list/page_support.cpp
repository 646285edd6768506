#include "ui/classic/wallet_list/page_support.h"

#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/ui_utils.h"

#include <QEvent>
#include <QLabel>

namespace qv {

namespace {

class ClickToDismiss : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            watched->deleteLater();
            return true;
        }
        return false;
    }
};

} // namespace

AuthNavigator* authNavigatorOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = dynamic_cast<AuthNavigator*>(const_cast<QWidget*>(w)))
            return navigator;
    }
    return nullptr;
}

void ProgressBarHolder::show(QWidget* context, const QString& text, bool dismissibleByClick) {
    dismiss();
    if (!context || !context->window())
        return;
    QLabel* bar = kit::createBar(text, context);
    bar->setObjectName(QStringLiteral("progress_bar"));
    if (dismissibleByClick)
        bar->installEventFilter(new ClickToDismiss(bar));
    bar->show();
    bar->raise();
    m_bar = bar;
}

void ProgressBarHolder::dismiss() {
    if (m_bar)
        m_bar->deleteLater();
    m_bar = nullptr;
}

QString ProgressBarHolder::text() const {
    auto* label = qobject_cast<QLabel*>(m_bar.data());
    return label ? label->text() : QString();
}

} // namespace qv
