#pragma once
// The fiat currencies in which balances, prices and amounts are shown; stored by their ISO 4217 code.

#include <QList>
#include <QString>

#include <optional>

namespace qv {

class FiatCurrency {
public:
    const QString& raw() const { return m_raw; }
    const QString& title() const { return m_raw; }
    const QString& symbol() const { return m_raw; }
    // Three lower-case letters naming the currency's country: the flag image's name and a code of the
    // country table.
    const QString& countryCode() const { return m_countryCode; }
    // The ISO 3166 alpha-3 code that price services need where countryCode is not one.
    const std::optional<QString>& apiCountryCodeOverride() const { return m_apiCountryCodeOverride; }
    const QString& fullName() const { return m_fullName; }
    int decimals() const { return 2; }
    // The emoji flag of the currency's region.
    const QString& flag() const { return m_flag; }
    std::optional<QString> tag() const { return std::nullopt; }

    // "fiat." followed by the title.
    QString apiString() const { return QStringLiteral("fiat.") + m_raw; }
    // The override, else countryCode in upper case.
    QString apiCountryCode() const { return m_apiCountryCodeOverride.value_or(m_countryCode.toUpper()); }
    QString iconPath() const {
        return QStringLiteral("assets/images/flags/") + m_countryCode + QStringLiteral(".png");
    }
    QString toString() const { return m_raw; }

    bool operator==(const FiatCurrency& other) const { return m_raw == other.m_raw; }

    // The 51 currencies in table order.
    static const QList<const FiatCurrency*>& all();
    // The 42 that the buy flow offers, in table order.
    static QList<const FiatCurrency*> currenciesAvailableToBuyWith();
    static const FiatCurrency& usd();
    // The currency with exactly this code; any other text gives the US dollar. Never fails.
    static const FiatCurrency& deserialize(const QString& code);
    // The currency with exactly this code, or none.
    static const FiatCurrency* tryDeserialize(const QString& code);

    struct Row;

private:
    friend struct FiatCurrencyTable;
    explicit FiatCurrency(const Row& row);

    QString m_raw;
    QString m_countryCode;
    std::optional<QString> m_apiCountryCodeOverride;
    QString m_fullName;
    QString m_flag;
    bool m_availableToBuyWith;
};

} // namespace qv
