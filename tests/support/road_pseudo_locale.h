#pragma once
// What the pseudo-locale roads read off the screen: the shown texts that equal an English text of the
// table, so a text written into a page instead of read from the table is found.

#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace qv::test {

inline const QSet<QString>& englishOfTheTable() {
    static const QSet<QString> texts = [] {
        QSet<QString> all;
        for (int i = 0; i < S::textKeyCount; ++i)
            all.insert(S::base().textAt(i));
        return all;
    }();
    return texts;
}

// A button Qt itself labels (a dialog's standard buttons, and the kit's back and alert-close buttons
// that take the toolkit's own texts) has Qt's translation, not the table's.
inline bool qtOwnButton(const QWidget* widget) {
    if (qobject_cast<const kit::BackButton*>(widget) || qobject_cast<const kit::AlertCloseButton*>(widget))
        return true;
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    const auto* box = widget->parentWidget() ? qobject_cast<const QDialogButtonBox*>(widget->parentWidget())
                                             : nullptr;
    return button && box && box->standardButton(const_cast<QAbstractButton*>(button)) != QDialogButtonBox::NoButton;
}

// The words of a recovery phrase and the quiz's choices among them are the user's, whatever they spell
// ("help" is a phrase word and a text of the table).
inline bool showsPhraseWords(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        const QString name = at->objectName();
        if (name == u"seed_phrase_grid" || name.startsWith(u"seed_phrase_tile_") ||
            name.startsWith(u"seed_verification_option_"))
            return true;
    }
    return false;
}

// Whether a shown text that equals an English text of the table is not one (the widget, the text).
using AllowedShownText = std::function<bool(const QWidget* widget, const QString& text)>;

// The English texts of the table shown now in every shown window: the texts of visible labels and buttons,
// the placeholders of line edits and, with `accessibleNames`, the names widgets give screen readers (a
// page under the one on top is hidden with its children). `userData` are what the user typed or owns.
inline QStringList englishOnScreen(const QSet<QString>& userData, const AllowedShownText& allowed = {},
                                   bool accessibleNames = true) {
    QStringList found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget*> widgets{top};
        widgets.append(top->findChildren<QWidget*>());
        for (const QWidget* widget : widgets) {
            if (!widget->isVisible() || qtOwnButton(widget) || showsPhraseWords(widget))
                continue;
            QString text;
            if (const auto* label = qobject_cast<const QLabel*>(widget))
                text = label->text();
            else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                text = button->text();
            else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
                text = edit->placeholderText();
            for (const QString& shown : {text, accessibleNames ? widget->accessibleName() : QString()})
                if (!shown.isEmpty() && englishOfTheTable().contains(shown) && !userData.contains(shown) &&
                    !(allowed && allowed(widget, shown)))
                    found << QStringLiteral("%1 (%2): \"%3\"")
                                 .arg(widget->objectName(), QLatin1String(widget->metaObject()->className()), shown);
        }
    }
    found.removeDuplicates();
    return found;
}

} // namespace qv::test
