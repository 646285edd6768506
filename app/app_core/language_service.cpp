#include "app_core/language_service.h"

#include <QLocale>
#include <QStringList>

namespace qv {

namespace {

// Display names in the order the settings list them.
const QList<QPair<QString, QString>>& displayNames() {
    static const QList<QPair<QString, QString>> names{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch (German)")},
        {QStringLiteral("es"), QStringLiteral("Español (Spanish)")},
        {QStringLiteral("fa"), QStringLiteral("فارسی (Persian)")},
        {QStringLiteral("fr"), QStringLiteral("Français (French)")},
        {QStringLiteral("hi"), QStringLiteral("हिंदी (Hindi)")},
        {QStringLiteral("ja"), QStringLiteral("日本 (Japanese)")},
        {QStringLiteral("ko"), QStringLiteral("한국어 (Korean)")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands (Dutch)")},
        {QStringLiteral("pl"), QStringLiteral("Polski (Polish)")},
        {QStringLiteral("pt"), QStringLiteral("Português (Portuguese)")},
        {QStringLiteral("pt_BR"), QStringLiteral("Português Brasileiro (Brazilian Portuguese)")},
        {QStringLiteral("ru"), QStringLiteral("Русский (Russian)")},
        {QStringLiteral("uk"), QStringLiteral("Українська (Ukrainian)")},
        {QStringLiteral("zh"), QStringLiteral("简体中文 (Chinese Simplified)")},
        {QStringLiteral("hr"), QStringLiteral("Hrvatski (Croatian)")},
        {QStringLiteral("it"), QStringLiteral("Italiano (Italian)")},
        {QStringLiteral("th"), QStringLiteral("ภาษาไทย (Thai)")},
        {QStringLiteral("ar"), QStringLiteral("العربية (Arabic)")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe (Turkish)")},
        {QStringLiteral("my"), QStringLiteral("မြန်မာ (Burmese)")},
        {QStringLiteral("bg"), QStringLiteral("Български (Bulgarian)")},
        {QStringLiteral("cs"), QStringLiteral("čeština (Czech)")},
        {QStringLiteral("ur"), QStringLiteral("اردو (Urdu)")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia (Indonesian)")},
        {QStringLiteral("yo"), QStringLiteral("Yorùbá (Yoruba)")},
        {QStringLiteral("ha"), QStringLiteral("Hausa Najeriya (Nigeria)")},
        {QStringLiteral("tl"), QStringLiteral("Filipino (Tagalog)")},
        {QStringLiteral("hy"), QStringLiteral("Հայերեն (Armenian)")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt (Vietnamese)")},
    };
    return names;
}

QList<QPair<QString, QString>>& loadedList() {
    static QList<QPair<QString, QString>> list;
    return list;
}

// language_COUNTRY, from either separator and any letter case.
QString canonical(QString locale) {
    locale.replace(QLatin1Char('-'), QLatin1Char('_'));
    QStringList parts = locale.split(QLatin1Char('_'));
    parts[0] = parts[0].toLower();
    if (parts.size() > 1)
        parts[1] = parts[1].toUpper();
    return parts.join(QLatin1Char('_'));
}

} // namespace

const QList<QString>& LanguageService::supportedCodes() {
    static const QList<QString> codes{
        QStringLiteral("ar"), QStringLiteral("bg"),    QStringLiteral("cs"), QStringLiteral("de"),
        QStringLiteral("en"), QStringLiteral("es"),    QStringLiteral("fa"), QStringLiteral("fr"),
        QStringLiteral("gn"), QStringLiteral("ha"),    QStringLiteral("hi"), QStringLiteral("hr"),
        QStringLiteral("hy"), QStringLiteral("id"),    QStringLiteral("it"), QStringLiteral("ja"),
        QStringLiteral("ko"), QStringLiteral("my"),    QStringLiteral("nl"), QStringLiteral("pl"),
        QStringLiteral("pt"), QStringLiteral("pt_BR"), QStringLiteral("ru"), QStringLiteral("th"),
        QStringLiteral("tl"), QStringLiteral("tr"),    QStringLiteral("uk"), QStringLiteral("ur"),
        QStringLiteral("vi"), QStringLiteral("yo"),    QStringLiteral("zh"),
    };
    return codes;
}

const QList<QPair<QString, QString>>& LanguageService::list() {
    return loadedList();
}

bool LanguageService::contains(const QString& code) {
    for (const auto& entry : loadedList()) {
        if (entry.first == code)
            return true;
    }
    return false;
}

void LanguageService::loadLocaleList() {
    QList<QPair<QString, QString>> list;
    for (const auto& entry : displayNames()) {
        if (supportedCodes().contains(entry.first))
            list.append(entry);
    }
    loadedList() = list;
}

QString LanguageService::localeDetection(const std::optional<QString>& deviceLocale) {
    const QString code = canonical(deviceLocale.value_or(QString()));
    if (contains(code))
        return code;
    const QString language = code.section(QLatin1Char('_'), 0, 0);
    return contains(language) ? language : QStringLiteral("en");
}

QString LanguageService::localeDetection() {
    return localeDetection(QLocale::system().name());
}

AppLocale localeFromLanguageCode(const QString& code) {
    const QStringList parts = code.split(QLatin1Char('_'));
    if (parts.size() == 2)
        return AppLocale{parts[0], parts[1]};
    return AppLocale{code, QString()};
}

} // namespace qv
