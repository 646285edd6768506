#include "l10n/language/language_binding.h"

#include "app_core/language_service.h"
#include "l10n/toolkit_texts.h"

#include <qvreactive/reaction.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>

namespace qv {

LanguageBinding::LanguageBinding(const reactive::Observable<QString>& languageCode, Options options)
    : m_options(std::move(options)) {
    reactive::ReactionOptions reactionOptions;
    reactionOptions.name = "language";
    reactionOptions.fireImmediately = true;
    m_reaction = reactive::reaction([&languageCode] { return languageCode.get(); },
                                    [this](const QString& code) { apply(code); }, reactionOptions);
}

LanguageBinding::~LanguageBinding() {
    m_reaction.dispose();
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

Qt::LayoutDirection LanguageBinding::layoutDirectionOf(const QString& languageCode) {
    const AppLocale locale = localeFromLanguageCode(languageCode);
    return QLocale(locale.languageCode).textDirection();
}

std::unique_ptr<QTranslator> LanguageBinding::toolkitTranslator(const QString& languageCode,
                                                                const QString& translationsDirectory) {
    const AppLocale locale = localeFromLanguageCode(languageCode);
    if (l10n::ToolkitTextsTranslator::covers(locale.languageCode))
        return std::make_unique<l10n::ToolkitTextsTranslator>(locale.languageCode);
    if (locale.languageCode == QLatin1String("en"))
        return nullptr;
    const QString directory = translationsDirectory.isEmpty()
                                  ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                  : translationsDirectory;
    const QString name = locale.countryCode.isEmpty()
                             ? locale.languageCode
                             : locale.languageCode + QLatin1Char('_') + locale.countryCode;
    auto translator = std::make_unique<QTranslator>();
    // QLocale's own fallbacks find qtbase_zh_CN for "zh" and qtbase_pt_BR for "pt_BR".
    if (translator->load(QLocale(name), QStringLiteral("qtbase"), QStringLiteral("_"), directory))
        return translator;
    return nullptr;
}

void LanguageBinding::apply(const QString& languageCode) {
    GeneratedLocalizationsDelegate::load(GeneratedLocalizationsDelegate::resolve(languageCode));
    if (m_options.applyLayoutDirection)
        m_options.applyLayoutDirection(layoutDirectionOf(languageCode));
    if (QCoreApplication::instance()) {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator = toolkitTranslator(languageCode, m_options.translationsDirectory);
        if (m_translator)
            QCoreApplication::installTranslator(m_translator.get());
        // Installing a translator tells the open pages already; a switch between two languages
        // without one (or from English to English) must still reach pages that read the table.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }
    m_appliedCode = languageCode;
}

} // namespace qv
