#pragma once
// For widget tests under the pseudo-locale: the texts a widget tree shows that are English texts of
// `S`, so either hard-coded or not set again after a language change.

#include "l10n/texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace qv::l10n {

inline QStringList englishTextsShownIn(const QWidget& root) {
    static const QSet<QString> english = [] {
        QSet<QString> texts;
        for (int i = 0; i < S::textKeyCount; ++i)
            texts.insert(S::base().textAt(i));
        return texts;
    }();
    QStringList found;
    auto check = [&](const QWidget* widget, const QString& text) {
        if (!text.isEmpty() && english.contains(text))
            found.append(widget->objectName() + QStringLiteral(": ") + text);
    };
    QList<const QWidget*> widgets{&root};
    for (const QWidget* widget : root.findChildren<const QWidget*>())
        widgets.append(widget);
    for (const QWidget* widget : widgets) {
        if (widget->isHidden())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            check(widget, label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            check(widget, button->text());
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            check(widget, edit->placeholderText());
    }
    return found;
}

} // namespace qv::l10n
