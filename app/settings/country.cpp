#include "settings/country.h"

#include <QHash>

#include <utility>

namespace qv {
namespace {

// Table order; each code once (the list this table was written from named seven codes twice, with
// equal members, and a repeated code keeps its first place).
const Country::Row kRows[] = {
    {"afg", "Afghanistan", "AF"},
    {"and", "Andorra", "AD"},
    {"ago", "Angola", "AO"},
    {"aia", "Anguilla", "AI"},
    {"atg", "Antigua and Barbuda", "AG"},
    {"are", "United Arab Emirates", "AE"},
    {"arg", "Argentina", "AR"},
    {"arm", "Armenia", "AM"},
    {"abw", "Aruba", "AW"},
    {"aus", "Australia", "AU"},
    {"aut", "Austria", "AT"},
    {"aze", "Azerbaijan", "AZ"},
    {"blz", "Belize", "BZ"},
    {"bfa", "Burkina Faso", "BF"},
    {"bel", "Belgium", "BE"},
    {"bgd", "Bangladesh", "BD"},
    {"bhr", "Bahrain", "BH"},
    {"bhs", "Bahamas", "BS"},
    {"btn", "Bhutan", "BT"},
    {"bol", "Bolivia", "BO"},
    {"bra", "Brazil", "BR"},
    {"brn", "Brunei", "BN"},
    {"bwa", "Botswana", "BW"},
    {"cad", "Canada", "CA"},
    {"che", "Switzerland", "CH"},
    {"chl", "Chile", "CL"},
    {"chn", "China", "CN"},
    {"col", "Colombia", "CO"},
    {"cri", "Costa Rica", "CR"},
    {"cyp", "Cyprus", "CY"},
    {"czk", "Czech Republic", "CZ"},
    {"deu", "Germany", "DE"},
    {"dji", "Djibouti", "DJ"},
    {"dnk", "Denmark", "DK"},
    {"dza", "Algeria", "DZ"},
    {"ecu", "Ecuador", "EC"},
    {"egy", "Egypt", "EG"},
    {"esp", "Spain", "ES"},
    {"est", "Estonia", "EE"},
    {"eur", "European Union", "EU"},
    {"fin", "Finland", "FI"},
    {"fji", "Fiji", "FJ"},
    {"flk", "Falkland Islands", "FK"},
    {"fra", "France", "FR"},
    {"fsm", "Micronesia", "FM"},
    {"gab", "Gabon", "GA"},
    {"gbr", "United Kingdom", "GB"},
    {"geo", "Georgia", "GE"},
    {"gha", "Ghana", "GH"},
    {"grc", "Greece", "GR"},
    {"grd", "Grenada", "GD"},
    {"grl", "Greenland", "GL"},
    {"gtm", "Guatemala", "GT"},
    {"guy", "Guyana", "GY"},
    {"hkg", "Hong Kong", "HK"},
    {"hrv", "Croatia", "HR"},
    {"hun", "Hungary", "HU"},
    {"idn", "Indonesia", "ID"},
    {"ind", "India", "IN"},
    {"irl", "Ireland", "IE"},
    {"irn", "Iran", "IR"},
    {"isl", "Iceland", "IS"},
    {"isr", "Israel", "IL"},
    {"ita", "Italy", "IT"},
    {"jam", "Jamaica", "JM"},
    {"jor", "Jordan", "JO"},
    {"jpn", "Japan", "JP"},
    {"kaz", "Kazakhstan", "KZ"},
    {"ken", "Kenya", "KE"},
    {"kir", "Kiribati", "KI"},
    {"kor", "South Korea", "KR"},
    {"kwt", "Kuwait", "KW"},
    {"lie", "Liechtenstein", "LI"},
    {"lka", "Sri Lanka", "LK"},
    {"ltu", "Lithuania", "LT"},
    {"lux", "Luxembourg", "LU"},
    {"lva", "Latvia", "LV"},
    {"mar", "Morocco", "MA"},
    {"mex", "Mexico", "MX"},
    {"mlt", "Malta", "MT"},
    {"mnp", "Northern Mariana Islands", "MP"},
    {"mtq", "Martinique", "MQ"},
    {"mys", "Malaysia", "MY"},
    {"mwi", "Malawi", "MW"},
    {"nga", "Nigeria", "NG"},
    {"niu", "Niue", "NU"},
    {"nld", "Netherlands", "NL"},
    {"nor", "Norway", "NO"},
    {"nzl", "New Zealand", "NZ"},
    {"omn", "Oman", "OM"},
    {"pak", "Pakistan", "PK"},
    {"per", "Peru", "PE"},
    {"phl", "Philippines", "PH"},
    {"pol", "Poland", "PL"},
    {"pri", "Puerto Rico", "PR"},
    {"prt", "Portugal", "PT"},
    {"qat", "Qatar", "QA"},
    {"rou", "Romania", "RO"},
    {"rus", "Russia", "RU"},
    {"saf", "South Africa", "ZA"},
    {"sau", "Saudi Arabia", "SA"},
    {"sgp", "Singapore", "SG"},
    {"slb", "Solomon Islands", "SB"},
    {"svk", "Slovakia", "SK"},
    {"svn", "Slovenia", "SI"},
    {"swe", "Sweden", "SE"},
    {"tha", "Thailand", "TH"},
    {"tkm", "Turkmenistan", "TM"},
    {"ton", "Tonga", "TO"},
    {"tur", "Turkey", "TR"},
    {"tuv", "Tuvalu", "TV"},
    {"twn", "Taiwan", "TW"},
    {"ukr", "Ukraine", "UA"},
    {"ury", "Uruguay", "UY"},
    {"usa", "USA", "US"},
    {"ven", "Venezuela", "VE"},
    {"vnm", "Vietnam", "VN"},
    {"vut", "Vanuatu", "VU"},
    {"bgr", "Bulgaria", "BG"},
    {"guf", "French Guiana", "GF"},
    {"bes", "Caribbean Netherlands", "BQ"},
    {"fro", "Faroe Islands", "FO"},
    {"cuw", "Curacao", "CW"},
    {"msr", "Montserrat", "MS"},
    {"cpv", "Cabo Verde", "CV"},
    {"nfk", "Norfolk Island", "NF"},
    {"bmu", "Bermuda", "BM"},
    {"vat", "Vatican City", "VA"},
    {"gum", "Guam", "GU"},
    {"myt", "Mayotte", "YT"},
    {"mrt", "Mauritania", "MR"},
    {"ggy", "Guernsey", "GG"},
    {"cck", "Cocos (Keeling) Islands", "CC"},
    {"cxr", "Christmas Island", "CX"},
    {"mco", "Monaco", "MC"},
    {"ner", "Niger", "NE"},
    {"jey", "Jersey", "JE"},
    {"asm", "American Samoa", "AS"},
    {"gmb", "Gambia", "GM"},
    {"dma", "Dominica", "DM"},
    {"glp", "Guadeloupe", "GP"},
    {"ggi", "Gibraltar", "GI"},
    {"cmr", "Cameroon", "CM"},
    {"slv", "El Salvador", "SV"},
    {"pyf", "French Polynesia", "PF"},
    {"iot", "British Indian Ocean Territory", "IO"},
    {"vir", "Virgin Islands (U.S.)", "VI"},
    {"lbn", "Lebanon", "LB"},
    {"hmd", "Heard Island and McDonald Islands", "HM"},
    {"cok", "Cook Islands", "CK"},
    {"bvt", "Bouvet Island", "BV"},
    {"atf", "French Southern Territories", "TF"},
    {"eth", "Ethiopia", "ET"},
    {"plw", "Palau", "PW"},
    {"ata", "Antarctica", "AQ"},
};

// Country names as the gift-card service writes them, and this table's names for them. The last key
// is the UTF-8 of "Curaçao" read as Latin-1, which the service really sends.
const std::pair<const char*, const char*> kQovaPayNames[] = {
    {"Slovak Republic", "Slovakia"},
    {"Brunei Darussalam", "Brunei"},
    {"Federated States of Micronesia", "Micronesia"},
    {"Sri lanka", "Sri Lanka"},
    {"UAE", "United Arab Emirates"},
    {"UK", "United Kingdom"},
    {"Cura\u00c3\u00a7ao", "Curacao"},
};

} // namespace

struct CountryTable {
    QList<const Country*> ordered;
    QHash<QString, const Country*> byCode;

    static const CountryTable& instance() {
        // Never destroyed: the rows are handed out as plain pointers for the whole process (also to
        // code that runs while statics are torn down), and the table keeps them reachable to the end.
        static const CountryTable& table = *[] {
            auto* built = new CountryTable;
            for (const Country::Row& row : kRows) {
                const Country* member = new Country(row);
                built->ordered.push_back(member);
                built->byCode.insert(member->raw(), member);
            }
            return built;
        }();
        return table;
    }
};

Country::Country(const Row& row)
    : m_raw(QString::fromLatin1(row.raw)), m_title(QString::fromUtf8(row.title)),
      m_iso2Code(QString::fromLatin1(row.iso2Code)) {}

const QList<const Country*>& Country::all() {
    return CountryTable::instance().ordered;
}

const Country* Country::deserialize(const QString& code) {
    return CountryTable::instance().byCode.value(code, nullptr);
}

const Country* Country::fromCode(const QString& code) {
    return deserialize(code.toLower());
}

QString Country::normalizeName(const QString& name) {
    const QString trimmed = name.trimmed();
    for (const auto& [service, ours] : kQovaPayNames) {
        if (trimmed == QString::fromUtf8(service))
            return QString::fromUtf8(ours);
    }
    return trimmed;
}

QList<const Country*> Country::allForQovaPay() {
    QList<const Country*> out;
    for (const Country* country : all()) {
        if (country->iso2Code() != QLatin1String("EU") && country->iso2Code() != QLatin1String("AQ"))
            out.push_back(country);
    }
    return out;
}

} // namespace qv
