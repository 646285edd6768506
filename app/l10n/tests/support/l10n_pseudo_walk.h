#pragma once
// For widget tests under the pseudo-locale: the texts a widget tree shows that are English texts of
// `S`, so either hard-coded or not set again after a language change.

#include "l10n/texts.h"
#include "l10n_pseudo_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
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

// Switches to the pseudo-locale as Qt does, a change event to every widget (some gone with the rebuild
// their parent made), and answers the English texts of the table still shown. The caller switches back.
inline QStringList englishLeftAfterALanguageChange(QWidget& root) {
    TextTable::setCurrent(pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QList<QPointer<QWidget>> widgets{&root};
    for (QWidget* child : root.findChildren<QWidget*>())
        widgets.append(child);
    for (const QPointer<QWidget>& widget : widgets)
        if (widget)
            QApplication::sendEvent(widget, &change);
    QApplication::processEvents();
    // Parts made again leave their old ones to a later deletion; the walk sees only what stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return englishTextsShownIn(root);
}

} // namespace qv::l10n
