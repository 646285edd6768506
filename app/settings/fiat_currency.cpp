#include "settings/fiat_currency.h"

#include <QHash>

#include <iterator>

namespace qv {

struct FiatCurrency::Row {
    const char* raw;
    const char* countryCode;
    const char* apiCountryCodeOverride; // null when the country code serves
    const char* fullName;               // UTF-8
    const char* region;                 // two letters, for the flag
    bool availableToBuyWith;
};

namespace {

const FiatCurrency::Row kRows[] = {
    {"AMD", "arm", nullptr, "Armenian Dram", "AM", true},
    {"ARS", "arg", nullptr, "Argentine Peso", "AR", false},
    {"AUD", "aus", nullptr, "Australian Dollar", "AU", true},
    {"BDT", "bgd", nullptr, "Bangladeshi Taka", "BD", false},
    {"BGN", "bgr", nullptr, "Bulgarian Lev", "BG", true},
    {"BRL", "bra", nullptr, "Brazilian Real", "BR", true},
    {"CAD", "cad", "CAN", "Canadian Dollar", "CA", true},
    {"CHF", "che", nullptr, "Swiss Franc", "CH", true},
    {"CLP", "chl", nullptr, "Chilean Peso", "CL", true},
    {"CNY", "chn", nullptr, "Chinese Yuan", "CN", false},
    {"COP", "col", nullptr, "Colombian Peso", "CO", true},
    {"CZK", "czk", "CZE", "Czech Koruna", "CZ", true},
    {"DKK", "dnk", nullptr, "Danish Krone", "DK", true},
    {"EGP", "egy", nullptr, "Egyptian Pound", "EG", true},
    {"EUR", "eur", "DEU", "Euro", "EU", true},
    {"GBP", "gbr", nullptr, "Pound Sterling", "GB", true},
    {"GHS", "gha", nullptr, "Ghanaian Cedi", "GH", false},
    {"GTQ", "gtm", nullptr, "Guatemalan Quetzal", "GT", true},
    {"HKD", "hkg", nullptr, "Hong Kong Dollar", "HK", true},
    {"HRK", "hrv", nullptr, "Croatian Kuna", "HR", true},
    {"HUF", "hun", nullptr, "Hungarian Forint", "HU", true},
    {"IDR", "idn", nullptr, "Indonesian Rupiah", "ID", true},
    {"ILS", "isr", nullptr, "Israeli New Shekel", "IL", true},
    {"INR", "ind", nullptr, "Indian Rupee", "IN", true},
    {"IRR", "irn", nullptr, "Iranian Rial", "IR", false},
    {"ISK", "isl", nullptr, "Icelandic Krona Króna", "IS", true},
    {"JPY", "jpn", nullptr, "Japanese Yen", "JP", true},
    {"KRW", "kor", nullptr, "South Korean Won", "KR", true},
    {"MAD", "mar", nullptr, "Moroccan Dirham", "MA", true},
    {"MXN", "mex", nullptr, "Mexican Peso", "MX", true},
    {"MYR", "mys", nullptr, "Malaysian Ringgit", "MY", true},
    {"NGN", "nga", nullptr, "Nigerian Naira", "NG", true},
    {"NOK", "nor", nullptr, "Norwegian Krone", "NO", true},
    {"NZD", "nzl", nullptr, "New Zealand Dollar", "NZ", true},
    {"PHP", "phl", nullptr, "Philippine Peso", "PH", true},
    {"PKR", "pak", nullptr, "Pakistani Rupee", "PK", true},
    {"PLN", "pol", nullptr, "Poland Zloty złoty", "PL", true},
    {"RON", "rou", nullptr, "Romanian Leu", "RO", true},
    {"RUB", "rus", nullptr, "Russian Ruble", "RU", false},
    {"SAR", "sau", nullptr, "Saudi Riyal", "SA", false},
    {"SEK", "swe", nullptr, "Swedish Krona", "SE", true},
    {"SGD", "sgp", nullptr, "Singapore Dollar", "SG", true},
    {"THB", "tha", nullptr, "Thai Baht", "TH", true},
    {"TWD", "twn", nullptr, "New Thaiwan Dollar", "TW", true},
    {"UAH", "ukr", nullptr, "Ukrainian Hryvnia", "UA", false},
    {"USD", "usa", nullptr, "United States Dollar", "US", true},
    {"VEF", "ven", nullptr, "Venezuelan Bolivar Bolívar", "VE", false},
    {"VND", "vnm", nullptr, "Vietnamese Dong đồng", "VN", true},
    {"ZAR", "saf", "ZAF", "South African Rand", "ZA", true},
    {"TRY", "tur", nullptr, "Turkish Lira", "TR", true},
    {"KES", "ken", nullptr, "Kenyan Shillings", "KE", true},
};

// A flag emoji is the pair of regional indicator symbols of the region's two letters.
QString flagOf(const char* region) {
    QString flag;
    for (const char* c = region; *c; ++c) {
        const char32_t indicator = U'\U0001F1E6' + char32_t(*c - 'A');
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

} // namespace

struct FiatCurrencyTable {
    QList<const FiatCurrency*> ordered;
    QHash<QString, const FiatCurrency*> byCode;

    static const FiatCurrencyTable& instance() {
        // Never destroyed: the rows are handed out as plain pointers for the whole process (also to
        // code that runs while statics are torn down), and the table keeps them reachable to the end.
        static const FiatCurrencyTable& table = *[] {
            auto* built = new FiatCurrencyTable;
            for (const FiatCurrency::Row& row : kRows) {
                const FiatCurrency* member = new FiatCurrency(row);
                built->ordered.push_back(member);
                built->byCode.insert(member->raw(), member);
            }
            return built;
        }();
        return table;
    }
};

FiatCurrency::FiatCurrency(const Row& row)
    : m_raw(QString::fromLatin1(row.raw)), m_countryCode(QString::fromLatin1(row.countryCode)),
      m_apiCountryCodeOverride(row.apiCountryCodeOverride
                                   ? std::optional<QString>(QString::fromLatin1(row.apiCountryCodeOverride))
                                   : std::nullopt),
      m_fullName(QString::fromUtf8(row.fullName)), m_flag(flagOf(row.region)),
      m_availableToBuyWith(row.availableToBuyWith) {}

const QList<const FiatCurrency*>& FiatCurrency::all() {
    return FiatCurrencyTable::instance().ordered;
}

QList<const FiatCurrency*> FiatCurrency::currenciesAvailableToBuyWith() {
    QList<const FiatCurrency*> out;
    for (const FiatCurrency* currency : all()) {
        if (currency->m_availableToBuyWith)
            out.push_back(currency);
    }
    return out;
}

const FiatCurrency& FiatCurrency::usd() {
    return *FiatCurrencyTable::instance().byCode.value(QStringLiteral("USD"));
}

const FiatCurrency* FiatCurrency::tryDeserialize(const QString& code) {
    return FiatCurrencyTable::instance().byCode.value(code, nullptr);
}

const FiatCurrency& FiatCurrency::deserialize(const QString& code) {
    const FiatCurrency* currency = tryDeserialize(code);
    return currency ? *currency : usd();
}

} // namespace qv
