#include "l10n/date_patterns.h"

#include <QTimeZone>

namespace qv::l10n {

namespace {

QStringList words(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

QString padded(int value, qsizetype width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

int weekdayIndex(const DateSymbols& symbols, const QDate& date) {
    const int dayOfWeek = date.dayOfWeek(); // 1 is Monday, 7 Sunday
    return symbols.weekdaysFromMonday ? dayOfWeek - 1 : dayOfWeek % 7;
}

QString field(const DateSymbols& s, QChar letter, qsizetype count, const QDateTime& dt) {
    const QDate date = dt.date();
    const QTime time = dt.time();
    const int month = date.month() - 1;
    const int weekday = weekdayIndex(s, date);
    switch (letter.unicode()) {
    case 'G':
        return (count == 4 ? s.eraNames : s.eras).value(date.year() > 0 ? 1 : 0);
    case 'y':
        return count == 2 ? padded(date.year() % 100, 2) : padded(date.year(), count);
    case 'M':
        if (count >= 5)
            return s.narrowMonths.value(month);
        if (count == 4)
            return s.months.value(month);
        if (count == 3)
            return s.shortMonths.value(month);
        return padded(month + 1, count);
    case 'L':
        if (count >= 5)
            return s.standaloneNarrowMonths.value(month);
        if (count == 4)
            return s.standaloneMonths.value(month);
        if (count == 3)
            return s.standaloneShortMonths.value(month);
        return padded(month + 1, count);
    case 'd':
        return padded(date.day(), count);
    case 'E':
        if (count >= 5)
            return s.narrowWeekdays.value(weekday);
        return (count == 4 ? s.weekdays : s.shortWeekdays).value(weekday);
    case 'c':
        if (count >= 5)
            return s.standaloneNarrowWeekdays.value(weekday);
        if (count == 4)
            return s.standaloneWeekdays.value(weekday);
        if (count == 3)
            return s.standaloneShortWeekdays.value(weekday);
        return QString::number(weekday + 1);
    case 'Q': {
        const int quarter = month / 3;
        if (count >= 4)
            return s.quarters.value(quarter);
        if (count == 3)
            return s.shortQuarters.value(quarter);
        return padded(quarter + 1, count);
    }
    case 'a':
        return s.ampms.value(time.hour() < 12 ? 0 : 1);
    case 'H':
        return padded(time.hour(), count);
    case 'k':
        return padded(time.hour() == 0 ? 24 : time.hour(), count);
    case 'K':
        return padded(time.hour() % 12, count);
    case 'h':
        return padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, count);
    case 'm':
        return padded(time.minute(), count);
    case 's':
        return padded(time.second(), count);
    case 'z':
    case 'v':
        return count >= 4 ? dt.timeZone().displayName(dt, QTimeZone::LongName) : dt.timeZoneAbbreviation();
    case 'Z': {
        const int offset = dt.offsetFromUtc() / 60;
        const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
        const QString hhmm = padded(qAbs(offset) / 60, 2) + (count >= 4 ? QStringLiteral(":") : QString()) +
                             padded(qAbs(offset) % 60, 2);
        return count >= 4 ? QStringLiteral("GMT") + sign + hhmm : sign + hhmm;
    }
    default:
        return QString(count, letter);
    }
}

} // namespace

const DateSymbols& hausaDateSymbols() {
    static const DateSymbols symbols = [] {
        DateSymbols s;
        s.name = QStringLiteral("ha");
        s.eras = words({"f.Kr.", "e.Kr."});
        s.eraNames = words({"kafin Kristi", "bayan Kristi"});
        s.narrowMonths = s.standaloneNarrowMonths =
            words({"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"});
        s.months = s.standaloneMonths = words({"janairu", "faburairu", "maris", "afrilu", "mayu", "yuni",
                                               "yuli", "agusta", "satumba", "oktoba", "nuwamba", "disamba"});
        s.shortMonths = words(
            {"jan.", "feb.", "mar.", "apr.", "mai", "jun.", "jul.", "aug.", "sep.", "okt.", "nov.", "des."});
        s.standaloneShortMonths =
            words({"jan", "feb", "mar", "apr", "mai", "jun", "jul", "aug", "sep", "okt", "nov", "des"});
        s.weekdays = s.standaloneWeekdays =
            words({"lahadi", "litinin", "talata", "laraba", "alhamis", "jummaʼa", "asabar"});
        s.shortWeekdays = s.standaloneShortWeekdays =
            words({"lah.", "lit.", "tal.", "lar.", "alh.", "jum.", "asa."});
        s.narrowWeekdays = s.standaloneNarrowWeekdays = words({"L", "L", "T", "L", "A", "J", "A"});
        s.shortQuarters = words({"K1", "K2", "K3", "K4"});
        s.quarters = words({"1. quarter", "2. quarter", "3. quarter", "4. quarter"});
        s.ampms = words({"a.m.", "p.m."});
        s.dateFormats = words({"EEEE d. MMMM y", "d. MMMM y", "d. MMM y", "dd.MM.y"});
        s.timeFormats = words({"HH:mm:ss zzzz", "HH:mm:ss z", "HH:mm:ss", "HH:mm"});
        s.firstDayOfWeek = 0;
        s.weekendRange = {5, 6};
        s.firstWeekCutoffDay = 3;
        return s;
    }();
    return symbols;
}

const DateSymbols& yorubaDateSymbols() {
    // The texts keep their combining marks where they stand; nothing here normalises them.
    static const DateSymbols symbols = [] {
        DateSymbols s;
        s.name = QStringLiteral("yo");
        s.eras = words({"f.Sk.", "e.Lk."});
        s.eraNames = words({"Ṣaaju Kristi", "Lẹhin Kristi"});
        s.narrowMonths = s.standaloneNarrowMonths =
            words({"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"});
        s.months = s.standaloneMonths =
            words({"januárì", "feburárì", "màársì", "éfrílù", "méè", "júùnù", "júùlù", "ágústà", "sètẹ̀mbà",
                   "ọkùtọ̀bà", "nọvẹ̀mbà", "dẹsẹ̀mbà"});
        s.shortMonths = words(
            {"jan.", "feb.", "mar.", "ápr.", "mẹ̀", "jún.", "júl.", "ágú.", "sẹ̀p.", "ọkù.", "nọv.", "dẹs."});
        s.standaloneShortMonths =
            words({"jan", "feb", "mar", "ápr", "mẹ̀", "jún", "júl", "ágú", "sẹ̀p", "ọkù", "nọv", "dẹs"});
        s.weekdaysFromMonday = true;
        s.weekdays = words({"ọjọ́ Ajé", "ọjọ́ Ìsẹ́gun", "ọjọ́ Ìsẹ́gun-Etì", "ọjọ́ Ìsẹ́gun-Ọ̀rú", "ọjọ́ Àìkú",
                            "ọjọ́ Jíń", "ọjọ́ Àbámẹ́ta"});
        s.standaloneWeekdays = words({"Ọjọ́ Ajé", "Ọjọ́ Ìsẹ́gun", "Ọjọ́ Ìsẹ́gun-Ẹtì", "Ọjọ́ Ìsẹ́gun-Ọ̀rú", "Ọjọ́ Àìkú",
                                      "Ọjọ́ Jímọ̀", "Ọjọ́ Àbámẹ́ta"});
        s.shortWeekdays = s.standaloneShortWeekdays =
            words({"Ajé", "Ìsẹ́gun", "Ìsẹ́gun-Ẹtì", "Ìsẹ́gun-Ọ̀rú", "Àìkú", "Jímọ̀", "Àbámẹ́ta"});
        s.narrowWeekdays = s.standaloneNarrowWeekdays = words({"A", "A", "Ì", "A", "À", "J", "À"});
        s.shortQuarters = words({"K1", "K2", "K3", "K4"});
        s.quarters = words({"1. kwata", "2. kwata", "3. kwata", "4. kwata"});
        s.ampms = words({"a.m.", "p.m."});
        s.dateFormats = words({"EEEE d. MMMM y", "d. MMMM y", "d. MMM y", "dd.MM.y"});
        s.timeFormats = words({"HH:mm:ss zzzz", "HH:mm:ss z", "HH:mm:ss", "HH:mm"});
        s.firstDayOfWeek = 0;
        s.weekendRange = {5, 6};
        s.firstWeekCutoffDay = 3;
        return s;
    }();
    return symbols;
}

const DateSymbols* dateSymbolsFor(const QString& languageCode) {
    if (languageCode == QLatin1String("ha"))
        return &hausaDateSymbols();
    if (languageCode == QLatin1String("yo"))
        return &yorubaDateSymbols();
    return nullptr;
}

const QList<QPair<QString, QString>>& skeletonPatterns() {
    static const QList<QPair<QString, QString>> table = [] {
        const char* const pairs[][2] = {
            {"d", "d."},
            {"E", "ccc"},
            {"EEEE", "cccc"},
            {"LLL", "LLL"},
            {"LLLL", "LLLL"},
            {"M", "L."},
            {"Md", "d.M."},
            {"MEd", "EEE d.M."},
            {"MMM", "LLL"},
            {"MMMd", "d. MMM"},
            {"MMMEd", "EEE d. MMM"},
            {"MMMM", "LLLL"},
            {"MMMMd", "d. MMMM"},
            {"MMMMEEEEd", "EEEE d. MMMM"},
            {"QQQ", "QQQ"},
            {"QQQQ", "QQQQ"},
            {"y", "y"},
            {"yM", "M.y"},
            {"yMd", "d.M.y"},
            {"yMEd", "EEE d.MM.y"},
            {"yMMM", "MMM y"},
            {"yMMMd", "d. MMM y"},
            {"yMMMEd", "EEE d. MMM y"},
            {"yMMMM", "MMMM y"},
            {"yMMMMd", "d. MMMM y"},
            {"yMMMMEEEEd", "EEEE d. MMMM y"},
            {"yQQQ", "QQQ y"},
            {"yQQQQ", "QQQQ y"},
            {"H", "HH"},
            {"Hm", "HH:mm"},
            {"Hms", "HH:mm:ss"},
            {"j", "HH"},
            {"jm", "HH:mm"},
            {"jms", "HH:mm:ss"},
            {"jmv", "HH:mm v"},
            {"jmz", "HH:mm z"},
            {"jz", "HH z"},
            {"m", "m"},
            {"ms", "mm:ss"},
            {"s", "s"},
            {"v", "v"},
            {"z", "z"},
            {"zzzz", "zzzz"},
            {"ZZZZ", "ZZZZ"},
        };
        QList<QPair<QString, QString>> out;
        for (const auto& pair : pairs)
            out.append({QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1])});
        return out;
    }();
    return table;
}

QString formatDatePattern(const DateSymbols& symbols, const QString& pattern, const QDateTime& dateTime) {
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote, with '' standing for a quote inside it.
            ++i;
            while (i < pattern.size()) {
                if (pattern.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += pattern.at(i++);
            }
            continue;
        }
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            qsizetype count = 1;
            while (i + count < pattern.size() && pattern.at(i + count) == c)
                ++count;
            out += field(symbols, c, count, dateTime);
            i += count;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString formatDateSkeleton(const DateSymbols& symbols, const QString& skeleton, const QDateTime& dateTime) {
    for (const auto& [key, pattern] : skeletonPatterns())
        if (key == skeleton)
            return formatDatePattern(symbols, pattern, dateTime);
    return formatDatePattern(symbols, skeleton, dateTime);
}

} // namespace qv::l10n
