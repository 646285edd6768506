#include "qstring_printer.h"

#include "forms/address_resolver_utils.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace cr = currency_raw;

CryptoCurrency::Ptr entry(int raw) {
    return CryptoCurrency::deserialize(raw);
}

const QString kSegwit = QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4");
const QString kLitecoin = QStringLiteral("LaMT348PWRnrqeeWArpwQPbuanpXDZGEUz");
const QString kEth = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
const QString kNano = QStringLiteral("nano_") + QString(60, QLatin1Char('3'));
const QString kCash = QStringLiteral("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a");

TEST(AddressResolverUtils, ExtractsTheFirstAddressOfTheCurrency) {
    struct Case {
        const char* what;
        CryptoCurrency::Ptr currency;
        QString text;
        bool surrounded;
        std::optional<QString> address;
    };
    const Case cases[] = {
        {"between spaces", entry(cr::btc), "pay " + kSegwit + " please", true, kSegwit},
        {"on its own line", entry(cr::btc), "pay\n" + kSegwit + "\nthanks", true, kSegwit},
        {"inside HTML", entry(cr::eth), "<p>tips</p><b>" + kEth + "</b>", true, kEth},
        {"after a colon, white space required", entry(cr::btc), "btc:" + kSegwit, true, std::nullopt},
        {"after a colon, none required", entry(cr::btc), "btc:" + kSegwit, false, kSegwit},
        {"right after a letter", entry(cr::eth), "x" + kEth, true, std::nullopt},
        {"the Nano prefix stays", entry(cr::xno), "nano: " + kNano + " ", true, kNano},
        {"the cash prefix stays", entry(cr::bch), "tip " + kCash, true, kCash},
        {"no address of the currency", entry(cr::eth), "pay " + kSegwit, true, std::nullopt},
        {"a currency without a pattern", entry(cr::doge), "D8vFz4p1L37jdg47HXKtSHA5uYLYxbGgPD", false,
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressResolverUtils::extractAddressByType(c.text, c.currency, c.surrounded), c.address)
            << c.what;
}

TEST(AddressResolverUtils, OneAddressCountsForTheEarlierCurrencyOnly) {
    // The Litecoin pattern wants line ends or separators of its own around the address.
    const QString text = "donate\n" + kLitecoin + "\nthanks";
    const CurrencyAddressMap ltcFirst =
        AddressResolverUtils::extractAddressesFromText({entry(cr::ltc), entry(cr::btc)}, text);
    ASSERT_EQ(ltcFirst.size(), 1u);
    EXPECT_EQ(ltcFirst.at(entry(cr::ltc)), kLitecoin);

    const CurrencyAddressMap btcFirst =
        AddressResolverUtils::extractAddressesFromText({entry(cr::btc), entry(cr::ltc)}, text);
    ASSERT_EQ(btcFirst.size(), 1u);
    EXPECT_EQ(btcFirst.at(entry(cr::btc)), kLitecoin);

    const CurrencyAddressMap both = AddressResolverUtils::extractAddressesFromText(
        {entry(cr::btc), entry(cr::eth), entry(cr::doge)}, "btc " + kSegwit + "\neth " + kEth);
    EXPECT_EQ(both.size(), 2u);
    EXPECT_EQ(both.at(entry(cr::btc)), kSegwit);
    EXPECT_EQ(both.at(entry(cr::eth)), kEth);
}

TEST(AddressResolverUtils, StripsHtmlToItsLines) {
    EXPECT_EQ(AddressResolverUtils::stripHtmlTags("<p>hello<br/>world</p>"), "hello\nworld");
    EXPECT_EQ(AddressResolverUtils::stripHtmlTags("<P>a</P ><BR >b"), "a\n\nb");
    EXPECT_EQ(AddressResolverUtils::stripHtmlTags(QString::fromUtf8("a\u2028b <a href=\"x\">c</a>")),
              "a\nb  c");
}

TEST(AddressResolverUtils, TellsEmailShapedNames) {
    struct Case {
        const char* text;
        bool email;
    };
    const Case cases[] = {
        {"alice@example.com", true}, {"A.B+tag@Sub.Example.ORG", true}, {"alice@example", false},
        {"@alice", false},           {"alice@example.c", false},        {"alice@example.com x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressResolverUtils::isEmailFormat(QString::fromLatin1(c.text)), c.email) << c.text;
}

TEST(AddressResolverUtils, FindsUnstoppableDomainsLongestFirst) {
    struct Case {
        const char* text;
        const char* domain;
    };
    const Case cases[] = {
        {"my site is brad.crypto, see you", "brad.crypto"},
        {"try a.xyz", "a.xyz"},
        {"Name.WALLET here", "Name.WALLET"},
        {"no name in this text", ""},
        {"ends with a longer word: bob.xmrig", "bob.xmr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressResolverUtils::extractUnstoppableDomain(QString::fromLatin1(c.text)),
                  QString::fromLatin1(c.domain))
            << c.text;
}

} // namespace
} // namespace qv
