#include "ui/new/kit/heading_label.h"

#include <QAccessibleWidget>

namespace qv::newui {

namespace {

class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Heading) {}
    QAccessible::Role role() const override {
        // An empty title is no header.
        return label()->text().isEmpty() ? QAccessible::StaticText : QAccessible::Heading;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return label()->text();
        return QAccessibleWidget::text(t);
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

QAccessibleInterface* headingFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("qv::newui::HeadingLabel") && object && object->isWidgetType())
        return new HeadingAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    (void)installed;
}

} // namespace qv::newui
