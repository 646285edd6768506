#pragma once
// Dates in the languages Qt's locale data has no names for (Hausa, Yoruba): their date symbols, the
// skeleton-to-pattern table both use, and a small formatter of date patterns over those symbols.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace qv::l10n {

struct DateSymbols {
    QString name;
    QStringList eras, eraNames;
    QStringList narrowMonths, standaloneNarrowMonths, months, standaloneMonths, shortMonths,
        standaloneShortMonths;
    // Weekday lists start on Sunday unless weekdaysFromMonday.
    bool weekdaysFromMonday = false;
    QStringList weekdays, standaloneWeekdays, shortWeekdays, standaloneShortWeekdays, narrowWeekdays,
        standaloneNarrowWeekdays;
    QStringList shortQuarters, quarters, ampms;
    QStringList dateFormats, timeFormats; // full to short
    int firstDayOfWeek = 0;               // 0 is Monday
    QList<int> weekendRange;
    int firstWeekCutoffDay = 3;
};

const DateSymbols& hausaDateSymbols();
const DateSymbols& yorubaDateSymbols();
// The symbols of a language with date data of our own, or null (Qt's locale data serves it).
const DateSymbols* dateSymbolsFor(const QString& languageCode);

// The 44 date skeletons with their patterns, shared by Hausa and Yoruba.
const QList<QPair<QString, QString>>& skeletonPatterns();

// Formats with the pattern letters of the Unicode date patterns (G y M L d E c Q a h H k K m s z v Z;
// text in single quotes is literal, '' is a quote).
QString formatDatePattern(const DateSymbols& symbols, const QString& pattern, const QDateTime& dateTime);
// A skeleton of the table gives its pattern; anything else is used as a pattern as written.
QString formatDateSkeleton(const DateSymbols& symbols, const QString& skeleton, const QDateTime& dateTime);

} // namespace qv::l10n
