// The schedule quote's checks at their edges, and the plan built from an accepted quote.

#include "corvane/corvane_exception.h"
#include "corvane/dex_twap_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace qv {
namespace {

constexpr qint64 kNow = 1767312000;

// 100 units in 4 slices of at most 30 over an hour, 970 out at least with a tolerance of 300.
QJsonObject quote() {
    return QJsonObject{{QStringLiteral("market"), QStringLiteral("kvn-usdt")},
                       {QStringLiteral("totalIn"), QStringLiteral("100")},
                       {QStringLiteral("duration"), 3600},
                       {QStringLiteral("quotedAt"), kNow},
                       {QStringLiteral("maxSlice"), QStringLiteral("30")},
                       {QStringLiteral("parts"), 4},
                       {QStringLiteral("interval"), 600},
                       {QStringLiteral("expectedOut"), QStringLiteral("1000")},
                       {QStringLiteral("minTotalOut"), QStringLiteral("970")},
                       {QStringLiteral("feeBps"), 30},
                       {QStringLiteral("gasPrepay"), false},
                       {QStringLiteral("totalGasWei"), QStringLiteral("0")}};
}

struct Asked {
    BigInt amount = 100;
    qint64 duration = 3600;
    DexMarket market = DexMarket::usdt;
    int tolerance = 300;
};

TEST(TwapPreview, EveryQuoteCheckHoldsAtItsEdge) {
    using Edit = std::function<void(QJsonObject&, Asked&)>;
    const auto set = [](const char* key, QJsonValue value) -> Edit {
        return [key, value](QJsonObject& q, Asked&) { q.insert(QLatin1String(key), value); };
    };
    struct Case {
        const char* what;
        Edit edit;
        bool accepted;
    };
    const Case cases[] = {
        {"as quoted", [](QJsonObject&, Asked&) {}, true},
        {"another market", set("market", QStringLiteral("kvn-wbnb")), false},
        {"the other market asked", [](QJsonObject&, Asked& a) { a.market = DexMarket::wbnb; }, false},
        {"another total", set("totalIn", QStringLiteral("101")), false},
        {"duration as a text", set("duration", QStringLiteral("3600")), false},
        {"another duration", set("duration", 3599), false},
        {"119 s",
         [](QJsonObject& q, Asked& a) {
             a.duration = 119;
             q.insert(QStringLiteral("duration"), 119);
         },
         false},
        {"tolerance 0", [](QJsonObject&, Asked& a) { a.tolerance = 0; }, false},
        {"tolerance 2001", [](QJsonObject&, Asked& a) { a.tolerance = 2001; }, false},
        {"quoted 60 s ago", set("quotedAt", kNow - 60), true},
        {"quoted 61 s ago", set("quotedAt", kNow - 61), false},
        {"quoted 30 s ahead", set("quotedAt", kNow + 30), true},
        {"quoted 31 s ahead", set("quotedAt", kNow + 31), false},
        {"parts 3", set("parts", 3), false},
        {"parts 5", set("parts", 5), false},
        {"one part however large the slice",
         [](QJsonObject& q, Asked&) {
             q.insert(QStringLiteral("maxSlice"), QStringLiteral("100"));
             q.insert(QStringLiteral("parts"), 1);
         },
         false},
        {"a slice above the amount", set("maxSlice", QStringLiteral("101")), false},
        {"no slice", set("maxSlice", QStringLiteral("0")), false},
        {"7 parts in 3600 s at 600",
         [](QJsonObject& q, Asked& a) {
             a.amount = 70;
             q.insert(QStringLiteral("totalIn"), QStringLiteral("70"));
             q.insert(QStringLiteral("maxSlice"), QStringLiteral("10"));
             q.insert(QStringLiteral("parts"), 7);
         },
         true},
        {"8 parts in 3600 s at 600",
         [](QJsonObject& q, Asked& a) {
             a.amount = 80;
             q.insert(QStringLiteral("totalIn"), QStringLiteral("80"));
             q.insert(QStringLiteral("maxSlice"), QStringLiteral("10"));
             q.insert(QStringLiteral("parts"), 8);
         },
         false},
        {"interval 59", set("interval", 59), false},
        {"interval 86401", set("interval", 86401), false},
        {"nothing expected", set("expectedOut", QStringLiteral("0")), false},
        {"minimum 969", set("minTotalOut", QStringLiteral("969")), false},
        {"minimum 971", set("minTotalOut", QStringLiteral("971")), false},
        {"fee 100", set("feeBps", 100), true},
        {"fee 101", set("feeBps", 101), false},
        {"gas prepay as a text", set("gasPrepay", QStringLiteral("false")), false},
        {"a negative gas budget", set("totalGasWei", QStringLiteral("-1")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject response = quote();
        Asked asked;
        c.edit(response, asked);
        try {
            TwapPreview(response, asked.amount, asked.duration, asked.market, kNow, asked.tolerance);
            EXPECT_TRUE(c.accepted) << "accepted";
        } catch (const CorvaneException& e) {
            EXPECT_FALSE(c.accepted) << e.message().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("Invalid or expired schedule quote. Refresh the preview."));
        }
    }
    QJsonObject missing = quote();
    missing.remove(QStringLiteral("expectedOut"));
    EXPECT_THROW(TwapPreview(missing, 100, 3600, DexMarket::usdt, kNow, 300), std::invalid_argument);
}

TEST(TwapPreview, ThePlanTakesTheQuoteAndAFreshNonce) {
    const TwapPreview preview(quote(), 100, 3600, DexMarket::usdt, kNow, 300);
    const DexJson plan =
        preview.plan(QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690"), true, kNow + 5);
    const DexJson again =
        preview.plan(QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690"), true, kNow + 5);
    const std::string nonce = plan["nonce"];
    EXPECT_NE(again["nonce"], plan["nonce"]);
    EXPECT_FALSE(nonce.empty());
    EXPECT_TRUE(std::all_of(nonce.begin(), nonce.end(), [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_LT(BigInt(nonce), BigInt(1) << 128);
    EXPECT_EQ(dexJsonText(plan),
              QStringLiteral(
                  "{\"maker\":\"0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690\",\"isSell\":true,\"totalIn\":"
                  "\"100\",\"maxSlice\":\"30\",\"minTotalOut\":\"970\",\"start\":\"%1\",\"end\":\"%2\","
                  "\"interval\":\"600\",\"maxImpactBps\":\"50\",\"nonce\":\"%3\"}")
                  .arg(kNow + 5)
                  .arg(kNow + 5 + 3600)
                  .arg(QString::fromStdString(nonce)));
}

} // namespace
} // namespace qv
