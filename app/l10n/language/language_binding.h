#pragma once
// Keeps the interface in the language the setting names: the text table, Qt's own control texts and
// the layout direction follow the language code, and open pages are told to retranslate.

#include "l10n/language/localizations_delegate.h"

#include <qvreactive/disposer.h>
#include <qvreactive/observable.h>

#include <QString>
#include <QTranslator>
#include <Qt>

#include <functional>
#include <memory>

namespace qv {

class LanguageBinding {
public:
    struct Options {
        // Where Qt's own translations (qtbase_<lang>.qm) lie; empty: Qt's installed translations.
        QString translationsDirectory;
        // Lays the window out in the direction of the language (QGuiApplication::setLayoutDirection in
        // the application; the binding itself draws nothing).
        std::function<void(Qt::LayoutDirection)> applyLayoutDirection;
    };

    // Applies the current code at once and every change after it.
    LanguageBinding(const reactive::Observable<QString>& languageCode, Options options);
    ~LanguageBinding();
    LanguageBinding(const LanguageBinding&) = delete;
    LanguageBinding& operator=(const LanguageBinding&) = delete;

    // The direction a language is laid out in: from the locale, never from the text table.
    static Qt::LayoutDirection layoutDirectionOf(const QString& languageCode);
    // Qt's own texts for a language: its qtbase translation, or our texts where Qt ships none; null
    // when neither exists (English).
    static std::unique_ptr<QTranslator> toolkitTranslator(const QString& languageCode,
                                                          const QString& translationsDirectory);

    // The language last applied.
    const QString& appliedCode() const { return m_appliedCode; }

private:
    void apply(const QString& languageCode);

    Options m_options;
    std::unique_ptr<QTranslator> m_translator;
    QString m_appliedCode;
    reactive::Disposer m_reaction;
};

} // namespace qv
