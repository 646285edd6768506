#include "ui/new/home/assets_history/history_rules.h"

#include "dashboard/date_section_items.h"

#include <gtest/gtest.h>

namespace qv::newui {
namespace {

TEST(HistoryDateRule, WritesEachDistanceInEnglishAndGerman) {
    const QDateTime now(QDate(2026, 6, 17), QTime(15, 30)); // a Wednesday
    struct Case {
        QDateTime date;
        const char* en;
        const char* de;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 6, 17), QTime(9, 5)), "09:05", "09:05"},
        {QDateTime(QDate(2026, 6, 16), QTime(23, 50)), "Yesterday, 23:50", "Yesterday, 23:50"},
        {QDateTime(QDate(2026, 6, 14), QTime(8, 0)), "Sunday, 08:00", "Sonntag, 08:00"},
        {QDateTime(QDate(2026, 5, 8), QTime(12, 1)), "8 May, 12:01", "8 Mai, 12:01"},
        {QDateTime(QDate(2025, 12, 3), QTime(18, 45)), "3 Dec 2025, 18:45", "3 Dez. 2025, 18:45"},
        // A date after today (a clock set wrong) is written by its weekday.
        {QDateTime(QDate(2026, 6, 19), QTime(10, 0)), "Friday, 10:00", "Freitag, 10:00"},
    };
    const auto en = HistoryDateFormat::forLocale(QLocale(QStringLiteral("en_US")));
    const auto de = HistoryDateFormat::forLocale(QLocale(QStringLiteral("de_DE")));
    for (const Case& c : cases) {
        EXPECT_EQ(en->transactionDate(c.date, now), QString::fromUtf8(c.en)) << c.en;
        EXPECT_EQ(de->transactionDate(c.date, now), QString::fromUtf8(c.de)) << c.de;
    }
    EXPECT_EQ(en->monthHeader(QDateTime(QDate(2025, 11, 2), QTime(1, 0))), QStringLiteral("November 2025"));
    EXPECT_EQ(de->monthHeader(QDateTime(QDate(2025, 3, 2), QTime(1, 0))), QString::fromUtf8("März 2025"));
    // One format per locale, shared by every list.
    EXPECT_EQ(en.get(), HistoryDateFormat::forLocale(QLocale(QStringLiteral("en_US"))).get());
    EXPECT_NE(en.get(), de.get());
}

class Entry : public ActionListItem {
public:
    Entry() : ActionListItem(QStringLiteral("entry")) {}
    QDateTime date() const override { return {}; }
};

TEST(HistoryRowJoin, EntriesBetweenHeadersFormOneCard) {
    const QDateTime day(QDate(2026, 1, 5), QTime(10, 0));
    const std::vector<ActionListItemPtr> items{std::make_shared<TodayTransactionItem>(day),
                                               std::make_shared<Entry>(),
                                               std::make_shared<Entry>(),
                                               std::make_shared<Entry>(),
                                               std::make_shared<DateSectionItem>(day),
                                               std::make_shared<Entry>()};
    // After "Today": rounded on top; the last of the group rounded at the bottom; dividers between.
    EXPECT_EQ(rowJoinAt(items, 1, true), (RowJoin{true, false, true}));
    EXPECT_EQ(rowJoinAt(items, 2, true), (RowJoin{false, false, true}));
    EXPECT_EQ(rowJoinAt(items, 3, true), (RowJoin{false, true, false}));
    EXPECT_EQ(rowJoinAt(items, 5, true), (RowJoin{true, true, false}));
    // Without first-row rounding the top corners stay square (the short list joins its header).
    const std::vector<ActionListItemPtr> shortList{std::make_shared<Entry>(), std::make_shared<Entry>(),
                                                   std::make_shared<Entry>()};
    EXPECT_EQ(rowJoinAt(shortList, 0, false), (RowJoin{false, false, true}));
    EXPECT_EQ(rowJoinAt(shortList, 0, true), (RowJoin{true, false, true}));
    EXPECT_EQ(rowJoinAt(shortList, 2, false), (RowJoin{false, true, false}));
}

TEST(ChainTitles, NameEveryChainAndNothingForNone) {
    EXPECT_EQ(chainTitleFor(WalletType::bsc), QStringLiteral("BNB Smart Chain"));
    EXPECT_EQ(chainTitleFor(WalletType::robinhood), QStringLiteral("Robinhood Chain"));
    EXPECT_EQ(chainTitleFor(WalletType::bitcoinCash), QStringLiteral("Bitcoin Cash"));
    EXPECT_EQ(chainTitleFor(WalletType::litecoin), QStringLiteral("Litecoin"));
    EXPECT_TRUE(chainTitleFor(WalletType::none).isEmpty());
}

TEST(LeadingLetters, TakeTwoCharactersOrAllOfAShorterName) {
    EXPECT_EQ(leadingLetters(QStringLiteral("usdt")), QStringLiteral("us"));
    EXPECT_EQ(leadingLetters(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(leadingLetters(QString()), QString());
}

TEST(EvmExplorerPage, OnlyEthereumAndBnbChainWithAWellFormedAddress) {
    const QString address = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
    EXPECT_EQ(explorerAddressPage(1, address)->toString(),
              QStringLiteral("https://etherscan.io/address/") + address);
    EXPECT_EQ(explorerAddressPage(56, address)->host(), QStringLiteral("bscscan.com"));
    EXPECT_FALSE(explorerAddressPage(137, address));
    EXPECT_FALSE(explorerAddressPage(std::nullopt, address));
    EXPECT_FALSE(explorerAddressPage(1, address.left(41)));
    EXPECT_FALSE(explorerAddressPage(1, address + QStringLiteral("/../x")));
}

TEST(SwapProvidersLine, ReadsAllSomeOrNone) {
    EXPECT_EQ(swapProvidersLine(true, 14).text, QStringLiteral("Manage providers"));
    EXPECT_EQ(swapProvidersLine(true, 14).tone, SwapLineTone::variant);
    EXPECT_EQ(swapProvidersLine(false, 3).text, QStringLiteral("3 Providers"));
    EXPECT_EQ(swapProvidersLine(false, 3).tone, SwapLineTone::primary);
    EXPECT_EQ(swapProvidersLine(false, 0).text, QStringLiteral("No Providers Selected"));
    EXPECT_EQ(swapProvidersLine(false, 0).tone, SwapLineTone::amber);
}

TEST(AddressPieces, SplitAtCommasAndLineBreaks) {
    EXPECT_EQ(addressPieces(QStringLiteral("bc1qaaa, \nbc1qbbb")), (QStringList{"bc1qaaa", "bc1qbbb"}));
    EXPECT_EQ(addressPieces(QStringLiteral("bc1qaaa,")), (QStringList{"bc1qaaa"}));
    // Nothing but separators: the whole value, trimmed.
    EXPECT_EQ(addressPieces(QStringLiteral(" , \n")), (QStringList{","}));
}

} // namespace
} // namespace qv::newui
