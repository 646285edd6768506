#include "dashboard/detail_rows.h"

#include "core/tron_token.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DetailRows, ConfirmationsAreReadBackFromTheValue) {
    const std::vector<std::tuple<const char*, int, int>> cases = {
        {"3/10", 3, 10}, {"abc/6", 0, 6}, {"7", 7, 7}, {"", 0, 0}, {"2/x", 2, 0}};
    for (const auto& [value, current, needed] : cases) {
        const ConfirmationsListItem row(QStringLiteral("Confirmations"), QString::fromLatin1(value));
        EXPECT_EQ(row.current, current) << value;
        EXPECT_EQ(row.needed, needed) << value;
    }
}

TEST(DetailRows, TradeCardLabelsItsExtraIdByTheSourceCurrency) {
    const auto btc = CryptoCurrency::deserialize(currency_raw::btc);
    const auto xmr = CryptoCurrency::deserialize(currency_raw::xmr);
    const auto xrp = CryptoCurrency::deserialize(currency_raw::xrp);
    const auto xlm = CryptoCurrency::deserialize(currency_raw::xlm);
    TronToken::Args args;
    args.contractAddress = QStringLiteral("TXRPcontract");
    args.decimal = 6;
    args.name = QStringLiteral("Ripple");
    args.symbol = QStringLiteral("XRP");
    const auto tronXrp = std::make_shared<TronToken>(args);
    struct Case {
        const CryptoCurrency* from;
        std::optional<QString> extra;
        std::optional<QString> line;
    };
    const std::vector<Case> cases = {
        {xrp.get(), QStringLiteral("42"), QStringLiteral("Destination tag:  42")},
        {tronXrp.get(), QStringLiteral("42"), QStringLiteral("Destination tag:  42")},
        {xlm.get(), QStringLiteral("m"), QStringLiteral("Memo  m")},
        {btc.get(), QStringLiteral("e"), QStringLiteral("Extra ID:  e")},
        {btc.get(), std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        const auto card = TradeDetailsListCardItem::tradeDetails(
            QStringLiteral("abc"), QStringLiteral("today"), *c.from, *xmr, c.extra, {});
        EXPECT_EQ(card->extraId, c.line);
        EXPECT_EQ(card->id, QStringLiteral("ID  abc"));
        EXPECT_EQ(card->pair, c.from->title() + QStringLiteral(" → XMR"));
        EXPECT_TRUE(card->title.isEmpty() && card->value.isEmpty());
    }
}

} // namespace
} // namespace qv
