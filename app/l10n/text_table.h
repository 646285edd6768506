#pragma once
// The machinery under the generated text table `S`: per-locale arrays of constant texts and message
// templates, looked up key by key with the English arrays behind them.

#include <QString>
#include <QStringView>
#include <Qt>

#include <initializer_list>

namespace qv::l10n {

// One constant text; a null text means "not translated here".
struct TextEntry {
    const char16_t* text;
    qsizetype size;
};

// A piece of a message template: constant text (argument 0) or the argument numbered 1 or 2.
struct TemplatePiece {
    const char16_t* text;
    qsizetype size;
    int argument;
};

struct Template {
    const TemplatePiece* pieces;
    int count; // 0: not translated here
};

struct LocaleTable {
    const char16_t* code;
    const TextEntry* texts;
    const Template* templates;
};

class TextTable {
public:
    constexpr TextTable(const LocaleTable& own, const LocaleTable& english)
        : m_own(&own), m_english(&english) {}
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // The locale code of the table ("de", "pt_BR"); empty for the English base.
    QStringView localeCode() const { return QStringView(m_own->code); }
    // No table lays its texts out right to left: the direction comes from the locale.
    Qt::LayoutDirection textDirection() const { return Qt::LeftToRight; }

    // Text and template by index, for walks over every key.
    QString textAt(int index) const;
    QString messageAt(int index, std::initializer_list<const QString*> arguments) const;
    // Whether this table has its own text for the key (else it shows English).
    bool translatesText(int index) const { return m_own->texts[index].text != nullptr; }
    bool translatesMessage(int index) const { return m_own->templates[index].count != 0; }

    // Makes `table` the current one and tells every observer; only the loader and tests call it.
    static void setCurrent(const TextTable& table);

protected:
    static const TextTable& currentTable(const TextTable& fallback);

private:
    const LocaleTable* m_own;
    const LocaleTable* m_english;
};

} // namespace qv::l10n
