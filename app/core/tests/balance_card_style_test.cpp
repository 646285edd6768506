#include "core/balance_card_layout.h"
#include "core/balance_card_style_settings.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::DatabaseTest;

CryptoCurrency::Ptr currency(int raw) {
    return CryptoCurrency::deserialize(raw);
}

BalanceCardStyleSettings row(int account, int gradient, bool special, int icon = 0, bool gradientOnly = false,
                             QString image = {}) {
    BalanceCardStyleSettings s;
    s.walletInfoId = 1;
    s.accountIndex = account;
    s.gradientIndex = gradient;
    s.useSpecialDesign = special;
    s.iconStyleIndex = icon;
    s.isGradientOnly = gradientOnly;
    s.backgroundImagePath = std::move(image);
    return s;
}

TEST(CardDesignRules, StoredRowsTurnBackIntoDesigns) {
    const auto btc = currency(currency_raw::btc);
    const auto& presets = CardDesign::presetGradients();

    const auto gradientOnly = row(0, 4, false, 0, true);
    const CardDesign a = CardDesign::fromStyleSettings(&gradientOnly, btc);
    EXPECT_EQ(a.backgroundType, CardDesignBackgroundTypes::gradientOnly);
    EXPECT_EQ(a.gradient, presets.at(4));
    EXPECT_EQ(a.colorCombination, CardColorCombination::light());

    const auto outOfRange = row(0, 12, false, 0, true);
    const CardDesign b = CardDesign::fromStyleSettings(&outOfRange, btc);
    EXPECT_EQ(b.gradient.colors, (std::vector<Argb>{0xFF4EBEFF, 0xFF1D78FF}));
    EXPECT_EQ(b.colorCombination, CardColorCombination::dark())
        << "the fallback gradient is preset 3's colours";

    const auto special = row(0, -1, true);
    EXPECT_EQ(CardDesign::fromStyleSettings(&special, btc), CardDesign::brandedDesign());
    const auto specialOwnGradient = row(0, 10, true);
    EXPECT_EQ(CardDesign::fromStyleSettings(&specialOwnGradient, btc).gradient,
              CardDesign::brandedDesign().gradient);
    EXPECT_EQ(CardDesign::fromStyleSettings(nullptr, btc), CardDesign::brandedDesign());

    const auto chainIcon = row(0, 9, false, 3);
    const CardDesign c = CardDesign::fromStyleSettings(&chainIcon, btc);
    EXPECT_EQ(c.backgroundType, CardDesignBackgroundTypes::svgIcon);
    EXPECT_EQ(c.gradient, presets.at(9));
    EXPECT_EQ(c.colorCombination, CardColorCombination::night());
    EXPECT_EQ(c.imagePath, "assets/new-ui/card_icons/chain_icons/bitcoin.svg");
    EXPECT_TRUE(c.iconKeepsColors);
    for (int outside : {6, -1}) {
        const auto r = row(0, 9, false, outside);
        EXPECT_EQ(CardDesign::fromStyleSettings(&r, btc).imagePath,
                  "assets/new-ui/balance_card_icons/bitcoin.svg");
    }

    const auto iconWithSpecialColours = row(0, -1, false, 0);
    const CardDesign d = CardDesign::fromStyleSettings(&iconWithSpecialColours, btc);
    EXPECT_EQ(d.gradient, CardDesign::brandedDesign().gradient);
    EXPECT_EQ(d.colorCombination, CardColorCombination::branded());
    EXPECT_EQ(d.imagePath, "assets/new-ui/card_icons/symbol_icons/btc-symbol.svg");

    const auto image = row(0, 2, false, 0, false, "assets/custom.svg");
    const CardDesign e = CardDesign::fromStyleSettings(&image, btc);
    EXPECT_EQ(e.imagePath, "assets/custom.svg");
    EXPECT_EQ(e.backgroundType, CardDesignBackgroundTypes::svgIcon);
    EXPECT_EQ(e.gradient.colors, std::vector<Argb>{0xFF000000});
}

TEST(CardDesignRules, IconStylesOfCurrencies) {
    const auto bch = CardDesign::iconPathsForWalletType(currency(currency_raw::bch));
    ASSERT_EQ(bch.size(), 6);
    EXPECT_EQ(bch.at(3), (CardIconPath{"assets/new-ui/card_icons/chain_icons/bitcoin-cash.svg", true}));
    const auto btc = CardDesign::iconPathsForWalletType(currency(currency_raw::btc));
    EXPECT_EQ(btc.at(1).assetPath, "assets/new-ui/card_icons/outline_icons/BTC-outline.svg");
    EXPECT_EQ(btc.at(5).assetPath, "assets/new-ui/balance_card_icons/qova-card-icon.svg");
    EXPECT_EQ(CardDesign::iconPathsForWalletType(currency(currency_raw::xmr)).at(4).assetPath,
              "assets/images/xmr-og.webp");
    EXPECT_EQ(CardDesign::iconPathsForWalletType(currency(currency_raw::zec)).at(4).assetPath,
              "assets/new-ui/card_icons/og_icons/zec-og.svg");

    const auto dash = currency(currency_raw::dash);
    EXPECT_TRUE(CardDesign::iconPathsForWalletType(dash).isEmpty());
    EXPECT_TRUE(CardDesign::iconPathsForWalletType(currency(currency_raw::wow)).isEmpty());
    const CardDesign design = CardDesign::gradientOnlyDesign();
    EXPECT_EQ(design.withIconStyleIndex(2, dash), design);
    EXPECT_EQ(CardDesign::forCurrencyIcon(dash), CardDesign::brandedDesign());
    EXPECT_EQ(CardDesign::forCurrencyIcon(currency(currency_raw::wow)).imagePath,
              "assets/new-ui/balance_card_icons/wownero.svg");
}

TEST(CardDesignRules, RowFromADesign) {
    const auto branded = BalanceCardStyleSettings::fromCardDesign(0, 1, CardDesign::brandedDesign(), 9);
    EXPECT_EQ(branded.gradientIndex, -1);
    EXPECT_TRUE(branded.useSpecialDesign);
    EXPECT_FALSE(branded.isGradientOnly);
    EXPECT_EQ(branded.cardOrder, 1);
    EXPECT_EQ(branded.walletInfoId, 9);
    const CardDesign preset7 = CardDesign::forCurrencyIcon(currency(currency_raw::eth))
                                   .withGradient(CardDesign::presetGradients().at(7));
    const auto fromPreset = BalanceCardStyleSettings::fromCardDesign(2, 0, preset7, 9, std::nullopt, true, 4);
    EXPECT_EQ(fromPreset.gradientIndex, 7);
    EXPECT_FALSE(fromPreset.useSpecialDesign);
    EXPECT_TRUE(fromPreset.hidden);
    EXPECT_EQ(fromPreset.iconStyleIndex, 4);
    EXPECT_EQ(BalanceCardStyleSettings::fromCardDesign(0, 0, preset7, 9, 10).gradientIndex, 10);
    EXPECT_EQ(fromPreset.copyWith(5).accountIndex, 5);
}

TEST(CardDesignRules, JsonFormIsStrictAboutItsKeys) {
    const auto r = row(3, 2, true);
    EXPECT_EQ(BalanceCardStyleSettings::fromJson(r.toJson()), r);
    QVariantMap sparse{{"walletInfoId", 1}, {"accountIndex", 0}, {"gradientIndex", -1}, {"hidden", 2}};
    const auto read = BalanceCardStyleSettings::fromJson(sparse);
    EXPECT_EQ(read.cardOrder, -1);
    EXPECT_EQ(read.iconStyleIndex, 0);
    EXPECT_FALSE(read.hidden) << "only 1 is true";
    EXPECT_TRUE(read.backgroundImagePath.isEmpty());
    for (const QString key : {"walletInfoId", "accountIndex", "gradientIndex"}) {
        QVariantMap broken = r.toJson();
        broken.remove(key);
        EXPECT_THROW(BalanceCardStyleSettings::fromJson(broken), DeserializeException) << key.toStdString();
    }
    QVariantMap wrongKind = r.toJson();
    wrongKind.insert("cardOrder", "first");
    EXPECT_THROW(BalanceCardStyleSettings::fromJson(wrongKind), DeserializeException);
}

BalanceCardStyleSettings ordered(int account, int order, bool hidden = false) {
    BalanceCardStyleSettings s = row(account, -1, true);
    s.cardOrder = order;
    s.hidden = hidden;
    return s;
}

TEST(CardLayout, ResolveOrdersStoredPositionsFirst) {
    const auto a = BalanceCardLayout::resolve({0, 1, 2}, {ordered(0, 1), ordered(1, 0), ordered(2, 0, true)});
    EXPECT_EQ(a.stack, (QList<int>{1, 0}));
    EXPECT_EQ(a.hiddenAccounts, QList<int>{2});
    EXPECT_FALSE(a.orderChanged);
    EXPECT_EQ(a.orders(), (CardOrderMap{{1, 0}, {0, 1}}));

    const auto b = BalanceCardLayout::resolve({1, 0, 1}, {ordered(0, 5)});
    EXPECT_EQ(b.stack, (QList<int>{0, 1}));
    EXPECT_TRUE(b.orderChanged);

    const auto c = BalanceCardLayout::resolve({0}, {ordered(0, 3, true), ordered(0, 0)});
    EXPECT_EQ(c.hiddenAccounts, QList<int>{0}) << "the first row of an account wins";

    const auto d = BalanceCardLayout::resolve({4, 3, 0}, {ordered(4, -1), ordered(0, 0)});
    EXPECT_EQ(d.stack, (QList<int>{0, 3, 4})) << "cards without a position follow by account";
}

TEST(CardLayout, UnhidingAndStackFromOrder) {
    const auto layout =
        BalanceCardLayout::resolve({0, 1, 2}, {ordered(0, 0), ordered(1, 1, true), ordered(2, 1)});
    const auto same = layout.unhiding(0);
    EXPECT_EQ(same.stack, layout.stack);
    EXPECT_EQ(same.orderChanged, layout.orderChanged);
    const auto shown = layout.unhiding(1);
    EXPECT_EQ(shown.stack, (QList<int>{0, 2, 1}));
    EXPECT_TRUE(shown.hiddenAccounts.isEmpty());
    EXPECT_TRUE(shown.orderChanged);
    EXPECT_EQ(BalanceCardLayout::stackFromOrder({{2, 7}, {0, 3}, {1, 5}}), (QList<int>{3, 5, 7}));
}

class CardStyleRows : public DatabaseTest {};

TEST_F(CardStyleRows, InsertReplacesAndOrdersAreStored) {
    auto hidden = ordered(1, 4, true);
    hidden.walletInfoId = 7;
    hidden.insert();
    hidden.gradientIndex = 3;
    hidden.insert();
    EXPECT_EQ(BalanceCardStyleSettings::getAll(7).size(), 1);
    EXPECT_EQ(BalanceCardStyleSettings::get(7, 1)->gradientIndex, 3);
    EXPECT_FALSE(BalanceCardStyleSettings::get(7, 2));

    BalanceCardStyleSettings::setOrder(7, {{1, 0}});
    EXPECT_EQ(BalanceCardStyleSettings::get(7, 1)->cardOrder, 0);
    EXPECT_TRUE(BalanceCardStyleSettings::get(7, 1)->hidden) << "setOrder leaves it hidden";

    BalanceCardStyleSettings::setVisibleOrder(7, {{1, 2}, {5, 1}});
    EXPECT_FALSE(BalanceCardStyleSettings::get(7, 1)->hidden);
    const auto created = BalanceCardStyleSettings::get(7, 5);
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->useSpecialDesign);
    EXPECT_EQ(created->gradientIndex, -1);
    EXPECT_EQ(created->cardOrder, 1);
    EXPECT_NO_THROW(BalanceCardStyleSettings::setOrder(7, {}));
}

TEST_F(CardStyleRows, AFailingOrderChangesNothing) {
    auto existing = ordered(0, 0);
    existing.walletInfoId = 7;
    existing.insert();
    db().execute(
        "CREATE TEMP TRIGGER fail_card BEFORE INSERT ON BalanceCardStyleSettings WHEN NEW.accountIndex = 9 "
        "BEGIN SELECT RAISE(ABORT, 'planted failure'); END");
    EXPECT_THROW(BalanceCardStyleSettings::setVisibleOrder(7, {{0, 3}, {9, 0}}), DatabaseException);
    EXPECT_EQ(BalanceCardStyleSettings::get(7, 0)->cardOrder, 0);
}

} // namespace
} // namespace qv
