#pragma once
// The languages the settings offer, with their display names, the language of a first start, and the
// shell's locale of a stored language code.

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace qv {

// A language code and, for Brazilian Portuguese only, a country.
struct AppLocale {
    QString languageCode;
    QString countryCode; // empty when the locale names none
    bool operator==(const AppLocale&) const = default;
};

class LanguageService {
public:
    // The 31 codes the application's texts exist for (pt_BR for Brazilian Portuguese).
    static const QList<QString>& supportedCodes();

    // Code and display name, in the order the settings show them; empty before loadLocaleList.
    static const QList<QPair<QString, QString>>& list();
    static bool contains(const QString& code);
    // Fills the list: every display name whose code is supported. Guarani has no display name, so
    // the list holds 30 entries.
    static void loadLocaleList();

    // The language of a first start for the device's locale (as "de_AT", "de-AT" or "de"; none when
    // the device reports none): the whole code when it is offered, else its language when that is,
    // else "en".
    static QString localeDetection(const std::optional<QString>& deviceLocale);
    // The same for the locale this machine reports.
    static QString localeDetection();
};

// "pt_BR" gives Portuguese with country Brazil; a code without exactly one "_" is the language whole.
AppLocale localeFromLanguageCode(const QString& code);

} // namespace qv
