#include "l10n/language/localizations_delegate.h"

#include "app_core/language_service.h"

namespace qv {

namespace {

// The deprecated two-letter codes the loader must know; longer ones are left as they are.
QString canonicalLanguage(const QString& code) {
    static const QList<QPair<QString, QString>> aliases{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    for (const auto& [from, to] : aliases)
        if (code == from)
            return to;
    return code;
}

QString canonicalCountry(const QString& code) {
    static const QList<QPair<QString, QString>> aliases{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    for (const auto& [from, to] : aliases)
        if (code == from)
            return to;
    return code;
}

} // namespace

QString ToolkitLocale::canonicalLanguageCode() const {
    return canonicalLanguage(languageCode);
}

std::optional<QString> ToolkitLocale::canonicalCountryCode() const {
    if (!countryCode)
        return std::nullopt;
    return canonicalCountry(*countryCode);
}

const QList<ToolkitLocale>& GeneratedLocalizationsDelegate::supportedLocales() {
    static const QList<ToolkitLocale> locales = [] {
        QList<ToolkitLocale> out;
        for (const QString& code : LanguageService::supportedCodes()) {
            const AppLocale locale = localeFromLanguageCode(code);
            out.append({locale.languageCode, std::nullopt, locale.countryCode});
        }
        return out;
    }();
    return locales;
}

bool GeneratedLocalizationsDelegate::isSupported(const ToolkitLocale& locale) {
    const QString language = locale.canonicalLanguageCode();
    const std::optional<QString> country = locale.canonicalCountryCode();
    for (const ToolkitLocale& entry : supportedLocales())
        if (entry.canonicalLanguageCode() == language && entry.canonicalCountryCode() == country)
            return true;
    return false;
}

QString GeneratedLocalizationsDelegate::getLang(const ToolkitLocale& locale) {
    const std::optional<QString> country = locale.canonicalCountryCode();
    if (country && country->isEmpty())
        return locale.canonicalLanguageCode();
    QString code = locale.canonicalLanguageCode();
    if (locale.scriptCode)
        code += QLatin1Char('_') + *locale.scriptCode;
    if (country)
        code += QLatin1Char('_') + *country;
    return code;
}

const S& GeneratedLocalizationsDelegate::load(const ToolkitLocale& locale) {
    const S* table = S::forCode(getLang(locale));
    const S& chosen = table ? *table : S::base();
    l10n::TextTable::setCurrent(chosen);
    return chosen;
}

ToolkitLocale GeneratedLocalizationsDelegate::resolve(const QString& languageCode) {
    const AppLocale wanted = localeFromLanguageCode(languageCode);
    const ToolkitLocale* sameLanguage = nullptr;
    for (const ToolkitLocale& entry : supportedLocales()) {
        if (entry.languageCode != wanted.languageCode)
            continue;
        if (entry.countryCode.value_or(QString()) == wanted.countryCode)
            return entry;
        if (!sameLanguage)
            sameLanguage = &entry;
    }
    if (sameLanguage)
        return *sameLanguage;
    return {wanted.languageCode, std::nullopt,
            wanted.countryCode.isEmpty() ? std::optional<QString>(QString()) : wanted.countryCode};
}

} // namespace qv
