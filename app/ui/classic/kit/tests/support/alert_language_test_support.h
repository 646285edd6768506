#pragma once
// An alert of the kit open over a window while the language changes to the pseudo-locale: none of the
// table's English may stay on it.

#include "alert_test_support.h"
#include "l10n_pseudo_walk.h"

#include "ui/classic/kit/alerts.h"

namespace qv::test {

// Waits for the alert, switches to the pseudo-locale and back, and answers what English stayed.
inline ::testing::AssertionResult alertFollowsALanguageChange(const QWidget& window, const char* alertName) {
    if (!waitUntil([&] { return findAlert(window, alertName) != nullptr; }))
        return ::testing::AssertionFailure() << "no alert " << alertName;
    QDialog* alert = findAlert(window, alertName);
    if (l10n::englishTextsShownIn(*alert).isEmpty())
        return ::testing::AssertionFailure() << alertName << " shows no English before the change";
    const QStringList left = l10n::englishLeftAfterALanguageChange(*alert);
    l10n::TextTable::setCurrent(S::base());
    if (!left.isEmpty())
        return ::testing::AssertionFailure()
               << alertName << " kept " << left.join(QLatin1Char('|')).toStdString();
    return ::testing::AssertionSuccess();
}

// The alert holding `inside` (one of its buttons) switched to the pseudo-locale and back: the English it
// kept.
inline QStringList englishLeftOnTheAlertOf(QWidget* inside) {
    QWidget* alert = inside;
    while (alert && !qobject_cast<kit::BaseAlertDialog*>(alert))
        alert = alert->parentWidget();
    if (!alert)
        return {QStringLiteral("no alert")};
    const QStringList left = l10n::englishLeftAfterALanguageChange(*alert);
    l10n::TextTable::setCurrent(S::base());
    return left;
}

} // namespace qv::test
