#pragma once
// Qt's own control texts (dialog buttons, the line-edit and text-edit menus) and the back and close
// controls of our kit, for the languages Qt ships no translation of: Hausa and Yoruba.

#include <QHash>
#include <QString>
#include <QTranslator>

namespace qv::l10n {

// The contexts and source texts under which our kit's back and close controls ask for their labels.
inline constexpr const char* kitBackContext = "qv::kit::BackButton";
inline constexpr const char* kitBack = "Go back";
inline constexpr const char* kitCloseContext = "qv::kit::AlertCloseButton";
inline constexpr const char* kitClose = "Close";

class ToolkitTextsTranslator : public QTranslator {
public:
    // Whether this translator has texts for the language ("ha", "yo").
    static bool covers(const QString& languageCode);

    explicit ToolkitTextsTranslator(const QString& languageCode, QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_texts.isEmpty(); }

private:
    QString m_language;
    QHash<QByteArray, QString> m_texts; // "context\nsource" to text
};

} // namespace qv::l10n
