#include "l10n/toolkit_texts.h"

namespace qv::l10n {

namespace {

// The toolkit roles we map onto Qt's contexts.
struct Roles {
    const char* ok;
    const char* cancel;
    const char* close;
    const char* copy;
    const char* cut;
    const char* paste;
    const char* selectAll;
    const char* deleteText;
    const char* back;
};

const Roles hausa{"OK", "KANƘO", "Shiga", "KOPIYA", "ƘIRƘIRI", "BANDA", "DUBA DUK", "Kashe", "Farawa"};
const Roles yoruba{"Ò daájú", "FAGILE", "Kú", "DÚPLÍKÉTÍ", "TÒ", "TÌ", "FADỌHỌN DỌFÚN GBÁJÚMỌ̀",
                   "Máa kú",  "Fíran"};

QByteArray keyOf(const char* context, const char* source) {
    return QByteArray(context) + '\n' + QByteArray(source);
}

QHash<QByteArray, QString> textsOf(const Roles& roles) {
    QHash<QByteArray, QString> texts;
    auto put = [&](const char* context, const char* source, const char* text) {
        texts.insert(keyOf(context, source), QString::fromUtf8(text));
    };
    // Buttons of dialog button boxes and message boxes.
    put("QPlatformTheme", "OK", roles.ok);
    put("QPlatformTheme", "Cancel", roles.cancel);
    put("QPlatformTheme", "Close", roles.close);
    // The context menus of line edits and of text edits.
    for (const char* context : {"QLineEdit", "QWidgetTextControl"}) {
        put(context, "&Copy", roles.copy);
        put(context, "Cu&t", roles.cut);
        put(context, "&Paste", roles.paste);
        put(context, "Select All", roles.selectAll);
        put(context, "Delete", roles.deleteText);
    }
    put(kitBackContext, kitBack, roles.back);
    put(kitCloseContext, kitClose, roles.close);
    return texts;
}

} // namespace

bool ToolkitTextsTranslator::covers(const QString& languageCode) {
    return languageCode == QLatin1String("ha") || languageCode == QLatin1String("yo");
}

ToolkitTextsTranslator::ToolkitTextsTranslator(const QString& languageCode, QObject* parent)
    : QTranslator(parent), m_language(languageCode) {
    if (languageCode == QLatin1String("ha"))
        m_texts = textsOf(hausa);
    else if (languageCode == QLatin1String("yo"))
        m_texts = textsOf(yoruba);
}

QString ToolkitTextsTranslator::translate(const char* context, const char* sourceText, const char*,
                                          int) const {
    if (!context || !sourceText)
        return QString();
    return m_texts.value(keyOf(context, sourceText));
}

} // namespace qv::l10n
