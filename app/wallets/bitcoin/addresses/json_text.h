#pragma once
// A JSON object written with its keys in the order they were added (stored forms fix the order).

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv {

class OrderedJsonObject {
public:
    // The object's text, or that text as a JSON string, quoted and escaped: stored forms that hold
    // records as texts inside a text write each so at once, instead of escaping it a second time.
    enum class Form { object, string };
    // Text already in JSON form, UTF-8, written as it is.
    struct Json {
        std::string utf8;
    };

    explicit OrderedJsonObject(Form form = Form::object);

    // Texts (a missing one as null), whole numbers and booleans are written straight into the text, a
    // list of texts as an array of texts; any other value as the JSON value it converts to.
    template <class T> OrderedJsonObject& add(const QString& key, const T& value) {
        // The text stays closed between members, so that reading it copies nothing.
        m_text.resize(m_text.size() - closing().size());
        if (m_text.size() > opening().size())
            m_text += ',';
        addText(key);
        m_text += ':';
        if constexpr (std::is_same_v<T, QString>) {
            addText(value);
        } else if constexpr (std::is_same_v<T, std::optional<QString>>) {
            if (value)
                addText(*value);
            else
                m_text += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
            m_text += value ? "true" : "false";
        } else if constexpr (std::is_integral_v<T> && (std::is_signed_v<T> || sizeof(T) < sizeof(qint64))) {
            appendInteger(m_text, qint64(value));
        } else if constexpr (std::is_same_v<T, QStringList>) {
            m_text += '[';
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (i > 0)
                    m_text += ',';
                addText(value[i]);
            }
            m_text += ']';
        } else if constexpr (std::is_same_v<T, Json>) {
            addJson(std::string_view(value.utf8));
        } else {
            addJson(text(QJsonValue(value)));
        }
        m_text += closing();
        return *this;
    }
    QString toString() const;
    // The same text in UTF-8, as it is built.
    const std::string& utf8() const { return m_text; }

    // The value's compact JSON text, exactly as a JSON document writes it.
    static QString text(const QJsonValue& value);
    // The same, appended to `out`: for writers of large texts that lay out their own objects.
    static void appendString(QString& out, const QString& text);
    static void appendValue(QString& out, const QJsonValue& value);
    static void appendInteger(QString& out, qint64 value);
    // The same in UTF-8.
    static void appendString(std::string& out, const QString& text);
    static void appendValue(std::string& out, const QJsonValue& value);
    static void appendInteger(std::string& out, qint64 value);

private:
    std::string_view opening() const { return m_form == Form::object ? "{" : "\"{"; }
    std::string_view closing() const { return m_form == Form::object ? "}" : "}\""; }
    void addText(const QString& text);
    void addJson(const QString& json);
    void addJson(std::string_view utf8);

    Form m_form;
    // Built as UTF-8: the texts of large stored forms are nearly all ASCII, copied a byte at a time.
    std::string m_text;
};

} // namespace qv
