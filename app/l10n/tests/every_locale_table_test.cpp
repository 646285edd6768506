// Every locale table, loaded through `S` as the application loads it: its fixed texts and templates byte
// for byte, each template's arguments where the locale puts them, the keys it leaves English, and the
// counts of docs/l10n-coverage.md. A table added to app/l10n/tables is taken in without an edit here.
#include "l10n/texts.h"

#include "argument_trail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace qv {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::argumentTrail;

// The loader's locale codes; a code without a table file answers English everywhere and is skipped.
const QStringList kCodes = {u"ar"_s, u"bg"_s, u"cs"_s, u"de"_s, u"es"_s,    u"fa"_s, u"fr"_s, u"gn"_s,
                            u"ha"_s, u"hi"_s, u"hr"_s, u"hy"_s, u"id"_s,    u"it"_s, u"ja"_s, u"ko"_s,
                            u"my"_s, u"nl"_s, u"pl"_s, u"pt"_s, u"pt_BR"_s, u"ru"_s, u"th"_s, u"tl"_s,
                            u"tr"_s, u"uk"_s, u"ur"_s, u"vi"_s, u"yo"_s,    u"zh"_s};

const QString kA = u"\u27e8A\u27e9"_s;
const QString kB = u"\u27e8B\u27e9"_s;

// Makes a table current for one test and puts English back after it.
class CurrentTable {
public:
    explicit CurrentTable(const S& table) { l10n::TextTable::setCurrent(table); }
    ~CurrentTable() { l10n::TextTable::setCurrent(S::base()); }
    CurrentTable(const CurrentTable&) = delete;
    CurrentTable& operator=(const CurrentTable&) = delete;
};

const QHash<QString, int>& textIndex() {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        for (int i = 0; i < S::textKeyCount; ++i)
            map.insert(QString::fromLatin1(S::textKeyName(i)), i);
        return map;
    }();
    return index;
}

const QHash<QString, int>& messageIndex() {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        for (int i = 0; i < S::messageKeyCount; ++i)
            map.insert(QString::fromLatin1(S::messageKeyName(i)), i);
        return map;
    }();
    return index;
}

int textKey(const char* key) {
    const int index = textIndex().value(QString::fromLatin1(key), -1);
    EXPECT_GE(index, 0) << key;
    return index;
}

int messageKey(const char* key) {
    const int index = messageIndex().value(QString::fromLatin1(key), -1);
    EXPECT_GE(index, 0) << key;
    return index;
}

// Tables that hold at least one text or template of their own.
std::vector<QString> presentCodes() {
    std::vector<QString> codes;
    for (const QString& code : kCodes) {
        const S* table = S::forCode(code);
        if (!table)
            continue;
        bool any = false;
        for (int i = 0; i < S::textKeyCount && !any; ++i)
            any = table->translatesText(i);
        for (int i = 0; i < S::messageKeyCount && !any; ++i)
            any = table->translatesMessage(i);
        if (any)
            codes.push_back(code);
    }
    return codes;
}

QString message(const S& table, int index, const QString& a, const QString& b) {
    return S::messageArgumentCount(index) == 2 ? table.messageAt(index, {&a, &b})
                                               : table.messageAt(index, {&a});
}

// A fixed line's text in the table format of app/l10n/tables/README.md; in a template {1} and {2} take
// the given arguments.
QString unescape(const QString& raw, bool isTemplate, const QString& a, const QString& b) {
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar n = raw.at(++i);
            out += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n == u's' ? QChar(u' ') : n;
        } else if (isTemplate && c == u'{' && i + 2 < raw.size() && raw.at(i + 2) == u'}') {
            out += raw.at(i + 1) == u'1' ? a : b;
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

struct FixedLine {
    QString key;
    QString raw;
    int number;
};

// The fixed texts of a locale, or nothing when it has no fixed file.
std::optional<std::vector<FixedLine>> fixedLines(const QString& code) {
    const QString path = QStringLiteral(QV_L10N_FIXED_DIR "/%1.tsv").arg(code);
    if (!QFile::exists(path))
        return std::nullopt;
    std::vector<FixedLine> lines;
    int number = 0;
    for (const QString& line : readFile(path).split(u'\n')) {
        ++number;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        EXPECT_GT(tab, 0) << code.toStdString() << ":" << number;
        lines.push_back({line.left(tab), line.mid(tab + 1), number});
    }
    return lines;
}

QSet<QString> toolkitLabels(const QString& code) {
    for (const QString& line :
         readFile(QStringLiteral(QV_L10N_FIXED_DIR "/toolkit_labels.txt")).split(u'\n')) {
        if (line.startsWith(code + u'\t')) {
            const QStringList keys = line.mid(code.size() + 1).split(u' ', Qt::SkipEmptyParts);
            return QSet<QString>(keys.begin(), keys.end());
        }
    }
    return {};
}

struct Counts {
    int fixed = 0, written = 0, toolkit = 0, english = 0;
    int fixedTemplates = 0, writtenTemplates = 0, englishTemplates = 0;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << c.fixed << "/" << c.written << "/" << c.toolkit << "/" << c.english << " templates "
              << c.fixedTemplates << "/" << c.writtenTemplates << "/" << c.englishTemplates;
}

Counts countsOf(const QString& code) {
    const S& table = *S::forCode(code);
    QSet<QString> fixedTexts, fixedTemplates;
    for (const FixedLine& line : fixedLines(code).value_or(std::vector<FixedLine>{}))
        (messageIndex().contains(line.key) ? fixedTemplates : fixedTexts).insert(line.key);
    const QSet<QString> toolkit = toolkitLabels(code);
    Counts c;
    for (int i = 0; i < S::textKeyCount; ++i) {
        const QString key = QString::fromLatin1(S::textKeyName(i));
        if (!table.translatesText(i))
            ++c.english;
        else if (toolkit.contains(key))
            ++c.toolkit;
        else if (fixedTexts.contains(key))
            ++c.fixed;
        else
            ++c.written;
    }
    for (int i = 0; i < S::messageKeyCount; ++i) {
        if (!table.translatesMessage(i))
            ++c.englishTemplates;
        else if (fixedTemplates.contains(QString::fromLatin1(S::messageKeyName(i))))
            ++c.fixedTemplates;
        else
            ++c.writtenTemplates;
    }
    return c;
}

std::map<QString, Counts> coverageFile() {
    std::map<QString, Counts> rows;
    static const QRegularExpression row(u"^\\| `([A-Za-z_]+)` \\|((?: \\d+ \\|){7})$"_s);
    for (const QString& line : readFile(QStringLiteral(QV_L10N_COVERAGE)).split(u'\n')) {
        const auto m = row.match(line);
        if (!m.hasMatch())
            continue;
        QList<int> n;
        for (const QString& cell : m.captured(2).split(u'|', Qt::SkipEmptyParts))
            n.append(cell.trimmed().toInt());
        rows[m.captured(1)] = {n[0], n[1], n[2], n[3], n[4], n[5], n[6]};
    }
    return rows;
}

TEST(EveryLocaleTable, FixedTextsAndTemplatesAreExactThroughTheCurrentTable) {
    int locales = 0;
    for (const QString& code : kCodes) {
        const auto lines = fixedLines(code);
        if (!lines)
            continue;
        const S* table = S::forCode(code);
        ASSERT_NE(table, nullptr) << code.toStdString();
        CurrentTable current(*table);
        ++locales;
        for (const FixedLine& line : *lines) {
            SCOPED_TRACE(
                QStringLiteral("%1.tsv:%2 %3").arg(code).arg(line.number).arg(line.key).toStdString());
            if (messageIndex().contains(line.key)) {
                const int index = messageIndex().value(line.key);
                EXPECT_EQ(message(S::current(), index, kA, kB).toStdString(),
                          unescape(line.raw, true, kA, kB).toStdString());
            } else {
                ASSERT_TRUE(textIndex().contains(line.key)) << "no such key";
                EXPECT_EQ(S::current().textAt(textIndex().value(line.key)).toStdString(),
                          unescape(line.raw, false, kA, kB).toStdString());
            }
        }
    }
    EXPECT_GE(locales, 29) << "the fixed texts were not found";
}

// Written templates keep the English order of the arguments; the moved ones are all fixed, and the test
// above holds them to the character.
TEST(EveryLocaleTable, EveryTemplateTakesEachArgumentWhereTheLocalePutsIt) {
    for (const QString& code : presentCodes()) {
        CurrentTable current(*S::forCode(code));
        QSet<QString> fixed;
        for (const FixedLine& line : fixedLines(code).value_or(std::vector<FixedLine>{}))
            fixed.insert(line.key);
        for (int i = 0; i < S::messageKeyCount; ++i) {
            const QString key = QString::fromLatin1(S::messageKeyName(i));
            SCOPED_TRACE((code + u' ' + key).toStdString());
            const QString english = argumentTrail(message(S::base(), i, kA, kB), kA, kB);
            const QString filled = message(S::current(), i, kA, kB);
            const QString trail = argumentTrail(filled, kA, kB);
            EXPECT_TRUE(trail.contains(u'1'));
            if (S::messageArgumentCount(i) == 2) {
                EXPECT_TRUE(trail.contains(u'2'));
            }
            if (!fixed.contains(key)) {
                EXPECT_EQ(trail, english);
            }
            // Empty arguments leave the constant pieces exactly, blanks at their edges included.
            QString pieces = filled;
            pieces.remove(kA).remove(kB);
            EXPECT_EQ(message(S::current(), i, QString(), QString()), pieces);
        }
    }
}

TEST(EveryLocaleTable, CountsOfEachKindEqualTheCoverageFile) {
    const std::map<QString, Counts> file = coverageFile();
    const std::vector<QString> codes = presentCodes();
    EXPECT_EQ(file.size(), codes.size()) << "one row per table";
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(file.count(code)) << "no row in docs/l10n-coverage.md";
        EXPECT_EQ(countsOf(code), file.at(code));
    }
}

// The numbers each of these tables is made to: texts of its own, toolkit labels, keys left English, and
// templates of its own (shared ones included).
TEST(EveryLocaleTable, TablesOfTheFirstRangeTranslateTheirStatedNumbers) {
    struct Stated {
        const char16_t* code;
        int own, toolkit, english, templates;
    };
    const Stated stated[] = {
        {u"ar", 958, 6, 57, 47},  {u"bg", 952, 9, 60, 47},  {u"cs", 941, 11, 69, 44},
        {u"de", 962, 10, 49, 51}, {u"es", 940, 11, 70, 46}, {u"fa", 957, 9, 55, 46},
        {u"fr", 928, 11, 82, 46}, {u"gn", 940, 0, 81, 47},  {u"ha", 939, 1, 81, 46},
        {u"hi", 960, 5, 56, 47},  {u"hr", 944, 8, 69, 46},  {u"hy", 949, 10, 62, 47},
        {u"id", 933, 12, 76, 46}, {u"it", 930, 12, 79, 44},
    };
    for (const Stated& s : stated) {
        const QString code = QString::fromUtf16(s.code);
        SCOPED_TRACE(code.toStdString());
        const Counts c = countsOf(code);
        EXPECT_EQ(c.fixed + c.written, s.own);
        EXPECT_EQ(c.toolkit, s.toolkit);
        EXPECT_EQ(c.english, s.english);
        EXPECT_EQ(c.fixedTemplates + c.writtenTemplates, s.templates);
    }
}

TEST(EveryLocaleTable, KeysThatOnlyEnglishOrOnlyGermanHasAnswerEnglishElsewhere) {
    // The toolkit's basic-control labels and three names no table translates.
    const char* const noTable[] = {"coin_control_settings",
                                   "litecoin_mweb",
                                   "walletConnect",
                                   "lookUpButtonLabel",
                                   "radioButtonUnselectedLabel",
                                   "reorderItemDown",
                                   "reorderItemLeft",
                                   "reorderItemRight",
                                   "reorderItemToEnd",
                                   "reorderItemToStart",
                                   "reorderItemUp",
                                   "searchWebButtonLabel",
                                   "shareButtonLabel"};
    // The account education and archive keys: German only.
    const char* const germanOnly[] = {"account_creation_description",
                                      "accounts_education_archive_description",
                                      "accounts_education_archive_title",
                                      "accounts_education_order_description",
                                      "accounts_education_order_restore_description",
                                      "accounts_education_order_title",
                                      "accounts_education_organize_description",
                                      "accounts_education_organize_title",
                                      "accounts_education_recovery_description",
                                      "accounts_education_recovery_title",
                                      "accounts_education_understand_continue",
                                      "accounts_help",
                                      "accounts_home_promo_description",
                                      "accounts_onchain",
                                      "archive_account_confirmation_title",
                                      "archive_account_empty_disclaimer",
                                      "archive_account_funded_disclaimer",
                                      "archive_account_funds_title",
                                      "archive_account_move_funds",
                                      "archive_account_restore_hint",
                                      "archive_account_reversible",
                                      "archive_account_title",
                                      "archived_accounts",
                                      "cannot_remove_last_asset",
                                      "charts_unavailable",
                                      "charts_unavailable_desc",
                                      "empty_accounts",
                                      "favorite",
                                      "funded_accounts",
                                      "funded_accounts_description",
                                      "gains",
                                      "losses",
                                      "marketcap",
                                      "no_archived_accounts",
                                      "no_archived_accounts_description",
                                      "qova_pay_session_expired",
                                      "select_account_to_unarchive",
                                      "trezor_locktime_notice",
                                      "unarchive_account_description",
                                      "unarchive_account_funds_description",
                                      "unarchive_account_title",
                                      "unnamed_account"};
    const char* const germanOnlyTemplates[] = {"accounts_education_progress", "accounts_home_promo_title",
                                               "make_sure_you_migrated", "support_will_soon_be_removed"};
    EXPECT_EQ(std::size(germanOnly), 42u);
    for (const QString& code : presentCodes()) {
        SCOPED_TRACE(code.toStdString());
        CurrentTable current(*S::forCode(code));
        for (const char* key : noTable)
            EXPECT_EQ(S::current().textAt(textKey(key)), S::base().textAt(textKey(key))) << key;
        const bool german = code == u"de";
        for (const char* key : germanOnly)
            EXPECT_EQ(S::current().translatesText(textKey(key)), german) << key;
        for (const char* key : germanOnlyTemplates)
            EXPECT_EQ(S::current().translatesMessage(messageKey(key)), german) << key;
    }
    CurrentTable arabic(*S::forCode(u"ar"));
    EXPECT_EQ(S::current().trezor_locktime_notice(), S::base().trezor_locktime_notice());
    EXPECT_EQ(S::current().accounts_education_progress(u"1"_s, u"5"_s), u"Page 1 of 5"_s);
}

TEST(EveryLocaleTable, TheSecondRangeLeavesItsFiftyFiveKeysEnglishInAllSixteen) {
    const char* const englishTexts[] = {"account_creation_description",
                                        "accounts_education_archive_description",
                                        "accounts_education_archive_title",
                                        "accounts_education_order_description",
                                        "accounts_education_order_restore_description",
                                        "accounts_education_order_title",
                                        "accounts_education_organize_description",
                                        "accounts_education_organize_title",
                                        "accounts_education_recovery_description",
                                        "accounts_education_recovery_title",
                                        "accounts_education_understand_continue",
                                        "accounts_help",
                                        "accounts_home_promo_description",
                                        "accounts_onchain",
                                        "archive_account_confirmation_title",
                                        "archive_account_empty_disclaimer",
                                        "archive_account_funded_disclaimer",
                                        "archive_account_funds_title",
                                        "archive_account_move_funds",
                                        "archive_account_restore_hint",
                                        "archive_account_reversible",
                                        "archive_account_title",
                                        "archived_accounts",
                                        "qova_pay_session_expired",
                                        "cannot_remove_last_asset",
                                        "charts_unavailable",
                                        "charts_unavailable_desc",
                                        "coin_control_settings",
                                        "empty_accounts",
                                        "favorite",
                                        "funded_accounts",
                                        "funded_accounts_description",
                                        "gains",
                                        "id",
                                        "litecoin_mweb",
                                        "losses",
                                        "marketcap",
                                        "no_archived_accounts",
                                        "no_archived_accounts_description",
                                        "select_account_to_unarchive",
                                        "unnamed_account",
                                        "walletConnect",
                                        "lookUpButtonLabel",
                                        "radioButtonUnselectedLabel",
                                        "reorderItemDown",
                                        "reorderItemLeft",
                                        "reorderItemRight",
                                        "reorderItemToEnd",
                                        "reorderItemToStart",
                                        "reorderItemUp",
                                        "searchWebButtonLabel",
                                        "shareButtonLabel"};
    const char* const englishTemplates[] = {"accounts_education_progress", "accounts_home_promo_title",
                                            "make_sure_you_migrated"};
    EXPECT_EQ(std::size(englishTexts) + std::size(englishTemplates), 55u);
    const QStringList second = {u"ja"_s, u"ko"_s, u"my"_s, u"nl"_s, u"pl"_s, u"pt"_s, u"pt_BR"_s, u"ru"_s,
                                u"th"_s, u"tl"_s, u"tr"_s, u"uk"_s, u"ur"_s, u"vi"_s, u"yo"_s,    u"zh"_s};
    for (const QString& code : presentCodes()) {
        if (!second.contains(code))
            continue;
        SCOPED_TRACE(code.toStdString());
        CurrentTable current(*S::forCode(code));
        for (const char* key : englishTexts)
            EXPECT_FALSE(S::current().translatesText(textKey(key))) << key;
        for (const char* key : englishTemplates)
            EXPECT_FALSE(S::current().translatesMessage(messageKey(key))) << key;
        EXPECT_EQ(S::current().shareButtonLabel(), u"shareButtonLabel"_s);
        EXPECT_EQ(S::current().id(), u"ID: "_s);
    }
}

TEST(EveryLocaleTable, PortugueseAndBrazilianAreSeparateTables) {
    const S& pt = *S::forCode(u"pt");
    const S& br = *S::forCode(u"pt_BR");
    EXPECT_EQ(pt.change(), u"Alterar"_s);
    EXPECT_EQ(br.change(), u"Troco"_s);
    const char* const ptEnglish[] = {"apps",
                                     "backup",
                                     "legacy",
                                     "memo",
                                     "nfts",
                                     "ok",
                                     "picker_section_popular",
                                     "silent_payments",
                                     "status",
                                     "sync_offline",
                                     "trade_details_state",
                                     "website"};
    const char* const ptEnglishTemplates[] = {"available_balance_short", "picker_section_tokens_standard"};
    // Brazilian: the same keys but two, and seven that the European table translates.
    const char* const brEnglish[] = {"apps",
                                     "backup",
                                     "memo",
                                     "nfts",
                                     "ok",
                                     "silent_payments",
                                     "status",
                                     "sync_offline",
                                     "trade_details_state",
                                     "website",
                                     "almost_ready",
                                     "auto_connect",
                                     "enter_passphrase_on_device",
                                     "followed_assets",
                                     "hww_options_desc",
                                     "multiple_accounts",
                                     "picker_section_stablecoins"};
    EXPECT_EQ(std::size(ptEnglish) + std::size(ptEnglishTemplates), 14u);
    EXPECT_EQ(std::size(brEnglish) + std::size(ptEnglishTemplates), 19u);
    for (const char* key : ptEnglish)
        EXPECT_FALSE(pt.translatesText(textKey(key))) << key;
    for (const char* key : brEnglish)
        EXPECT_FALSE(br.translatesText(textKey(key))) << key;
    for (const char* key : ptEnglishTemplates) {
        EXPECT_FALSE(pt.translatesMessage(messageKey(key))) << key;
        EXPECT_FALSE(br.translatesMessage(messageKey(key))) << key;
    }
    EXPECT_TRUE(pt.translatesText(textKey("almost_ready")));
    EXPECT_TRUE(br.translatesText(textKey("legacy")));
}

TEST(EveryLocaleTable, TemplatesNamedAsAnotherGiveTheSameTextForTheSameArgument) {
    struct Same {
        const char16_t* code;
        const char16_t* otherCode;
    };
    // transaction_details_copied shows copied_key_to_clipboard's template, the European one the Brazilian's.
    const Same cases[] = {{u"ar", u"ar"}, {u"tr", u"tr"}, {u"fa", u"fa"}, {u"pt", u"pt_BR"}};
    for (const Same& c : cases) {
        const S& table = *S::forCode(QString::fromUtf16(c.code));
        const S& other = *S::forCode(QString::fromUtf16(c.otherCode));
        EXPECT_EQ(table.transaction_details_copied(u"Adresse"_s), other.copied_key_to_clipboard(u"Adresse"_s))
            << QString::fromUtf16(c.code).toStdString();
    }
}

// A written text never repeats its English source by accident: only terms kept in English may.
TEST(EveryLocaleTable, NoTextEqualsItsEnglishSourceButTheKeptTerms) {
    const QSet<QString> kept = {u"hr token"_s, u"pt picker_section_stablecoins"_s};
    for (const QString& code : presentCodes()) {
        const S& table = *S::forCode(code);
        for (int i = 0; i < S::textKeyCount; ++i) {
            const QString key = QString::fromLatin1(S::textKeyName(i));
            if (table.translatesText(i) && table.textAt(i) == S::base().textAt(i)) {
                EXPECT_TRUE(kept.contains(code + u' ' + key))
                    << code.toStdString() << " " << key.toStdString();
            }
        }
    }
}

// The tables never set a direction; the locale lays Arabic, Persian and Urdu out right to left.
TEST(EveryLocaleTable, OnlyArabicPersianAndUrduAreLaidOutRightToLeft) {
    const QSet<QString> rightToLeft = {u"ar"_s, u"fa"_s, u"ur"_s};
    for (const QString& code : presentCodes()) {
        EXPECT_EQ(S::forCode(code)->textDirection(), Qt::LeftToRight) << code.toStdString();
        const QString language = code.section(u'_', 0, 0);
        EXPECT_EQ(QLocale(language).textDirection(),
                  rightToLeft.contains(code) ? Qt::RightToLeft : Qt::LeftToRight)
            << code.toStdString();
    }
}

} // namespace
} // namespace qv
