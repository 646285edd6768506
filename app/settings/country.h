#pragma once
// The countries whose gift cards the shop lists; stored by their lower-case three-letter code.

#include <QList>
#include <QString>

namespace qv {

class Country {
public:
    // Mostly ISO 3166 alpha-3 in lower case; "cad", "czk", "eur", "saf" and "ggi" are not.
    const QString& raw() const { return m_raw; }
    const QString& title() const { return m_title; }
    const QString& fullName() const { return m_title; }
    // ISO 3166 alpha-2 ("EU" for the European Union): what the gift-card service is sent.
    const QString& iso2Code() const { return m_iso2Code; }
    QString iconPath() const {
        return QStringLiteral("assets/images/flags/") + m_raw + QStringLiteral(".png");
    }
    QString toString() const { return m_title; }

    bool operator==(const Country& other) const { return m_raw == other.m_raw; }

    // The 155 countries in table order.
    static const QList<const Country*>& all();
    // The member with exactly this code; none for any other (callers pass codes this table made).
    static const Country* deserialize(const QString& code);
    // The first member whose code equals the given code in lower case, or none.
    static const Country* fromCode(const QString& code);
    // The name trimmed, and replaced by this table's name when the gift-card service writes it
    // differently.
    static QString normalizeName(const QString& name);
    // Every member except the European Union and Antarctica, in table order.
    static QList<const Country*> allForQovaPay();

    struct Row {
        const char* raw;
        const char* title;
        const char* iso2Code;
    };

private:
    friend struct CountryTable;
    explicit Country(const Row& row);

    QString m_raw;
    QString m_title;
    QString m_iso2Code;
};

} // namespace qv
