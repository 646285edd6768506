#pragma once
// Chooses and loads the text table of a locale, as the application's language setting names it.

#include "l10n/texts.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// A locale as the toolkit sees it: a language, an optional script and an optional country (absent and
// empty are different values: the supported entries carry the empty country).
struct ToolkitLocale {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;
    bool operator==(const ToolkitLocale&) const = default;

    // Deprecated codes in their current form ("in" gives "id", "BU" gives "MM").
    QString canonicalLanguageCode() const;
    std::optional<QString> canonicalCountryCode() const;
};

class GeneratedLocalizationsDelegate {
public:
    // The application's locales, in the order of its language codes: each with the empty country except
    // Brazilian Portuguese ("pt" with "BR").
    static const QList<ToolkitLocale>& supportedLocales();

    // Whether language and country (canonical) match one supported entry; the script plays no part.
    static bool isSupported(const ToolkitLocale& locale);
    // The code the tables are compared with: the language alone for the empty country, else language,
    // script and country joined by "_".
    static QString getLang(const ToolkitLocale& locale);
    // The table of getLang's code, or the English base table; it becomes S::current(). Never fails.
    static const S& load(const ToolkitLocale& locale);
    // A new delegate never reloads the tables; only a change of locale does.
    bool shouldReload(const GeneratedLocalizationsDelegate&) const { return false; }

    // The supported entry a language setting ("de", "pt_BR") resolves to: language and country, else the
    // language alone; a code matching neither is taken as it is (and load gives English).
    static ToolkitLocale resolve(const QString& languageCode);
};

} // namespace qv
