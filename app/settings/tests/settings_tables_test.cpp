#include "qstring_printer.h"

#include "settings/country.h"
#include "settings/fiat_currency.h"
#include "settings/settings_enums.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace qv;

namespace {

template <class F> QString deserializeError(F&& f) {
    try {
        f();
    } catch (const DeserializeException& e) {
        return e.message();
    }
    return QStringLiteral("<no DeserializeException>");
}

QStringList rawsOf(const QList<const FiatCurrency*>& list) {
    QStringList out;
    for (const FiatCurrency* c : list)
        out.push_back(c->raw());
    return out;
}

} // namespace

TEST(FiatCurrency, FiftyOneCurrenciesInTableOrderWithTryAndKesLast) {
    EXPECT_EQ(
        rawsOf(FiatCurrency::all()).join(QLatin1Char(' ')),
        QStringLiteral("AMD ARS AUD BDT BGN BRL CAD CHF CLP CNY COP CZK DKK EGP EUR GBP GHS GTQ HKD HRK HUF "
                       "IDR ILS INR IRR ISK JPY KRW MAD MXN MYR NGN NOK NZD PHP PKR PLN RON RUB SAR SEK SGD "
                       "THB TWD UAH USD VEF VND ZAR TRY KES"));
    const QStringList buy = rawsOf(FiatCurrency::currenciesAvailableToBuyWith());
    EXPECT_EQ(buy.size(), 42);
    QStringList expectedBuy = rawsOf(FiatCurrency::all());
    for (const char* excluded : {"ARS", "BDT", "CNY", "GHS", "IRR", "RUB", "SAR", "UAH", "VEF"})
        expectedBuy.removeAll(QString::fromLatin1(excluded));
    EXPECT_EQ(buy, expectedBuy);
}

TEST(FiatCurrency, EveryMembersFieldsAreConsistent) {
    const QRegularExpression threeLower(QStringLiteral("^[a-z]{3}$"));
    for (const FiatCurrency* c : FiatCurrency::all()) {
        SCOPED_TRACE(qPrintable(c->raw()));
        EXPECT_EQ(c->title(), c->raw());
        EXPECT_EQ(c->symbol(), c->raw());
        EXPECT_EQ(c->decimals(), 2);
        EXPECT_FALSE(c->tag());
        EXPECT_TRUE(threeLower.match(c->countryCode()).hasMatch());
        EXPECT_FALSE(c->fullName().isEmpty());
        // A flag is two regional indicator symbols.
        const QList<uint> flag = c->flag().toUcs4();
        ASSERT_EQ(flag.size(), 2);
        for (const uint cp : flag)
            EXPECT_TRUE(cp >= 0x1F1E6 && cp <= 0x1F1FF);
        // Every country code names a country, so the gift-card shop can start from it.
        EXPECT_NE(Country::fromCode(c->countryCode()), nullptr);
        EXPECT_EQ(c->apiCountryCodeOverride().has_value(),
                  QStringList({"CAD", "CZK", "EUR", "ZAR"}).contains(c->raw()));
    }
}

TEST(FiatCurrency, LookupsFlagsAndDerivedTexts) {
    for (const char* unknown : {"XYZ", "usd", ""})
        EXPECT_EQ(&FiatCurrency::deserialize(QString::fromLatin1(unknown)), &FiatCurrency::usd()) << unknown;
    EXPECT_EQ(&FiatCurrency::deserialize(QStringLiteral("KES")), FiatCurrency::all().last());
    EXPECT_EQ(FiatCurrency::tryDeserialize(QStringLiteral("usd")), nullptr);
    const FiatCurrency& cad = *FiatCurrency::tryDeserialize(QStringLiteral("CAD"));
    EXPECT_EQ(cad.iconPath(), QStringLiteral("assets/images/flags/cad.png"));
    EXPECT_EQ(cad.apiCountryCode(), QStringLiteral("CAN"));
    EXPECT_EQ(FiatCurrency::usd().apiCountryCode(), QStringLiteral("USA"));
    EXPECT_EQ(FiatCurrency::usd().apiString(), QStringLiteral("fiat.USD"));
    EXPECT_EQ(FiatCurrency::usd().flag(), QString::fromUtf8("\U0001F1FA\U0001F1F8"));
    EXPECT_EQ(FiatCurrency::deserialize(QStringLiteral("EUR")).flag(),
              QString::fromUtf8("\U0001F1EA\U0001F1FA"));
    EXPECT_EQ(FiatCurrency::deserialize(QStringLiteral("VND")).fullName(),
              QString::fromUtf8("Vietnamese Dong đồng"));
    EXPECT_EQ(FiatCurrency::deserialize(QStringLiteral("EUR")).countryCode(), QStringLiteral("eur"));
    EXPECT_EQ(Country::fromCode(QStringLiteral("saf"))->title(), QStringLiteral("South Africa"));
}

TEST(Country, OneHundredFiftyFiveUniqueMembersInTableOrder) {
    const QList<const Country*>& all = Country::all();
    ASSERT_EQ(all.size(), 155);
    EXPECT_EQ(all.first()->raw(), QStringLiteral("afg"));
    EXPECT_EQ(all.last()->raw(), QStringLiteral("ata"));
    QSet<QString> codes;
    const QRegularExpression raw(QStringLiteral("^[a-z]{3}$"));
    const QRegularExpression iso2(QStringLiteral("^[A-Z]{2}$"));
    for (const Country* c : all) {
        EXPECT_TRUE(raw.match(c->raw()).hasMatch()) << qPrintable(c->raw());
        EXPECT_TRUE(iso2.match(c->iso2Code()).hasMatch()) << qPrintable(c->raw());
        EXPECT_EQ(c->fullName(), c->title());
        codes.insert(c->raw());
    }
    EXPECT_EQ(codes.size(), 155);
    // Bhutan is listed once, right after the Bahamas.
    const Country* bhutan = Country::deserialize(QStringLiteral("btn"));
    ASSERT_NE(bhutan, nullptr);
    EXPECT_EQ(bhutan->title(), QStringLiteral("Bhutan"));
    EXPECT_EQ(all.at(all.indexOf(bhutan) - 1)->raw(), QStringLiteral("bhs"));
    EXPECT_EQ(Country::deserialize(QStringLiteral("cuw"))->iso2Code(), QStringLiteral("CW"));
    EXPECT_EQ(Country::deserialize(QStringLiteral("ggi"))->title(), QStringLiteral("Gibraltar"));
    EXPECT_EQ(Country::deserialize(QStringLiteral("usa"))->iconPath(),
              QStringLiteral("assets/images/flags/usa.png"));
}

TEST(Country, CodeLookupsNamesAndTheGiftCardList) {
    EXPECT_EQ(Country::fromCode(QStringLiteral("USA"))->title(), QStringLiteral("USA"));
    EXPECT_EQ(Country::fromCode(QStringLiteral("usa")), Country::fromCode(QStringLiteral("USA")));
    EXPECT_EQ(Country::fromCode(QStringLiteral("US")), nullptr);
    EXPECT_EQ(Country::fromCode(QStringLiteral("CAN")), nullptr);
    EXPECT_EQ(Country::fromCode(QStringLiteral("cad"))->title(), QStringLiteral("Canada"));
    EXPECT_EQ(Country::deserialize(QStringLiteral("USA")), nullptr);

    EXPECT_EQ(Country::normalizeName(QStringLiteral("  UK ")), QStringLiteral("United Kingdom"));
    EXPECT_EQ(Country::normalizeName(QStringLiteral("Germany")), QStringLiteral("Germany"));
    EXPECT_EQ(Country::normalizeName(QStringLiteral("Curacao")), QStringLiteral("Curacao"));
    EXPECT_EQ(Country::normalizeName(QString::fromUtf8("Cura\u00c3\u00a7ao")), QStringLiteral("Curacao"));
    EXPECT_EQ(Country::normalizeName(QStringLiteral("Sri lanka")), QStringLiteral("Sri Lanka"));

    const QList<const Country*> shop = Country::allForQovaPay();
    QList<const Country*> expected = Country::all();
    expected.removeAll(Country::deserialize(QStringLiteral("eur")));
    expected.removeAll(Country::deserialize(QStringLiteral("ata")));
    EXPECT_EQ(shop.size(), 153);
    EXPECT_EQ(shop, expected);
}

TEST(SettingsItems, DecodingByRawCodeAndTheFailureMessages) {
    EXPECT_EQ(BalanceDisplayMode::deserialize(3).title(), QStringLiteral("Displayable Balance"));
    EXPECT_EQ(deserializeError([] { BalanceDisplayMode::deserialize(4); }),
              QStringLiteral("Unexpected token: 4 for BalanceDisplayMode deserialize"));
    EXPECT_EQ(BitcoinAmountDisplayMode::deserialize(0).title(), QStringLiteral("sats (LN)"));
    EXPECT_EQ(deserializeError([] { BitcoinAmountDisplayMode::deserialize(3); }),
              QStringLiteral("Unexpected token: 3 for BitcoinAmountDisplayMode deserialize"));
    EXPECT_EQ(&ExchangeApiMode::deserialize(1), &ExchangeApiMode::torOnly());
    EXPECT_EQ(ExchangeApiMode::torOnly().labelKey(), QStringLiteral("tor_only"));
    EXPECT_EQ(deserializeError([] { FiatApiMode::deserialize(-1); }),
              QStringLiteral("Unexpected token: -1 for FiatApiMode deserialize"));
    EXPECT_EQ(FiatApiMode::disabled().title(), QStringLiteral("Disabled"));

    const MoneroSeedType& wownero = MoneroSeedType::deserialize(2);
    EXPECT_EQ(wownero.title(), QStringLiteral("Wownero"));
    EXPECT_FALSE(wownero.shortTitle());
    EXPECT_EQ(MoneroSeedType::polyseed().shortTitle(), QStringLiteral("Polyseed"));
    EXPECT_EQ(MoneroSeedType::offered(),
              (QList<const MoneroSeedType*>{&MoneroSeedType::legacy(), &MoneroSeedType::polyseed(),
                                            &MoneroSeedType::bip39()}));
    EXPECT_EQ(deserializeError([] { MoneroSeedType::deserialize(5); }),
              QStringLiteral("Unexpected token: 5 for SeedType deserialize"));
    EXPECT_EQ(deserializeError([] { NanoSeedType::deserialize(2); }),
              QStringLiteral("Unexpected token: 2 for SeedType deserialize"));
    EXPECT_EQ(deserializeError([] { BitcoinSeedType::deserialize(2); }),
              QStringLiteral("Unexpected token: 2 for SeedType deserialize"));
    EXPECT_EQ(BitcoinSeedType::deserialize(0).derivationType(), DerivationType::electrum);
    EXPECT_EQ(NanoSeedType::deserialize(0).derivationType(), DerivationType::nano);
    EXPECT_EQ(NanoSeedType::bip39().derivationType(), DerivationType::bip39);

    EXPECT_EQ(&Qova2FAPresetsOptions::deserialize(1), &Qova2FAPresetsOptions::normal());
    EXPECT_EQ(deserializeError([] { Qova2FAPresetsOptions::deserialize(7); }),
              QStringLiteral("Incorrect Corvane 2FA Preset 7  for Qova2FAPresetOptions deserialize"));
}

TEST(SettingsEnumerations, ValuesPositionsAndTexts) {
    EXPECT_EQ(deserializeSeedPhraseLength(24), SeedPhraseLength::twentyFourWords);
    EXPECT_EQ(deserializeError([] { deserializeSeedPhraseLength(18); }),
              QStringLiteral("No SeedPhraseLength member has the value 18"));
    EXPECT_EQ(seedPhraseLengthText(SeedPhraseLength::twelveWords), QStringLiteral("12 Words"));
    EXPECT_EQ(enumToString(SeedPhraseLength::twelveWords), QStringLiteral("SeedPhraseLength.twelveWords"));

    EXPECT_EQ(deserializeAutoGenerateSubaddressStatus(3), AutoGenerateSubaddressStatus::disabled);
    EXPECT_EQ(deserializeAutoGenerateSubaddressStatus(1), AutoGenerateSubaddressStatus::initialized);
    EXPECT_THROW(deserializeAutoGenerateSubaddressStatus(0), DeserializeException);

    EXPECT_EQ(deserializePinCodeRequiredDuration(45), PinCodeRequiredDuration::fortyFiveMinutes);
    EXPECT_THROW(deserializePinCodeRequiredDuration(5), DeserializeException);
    EXPECT_EQ(pinCodeRequiredDurationLabel(PinCodeRequiredDuration::always), QStringLiteral("Always"));
    EXPECT_EQ(pinCodeRequiredDurationLabel(PinCodeRequiredDuration::halfHour), QStringLiteral("30 minutes"));

    EXPECT_EQ(filterListOrderTypeLabelKey(FilterListOrderType::Custom), QStringLiteral("custom_drag"));
    EXPECT_EQ(enumToString(FilterListOrderType::GroupByType),
              QStringLiteral("FilterListOrderType.GroupByType"));
    EXPECT_EQ(enumName(ThemeType::dark), QStringLiteral("dark"));
}

TEST(SettingsEnumerations, TheCodedHistoryListModes) {
    using M = ActionListDisplayMode;
    const struct {
        qint64 code;
        QList<M> modes;
    } cases[] = {
        {11, {M::trades, M::transactions}},
        {10, {M::transactions}},
        {1, {M::trades}},
        {0, {}},
        {21, {M::transactions}},
        {12, {M::transactions}},
        {2, {}},
        {-11, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deserializeActionlistDisplayModes(c.code), c.modes) << c.code;
}

TEST(SettingsEnumerations, BackgroundSyncModes) {
    const QList<const SyncMode*>& modes = SyncMode::all();
    ASSERT_EQ(modes.size(), 3);
    const struct {
        const char* name;
        SyncType type;
        int minutes;
    } expected[] = {{"Aggressive", SyncType::aggresive, 15},
                    {"Hourly", SyncType::hourly, 60},
                    {"Daily", SyncType::daily, 1080}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(modes[i]->name(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(modes[i]->type(), expected[i].type);
        EXPECT_EQ(modes[i]->frequency().count(), expected[i].minutes);
    }
    EXPECT_EQ(SyncMode::forTypePosition(2), modes[2]);
    EXPECT_EQ(SyncMode::forTypePosition(3), nullptr);
}
