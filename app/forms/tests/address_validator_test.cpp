#include "proxy_doubles.h"
#include "qstring_printer.h"

#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "forms/address_validator.h"
#include "forms/ecma_pattern.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace cr = currency_raw;

const bool kDoubles = [] {
    test::registerProxyDoubles({WalletType::bitcoin, WalletType::solana});
    return true;
}();

QString rep(const char* piece, int times) {
    return QString::fromLatin1(piece).repeated(times);
}

CryptoCurrency::Ptr entry(int raw) {
    return CryptoCurrency::deserialize(raw);
}

std::shared_ptr<const Erc20Token> erc20Token() {
    Erc20Token::Args args;
    args.contractAddress = QStringLiteral("0x") + rep("1", 40);
    args.decimal = 6;
    args.name = args.symbol = QStringLiteral("CN");
    return std::make_shared<const Erc20Token>(args);
}

std::shared_ptr<const TronToken> tronToken() {
    TronToken::Args args;
    args.contractAddress = QStringLiteral("T") + rep("1", 33);
    args.decimal = 6;
    args.name = args.symbol = QStringLiteral("CN");
    return std::make_shared<const TronToken>(args);
}

std::shared_ptr<const SPLToken> splToken() {
    SPLToken::Args args;
    args.decimal = 6;
    args.mint = QStringLiteral("m");
    args.mintAddress = rep("1", 44);
    args.name = args.symbol = QStringLiteral("CN");
    return std::make_shared<const SPLToken>(args);
}

const QString kLegacy = QStringLiteral("1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa");
const QString kScriptHash = QStringLiteral("3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy");
const QString kSegwit = QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4");
const QString kSegwitCapitals = QStringLiteral("BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4");
const QString kTaproot = QStringLiteral("bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqzk5jj0");
const QString kTestSegwit = QStringLiteral("tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7");
const QString kTestLegacy = QStringLiteral("mipcBbFg9gMiCh81Kj8tqqdgoZub1ZJRfn");
const QString kLitecoinLegacy = QStringLiteral("LKDyUEtTR1HXamkiEphisSiBJu6o3ZPE34");
const QString kLitecoinSegwit = QStringLiteral("ltc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn3s44dy");
const QString kInvoice =
    QStringLiteral("lnbc2500u1pvjluezpp5qqqsyqcyq5rqwzqfqqqsyqcyq5rqwzqfqqqsyqcyq5rqwzqfqypq");
// Upper case, and without a "3" that an unanchored alternative of the Bitcoin pattern could take.
const QString kInvoiceCapitals =
    QStringLiteral("LIGHTNING:LNBC2500U1PVJLUEZPP5QQQSYQCYQ5RQWZQFQQQSYQCYQ5RQWZQFQQQSYQCYQ5RQWZQFQYPQ");

struct Case {
    const char* what;
    int raw;
    QString text;
    bool valid;
    bool isTestnet = false;
    std::optional<QString> network = std::nullopt;
};

TEST(AddressValidator, AcceptsWhatEachCurrencyGroupTakes) {
    test::bitcoinDouble()->decodableAddresses = {{kSegwitCapitals, QStringLiteral("bitcoinMainnet")}};
    const Case cases[] = {
        {"XMR standard", cr::xmr, "4" + rep("A", 94), true},
        {"XMR subaddress", cr::xmr, "8" + rep("b", 94), true},
        {"XMR integrated", cr::xmr, rep("c", 106), true},
        {"XMR too short", cr::xmr, "4" + rep("A", 93), false},
        {"XMR with a symbol", cr::xmr, "4" + rep("A", 93) + "!", false},
        {"ADA shelley", cr::ada, "addr1" + rep("q", 98), true},
        {"ADA wrong", cr::ada, "addr1", false},
        {"BTC legacy", cr::btc, kLegacy, true},
        {"BTC script hash", cr::btc, kScriptHash, true},
        {"BTC segwit", cr::btc, kSegwit, true},
        {"BTC taproot", cr::btc, kTaproot, true},
        {"BTC silent payment", cr::btc, "sp1" + rep("q", 113), true},
        {"BTC invoice", cr::btc, kInvoice, true},
        {"BTC capitalised invoice, by the extra test", cr::btc, kInvoiceCapitals, true},
        {"BTC capitalised segwit that decodes, by the extra test", cr::btc, kSegwitCapitals, true},
        {"BTC test network segwit on the main network", cr::btc, kTestSegwit, false},
        {"BTC text", cr::btc, "hello", false},
        {"BTC test network segwit", cr::btc, kTestSegwit, true, true},
        {"BTC test network legacy", cr::btc, kTestLegacy, true, true},
        {"BTC main network segwit on the test network", cr::btc, kSegwit, false, true},
        {"LTC legacy", cr::ltc, kLitecoinLegacy, true},
        {"LTC segwit", cr::ltc, kLitecoinSegwit, true},
        {"LTC MWEB", cr::ltc, "ltcmweb1q" + rep("q", 100), true},
        {"LTC invoice, by the extra test", cr::ltc, kInvoice, true},
        {"LTC Bitcoin segwit", cr::ltc, kSegwit, false},
        {"XNO", cr::xno, "nano_" + rep("1", 60), true},
        {"XNO wrong length", cr::xno, "nano_" + rep("1", 58), false},
        {"BAN with a symbol", cr::banano, "ban_" + rep("1", 59) + "-", false},
        {"ETH", cr::eth, "0x" + rep("a", 40), true},
        {"ETH 41 characters", cr::eth, "0x" + rep("a", 39), false},
        {"ETH without 0x", cr::eth, "1x" + rep("a", 40), false},
        {"ETH followed by a line feed", cr::eth, "0x" + rep("a", 40) + "\n", false},
        {"USDC on Polygon", cr::usdcpoly, "0x" + rep("B", 40), true},
        {"SHIB", cr::shib, "0x" + rep("c", 39) + "-", false},
        {"ETH on Base", cr::baseth, "0x" + rep("1", 40), true},
        {"XRP", cr::xrp, rep("r", 34), true},
        {"XRP X-address", cr::xrp, "X" + rep("a", 46), true},
        {"XRP too short", cr::xrp, rep("r", 20), false},
        {"XHV", cr::xhv, "hvs" + rep("a", 95), true},
        {"XHV hvx alone has the wrong length", cr::xhv, "hvx", false},
        {"XHV hvx needs no tail before a blank", cr::xhv, "hvx " + rep("-", 94), true},
        {"XLM", cr::xlm, "G" + rep("A", 55), true},
        {"XLM wrong length", cr::xlm, "G" + rep("A", 54), false},
        {"TRX", cr::trx, "T" + rep("a", 33), true},
        {"TRX with symbols", cr::trx, "T" + rep("-", 33), false},
        {"DASH", cr::dash, "X" + rep("a", 33), true},
        {"XAG", cr::xag, rep("a", 98), true},
        {"WOW any length", cr::wow, "Wo" + rep("a", 5), true},
        {"BCH cash address", cr::bch, "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a", true},
        {"BCH without prefix", cr::bch, "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a", true},
        {"BCH legacy", cr::bch, kLegacy, true},
        {"BCH wrong length", cr::bch, "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a" + rep("a", 2), false},
        {"HBAR", cr::hbar, "0.0.1234", true},
        {"HBAR too long", cr::hbar, "0.0.12345678901", false},
        {"HBAR with dashes", cr::hbar, "0-0-1234", false},
        {"ZEC transparent", cr::zec, "t1" + rep("a", 33), true},
        {"ZEC sapling", cr::zec, "zs" + rep("a", 76), true},
        {"ZEC unified", cr::zec, "u1abc", true},
        {"ZEC text", cr::zec, "hello", false},
        {"ZEC text on Regtest", cr::zec, "hello", true, false, QStringLiteral("Regtest")},
        {"ZEC text on testnet", cr::zec, "hello", true, false, QStringLiteral("testnet")},
        {"ZEC text on the main network", cr::zec, "hello", false, false, QStringLiteral("mainnet")},
        {"DCR", cr::dcr, "Dk" + rep("a", 33), true},
        {"DCR wrong start", cr::dcr, "Xk" + rep("a", 33), false},
        {"RVN", cr::rvn, "R" + rep("a", 33), true},
        {"RVN with a zero", cr::rvn, "R" + rep("0", 33), false},
        {"NEAR", cr::near, rep("a", 64), true},
        {"NEAR upper case", cr::near, rep("A", 64), false},
        {"RUNE", cr::rune, "thor1" + rep("a", 38), true},
        {"SCRT", cr::scrt, "secret1" + rep("a", 38), true},
        {"STX", cr::stx, "SP" + rep("a", 38), true},
        {"KMD", cr::kmd, "R" + rep("a", 33), true},
        {"PIVX", cr::pivx, "D" + rep("a", 33), true},
        {"Lightning", cr::btcln, "LNBC1xyz", true},
        {"Lightning with its scheme", cr::btcln, "lightning:lnbc1abc", true},
        {"Lightning segwit", cr::btcln, kSegwit, false},
        {"ZANO alias", cr::zano, "@alias.name", true},
        {"ZANO address", cr::zano, "Z" + rep("x", 96), true},
        {"ZANO bare alias", cr::zano, "alias", false},
        {"DOGE", cr::doge, "D" + rep("a", 33), true},
        {"DOGE after a blank", cr::doge, " D" + rep("a", 32), false},
        {"BNB any 42 characters", cr::bnb, rep("x", 42), true},
        {"BNB 41 characters", cr::bnb, rep("x", 41), false},
        {"SOL", cr::sol, rep("a", 32), true},
        {"SOL too long", cr::sol, rep("a", 45), false},
        {"USDT on Tron", cr::usdttrc20, rep("T", 34), true},
        {"an unlisted currency takes any text", cr::kas, "anything at all", true},
    };
    for (const Case& c : cases) {
        const AddressValidator validator(entry(c.raw), c.isTestnet, c.network);
        EXPECT_EQ(validator.isValid(c.text), c.valid) << c.what;
        EXPECT_EQ(validator(c.text).has_value(), !c.valid) << c.what;
    }
}

// One character off keeps an address's shape, so the pattern takes it; the checksum does not, and the
// field refuses it with the address message.
TEST(AddressValidator, AMistypedBitcoinOrLitecoinAddressIsRefusedByItsChecksum) {
    const auto offByOne = [](const QString& text) {
        QString wrong = text;
        const QChar last = wrong.back();
        wrong.back() = last == QLatin1Char('q') ? QLatin1Char('p') : QLatin1Char('q');
        return wrong;
    };
    const Case cases[] = {
        {"BTC segwit", cr::btc, offByOne(kSegwit), false},
        {"BTC taproot", cr::btc, offByOne(kTaproot), false},
        {"BTC legacy", cr::btc, offByOne(kLegacy), false},
        {"BTC script hash", cr::btc, offByOne(kScriptHash), false},
        {"BTC test network segwit", cr::btc, offByOne(kTestSegwit), false, true},
        {"BTC test network legacy", cr::btc, offByOne(kTestLegacy), false, true},
        {"LTC segwit", cr::ltc, offByOne(kLitecoinSegwit), false},
        {"LTC legacy", cr::ltc, offByOne(kLitecoinLegacy), false},
        {"BTC silent payment, judged by its pattern", cr::btc, "sp1" + rep("q", 113), true},
        {"LTC MWEB, judged by its pattern", cr::ltc, "ltcmweb1q" + rep("q", 100), true},
    };
    for (const Case& c : cases) {
        const AddressValidator validator(entry(c.raw), c.isTestnet, c.network);
        EXPECT_EQ(validator.isValid(c.text), c.valid) << c.what << ": " << c.text.toStdString();
        if (!c.valid) {
            EXPECT_EQ(validator(c.text), AddressValidator::errorText()) << c.what;
        }
    }
}

TEST(AddressValidator, EmptyIsInvalidForEveryCurrencyAndTheErrorNamesTheType) {
    for (const CryptoCurrency::Ptr& currency : CryptoCurrency::all()) {
        const AddressValidator validator(currency);
        EXPECT_EQ(validator(QString()),
                  QStringLiteral("Wallet address must correspond to the type\nof cryptocurrency"))
            << currency->title().toStdString();
    }
}

// Validators keep what they are made of between instances; each row and network keeps its own.
TEST(AddressValidator, ValidatorsMadeInTurnOnOtherNetworksKeepTheirOwnAnswers) {
    const struct {
        const char* what;
        int raw;
        QString text;
        bool isTestnet;
        std::optional<QString> network;
        bool valid;
    } turns[] = {
        {"BTC main network", cr::btc, kTestSegwit, false, std::nullopt, false},
        {"BTC test network", cr::btc, kTestSegwit, true, std::nullopt, true},
        {"BTC main network again", cr::btc, kTestSegwit, false, std::nullopt, false},
        {"ZEC main network", cr::zec, "hello", false, QStringLiteral("mainnet"), false},
        {"ZEC on Regtest", cr::zec, "hello", false, QStringLiteral("Regtest"), true},
        {"ZEC without a network", cr::zec, "hello", false, std::nullopt, false},
    };
    for (const auto& t : turns)
        EXPECT_EQ(AddressValidator(entry(t.raw), t.isTestnet, t.network).isValid(t.text), t.valid) << t.what;
}

TEST(AddressValidator, ExtraTestsRescueOnlyWhatThePatternRejects) {
    test::bitcoinDouble()->decodableAddresses = {{kSegwitCapitals, QStringLiteral("bitcoinMainnet")}};
    const TextValidator patternOnly(QString(), {.pattern = AddressValidator::getPattern(*entry(cr::btc))});
    EXPECT_FALSE(patternOnly.isValid(kInvoiceCapitals));
    EXPECT_FALSE(patternOnly.isValid(kSegwitCapitals));
    // Decoding is asked on the validator's own network only.
    EXPECT_TRUE(AddressValidator(entry(cr::btc)).isValid(kSegwitCapitals));
    EXPECT_FALSE(AddressValidator(entry(cr::btc), true).isValid(kSegwitCapitals));
    EXPECT_FALSE(AddressValidator(entry(cr::ltc)).isValid(kSegwitCapitals));
    test::bitcoinDouble()->decodableAddresses = {};
    EXPECT_FALSE(AddressValidator(entry(cr::btc)).isValid(kSegwitCapitals));
    // Other currencies have no extra test.
    EXPECT_FALSE(AddressValidator(entry(cr::bch)).isValid(kInvoice));
}

TEST(AddressValidator, TokenRowsAreToldApartByClass) {
    const auto erc20 = erc20Token();
    const auto tron = tronToken();
    const auto spl = splToken();

    EXPECT_TRUE(AddressValidator(erc20).isValid(rep("-", 42)));
    EXPECT_FALSE(AddressValidator(erc20).isValid(rep("-", 41)));
    EXPECT_TRUE(AddressValidator(tron).isValid("x"));
    EXPECT_FALSE(AddressValidator(tron).isValid(QString()));
    EXPECT_TRUE(AddressValidator(spl).isValid(rep("-", 32)));
    EXPECT_TRUE(AddressValidator(spl).isValid(rep("-", 44)));
    EXPECT_FALSE(AddressValidator(spl).isValid(rep("-", 45)));
    // A copy of a table entry is no table entry.
    EXPECT_EQ(AddressValidator::getPattern(*entry(cr::eth)->copyWith()), QString());
}

TEST(AddressValidator, LengthsAndPatternsByCurrency) {
    EXPECT_EQ(AddressValidator::getLength(*entry(cr::bch)),
              (std::vector<int>{42, 54, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}));
    EXPECT_EQ(AddressValidator::getLength(*entry(cr::usdcsol)),
              (std::vector<int>{32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44}));
    EXPECT_EQ(AddressValidator::getLength(*entry(cr::hbar)), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(AddressValidator::getLength(*entry(cr::xusd)), (std::vector<int>{98, 99, 106}));
    EXPECT_EQ(AddressValidator::getLength(*entry(cr::robeth)), (std::vector<int>{42}));
    for (int raw : {cr::xmr, cr::wow, cr::ada, cr::btc, cr::ltc, cr::xrp, cr::zec, cr::btcln, cr::zano})
        EXPECT_FALSE(AddressValidator::getLength(*entry(raw))) << raw;

    EXPECT_FALSE(AddressValidator::getPattern(*entry(cr::zec), false, QStringLiteral("TESTNET")));
    for (int raw : {cr::bnb, cr::sol, cr::usdttrc20, cr::kas})
        EXPECT_EQ(AddressValidator::getPattern(*entry(raw)), QString()) << raw;
    EXPECT_EQ(AddressValidator::mWebAddressPattern, QStringLiteral("(ltc|t)mweb1q[ac-hj-np-z02-9]{90,120}"));
}

TEST(AddressValidator, FindsAnAddressInsideLongerText) {
    const auto tron = tronToken();
    CryptoCurrency::Fields polygonToken;
    polygonToken.title = QStringLiteral("TKN");
    polygonToken.tag = QStringLiteral("POL");
    const auto onPolygon = std::make_shared<const CryptoCurrency>(polygonToken);
    const QString mweb = "ltcmweb1q" + rep("q", 100);
    const QString tronAddress = "T" + rep("a", 33);
    struct Found {
        const char* what;
        CryptoCurrency::Ptr currency;
        QString text;
        QString address;
    };
    const Found cases[] = {
        {"BTC segwit", entry(cr::btc), "pay " + kSegwit + " please", kSegwit},
        {"BTC test network", entry(cr::btc), "to:" + kTestLegacy, kTestLegacy},
        {"LTC MWEB", entry(cr::ltc), "mweb: " + mweb, mweb},
        {"ETH", entry(cr::eth), "addr 0xAbC123 end", "0xAbC123"},
        {"XNO", entry(cr::xno), "nano_" + rep("3", 60) + "!", "nano_" + rep("3", 60)},
        {"TRX", entry(cr::trx), "=" + tronAddress + "=", tronAddress},
        {"a Tron token by its tag", tron, "=" + tronAddress + "=", tronAddress},
        {"a Polygon token by its tag", onPolygon, "send 0x12 now", "0x12"},
        {"ZEC", entry(cr::zec), "zcash u1abc", "u1abc"},
        {"ZANO alias", entry(cr::zano), "to @alice.z", "@alice.z"},
    };
    for (const Found& c : cases) {
        const std::optional<QString> pattern = AddressValidator::getAddressFromStringPattern(*c.currency);
        ASSERT_TRUE(pattern) << c.what;
        const QRegularExpressionMatch match = EcmaPattern(*pattern).firstMatch(c.text);
        ASSERT_TRUE(match.hasMatch()) << c.what;
        EXPECT_TRUE(match.captured(1).contains(c.address))
            << c.what << ": " << match.captured(1).toStdString();
    }
    EXPECT_FALSE(AddressValidator::getAddressFromStringPattern(*entry(cr::kas)));
    EXPECT_FALSE(AddressValidator::getAddressFromStringPattern(*entry(cr::doge)));
}

} // namespace
} // namespace qv
