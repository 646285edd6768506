#include "core_services/payment_uri.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

const QString ethAddress = QStringLiteral("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
const QString usdt = QStringLiteral("0xdAC17F958D2ee523a2206206994597C13D831ec7");

TEST(PaymentUri, TextForms) {
    struct Case {
        std::shared_ptr<PaymentURI> uri;
        const char* expected;
    };
    const Case cases[] = {
        {std::make_shared<MoneroURI>(QStringLiteral("4Addr"), QStringLiteral("1,5")),
         "monero:4Addr?tx_amount=1.5"},
        {std::make_shared<MoneroURI>(QStringLiteral("4Addr"), QString()), "monero:4Addr"},
        {std::make_shared<LitecoinURI>(QStringLiteral("ltc1q"), QStringLiteral("0.1")),
         "litecoin:ltc1q?amount=0.1"},
        {std::make_shared<NanoURI>(QStringLiteral("nano_1x"), QStringLiteral("2")), "nano:nano_1x?amount=2"},
        {std::make_shared<ZanoURI>(QStringLiteral("Zx"), QString()), "zano:Zx"},
        {std::make_shared<DecredURI>(QStringLiteral("Ds1"), QStringLiteral("3,25")),
         "decred:Ds1?amount=3.25"},
        {std::make_shared<DogeURI>(QStringLiteral("D8x"), QStringLiteral("10")), "doge:D8x?amount=10"},
        {std::make_shared<ZcashURI>(QStringLiteral("u1abc"), QStringLiteral("0.01")),
         "zcash:u1abc?amount=0.01"},
        {std::make_shared<SolanaURI>(QStringLiteral("So1"), QString(), QStringLiteral("Mint")),
         "solana:So1?spl-token=Mint"},
        {std::make_shared<SolanaURI>(QStringLiteral("So1"), QStringLiteral("1,5"), QStringLiteral("Mint")),
         "solana:So1?amount=1.5&spl-token=Mint"},
        {std::make_shared<SolanaURI>(QStringLiteral("So1"), QString(), QString()), "solana:So1"},
        {std::make_shared<TronURI>(QStringLiteral("TX"), QStringLiteral("5"), QStringLiteral("TR7")),
         "tron:TX?amount=5&token=TR7"},
        {std::make_shared<TronURI>(QStringLiteral("TX"), QStringLiteral("5")), "tron:TX?amount=5"},
        {std::make_shared<BitcoinURI>(QStringLiteral("bc1qxy"), QStringLiteral("0,001"),
                                      QStringLiteral("https://pj.example/p?x=1 2")),
         "bitcoin:bc1qxy?amount=0.001&pjos=0&pj=https%3A%2F%2Fpj.example%2Fp%3Fx%3D1+2"},
        {std::make_shared<BitcoinURI>(QStringLiteral("sp1qqgste7k"), QStringLiteral("0.001"),
                                      QStringLiteral("https://pj.example/p")),
         "bitcoin:sp1qqgste7k?amount=0.001"},
        {std::make_shared<BitcoinURI>(QStringLiteral("bc1qxy"), QString()), "bitcoin:bc1qxy"},
        {std::make_shared<BitcoinURI>(QStringLiteral("bc1qxy"), QString(),
                                      QStringLiteral("https://pj.example/~a_b")),
         "bitcoin:bc1qxy?pjos=0&pj=https%3A%2F%2Fpj.example%2F~a_b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.uri->toString(), QString::fromLatin1(c.expected));
}

// What a standard URI reader finds in the texts: the scheme, the address and the amount parameter.
TEST(PaymentUri, TextsReadBackWithAStandardUriReader) {
    struct Case {
        std::shared_ptr<PaymentURI> uri;
        const char* scheme;
        const char* parameter;
    };
    const Case cases[] = {
        {std::make_shared<MoneroURI>(QStringLiteral("4AdUndXHHZ6cfufTMvppY6JwXNouMBzSkbLYfpAV5Usx3skxNgYeYTRj"
                                                    "5UzqtReoS44qo9mtmXCqY45DJ852K5Jv2684Rge"),
                                     QStringLiteral("0.75")),
         "monero", "tx_amount"},
        {std::make_shared<LitecoinURI>(QStringLiteral("ltc1qg82tnqfnah9ygcp5w2yqhm3xtrqydvx2v0m5ry"),
                                       QStringLiteral("1.25")),
         "litecoin", "amount"},
        {std::make_shared<ZcashURI>(QStringLiteral("t1Hsc1LR8yKnbbe3twRp88p6vFfC5t7DLbs"),
                                    QStringLiteral("12")),
         "zcash", "amount"},
        {std::make_shared<DogeURI>(QStringLiteral("DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L"),
                                   QStringLiteral("420")),
         "doge", "amount"},
        {std::make_shared<BitcoinURI>(QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"),
                                      QStringLiteral("0.5"),
                                      QStringLiteral("https://pj.example/BIP21?a=b&c=d")),
         "bitcoin", "amount"},
    };
    for (const auto& c : cases) {
        const QUrl url(c.uri->toString(), QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << c.uri->toString().toStdString();
        EXPECT_EQ(url.scheme(), QLatin1String(c.scheme));
        EXPECT_EQ(url.path(), c.uri->address());
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QLatin1String(c.parameter)), c.uri->amount());
    }
    const auto bitcoin = std::static_pointer_cast<BitcoinURI>(cases[4].uri);
    QString pj =
        QUrlQuery(QUrl(bitcoin->toString())).queryItemValue(QStringLiteral("pj"), QUrl::FullyDecoded);
    EXPECT_EQ(pj, bitcoin->pjUri());
}

TEST(Erc681, NativePaymentReadAndWritten) {
    const QString text = QStringLiteral("ethereum:") + ethAddress + QStringLiteral("?value=1.5e18");
    const ERC681URI uri = ERC681URI::fromUri(QUrl(text));
    EXPECT_EQ(uri.address(), ethAddress);
    EXPECT_EQ(uri.amount(), QStringLiteral("1.5"));
    EXPECT_EQ(uri.chainId(), 1);
    EXPECT_EQ(uri.contractAddress(), std::nullopt);
    EXPECT_EQ(uri.uint256(), std::nullopt);
    EXPECT_EQ(uri.decimals(), 18);
    EXPECT_EQ(uri.toString(), QStringLiteral("ethereum:") + ethAddress + QStringLiteral("@1?value=1.5e18"));

    struct Case {
        const char* query;
        const char* amount;
    };
    const Case cases[] = {
        {"?value=1000000000000000000", "1"},
        {"?value=010", "0.00000000000000001"},
        {"?value=0222000000000000000009", "222.000000000000000009"},
        {"?value=2.014e18", "2.014"},
        {"?value=1e-3", "0"},
        {"?value=123456789012345678901234567890", "123456789012.34567890123456789"},
        {"?value=1e999999999", ""},
        {"?value=1e99999999999999999999", ""},
        {"?value=abc", ""},
        {"?amount=0.25", "0.25"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const ERC681URI read =
            ERC681URI::fromUri(QUrl(QStringLiteral("ethereum:pay-") + ethAddress + QLatin1String(c.query)));
        EXPECT_EQ(read.amount(), QLatin1String(c.amount)) << c.query;
        EXPECT_EQ(read.address(), ethAddress);
    }
}

TEST(Erc681, TokenTransfers) {
    const ERC681URI scientific =
        ERC681URI::fromUri(QUrl(QStringLiteral("ethereum:") + usdt + QStringLiteral("@56/transfer?address=") +
                                ethAddress + QStringLiteral("&uint256=2.5e6")));
    EXPECT_EQ(scientific.chainId(), 56);
    EXPECT_EQ(scientific.contractAddress(), usdt);
    EXPECT_EQ(scientific.address(), ethAddress);
    EXPECT_EQ(scientific.uint256(), QStringLiteral("2500000"));
    EXPECT_EQ(scientific.amount(), QString());

    const ERC681URI human =
        ERC681URI::fromUri(QUrl(QStringLiteral("ethereum:") + usdt + QStringLiteral("/transfer?address=") +
                                ethAddress + QStringLiteral("&uint256=0,25")));
    EXPECT_EQ(human.amount(), QStringLiteral("0.25"));
    EXPECT_EQ(human.uint256(), std::nullopt);
    EXPECT_EQ(human.chainId(), 1);
    EXPECT_EQ(human.toString(), QStringLiteral("ethereum:") + usdt + QStringLiteral("@1/transfer?address=") +
                                    ethAddress + QStringLiteral("&uint256=250000000000000000&amount=0.25"));

    // Round trips of records built by callers.
    const ERC681URI built(ethAddress, QStringLiteral("12.5"), 137, usdt, 18, QStringLiteral("12500000"));
    const ERC681URI back = ERC681URI::fromUri(QUrl(built.toString()));
    EXPECT_EQ(back.contractAddress(), usdt);
    EXPECT_EQ(back.address(), ethAddress);
    EXPECT_EQ(back.chainId(), 137);
    EXPECT_EQ(back.uint256(), QStringLiteral("12500000"));
    EXPECT_EQ(back.amount(), QStringLiteral("12.5"));

    // A uint256 that is no number is not taken as one.
    const ERC681URI junk = ERC681URI::fromUri(
        QUrl(QStringLiteral("ethereum:") + usdt + QStringLiteral("/transfer?uint256=lots")));
    EXPECT_EQ(junk.uint256(), std::nullopt);
    EXPECT_EQ(junk.address(), QString());
}

TEST(Erc681, PathsAndChains) {
    struct Case {
        const char* path;
        const char* target;
        bool token;
        std::int64_t chain;
    };
    const Case cases[] = {
        {"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", false,
         1},
        {"pay-0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed@137", "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed",
         false, 137},
        {"5aaeb6053f3e94c9b9a09f33669435e7ef1beaed@10/transfer", "5aaeb6053f3e94c9b9a09f33669435e7ef1beaed",
         true, 10},
        {"wallet.eth@8453", "wallet.eth", false, 8453},
        {"token.eth/transfer", "token.eth", true, 1},
        {"x@", "x", false, 1},
        {"x@abc", "x", false, 1},
        {"x@99999999999999999999999", "x", false, 1},
        {"", "", false, 1},
    };
    for (const auto& c : cases) {
        const auto target = ERC681URI::getTargetAddress(QLatin1String(c.path));
        EXPECT_EQ(target.address, QLatin1String(c.target)) << c.path;
        EXPECT_EQ(target.isTokenTransfer, c.token) << c.path;
        EXPECT_EQ(ERC681URI::getChainID(QLatin1String(c.path)), c.chain) << c.path;
    }
}

TEST(Erc681, DecimalArithmeticIsExact) {
    struct Expand {
        QString text;
        std::int64_t decimals;
        std::optional<QString> expected;
    };
    const Expand expands[] = {
        {QStringLiteral("15"), -1, QStringLiteral("1")},
        {QStringLiteral("5"), -1, QStringLiteral("0")},
        {QStringLiteral("-0.5"), 18, QStringLiteral("-500000000000000000")},
        {QStringLiteral("+2.5"), 6, QStringLiteral("2500000")},
        {QStringLiteral(".5"), 1, QStringLiteral("5")},
        {QStringLiteral("1.123456789"), 3, QStringLiteral("1123")},
        {QStringLiteral("0.0"), 18, QStringLiteral("0")},
        // 78 digits still fit a uint256; more never do.
        {QStringLiteral("1"), 77, QStringLiteral("1") + QString(77, QLatin1Char('0'))},
        {QStringLiteral("1"), 78, std::nullopt},
        {QStringLiteral("1.2.3"), 2, std::nullopt},
        {QStringLiteral("abc"), 2, std::nullopt},
        {QString(), 2, std::nullopt},
    };
    for (const auto& e : expands)
        EXPECT_EQ(ERC681URI::expandDecimal(e.text, e.decimals), e.expected) << e.text.toStdString();

    struct Case {
        const char* in;
        const char* out;
    };
    const Case normalized[] = {
        {"+42", "42"},        {" 1,5 ", "1500000000000000000"},
        {"2.5e6", "2500000"}, {"2.5E-1", "0"},
        {"1e1000", "1e1000"}, {"12abc", "12abc"},
        {"-7", "-7"},
    };
    for (const auto& c : normalized)
        EXPECT_EQ(ERC681URI::normalizeToIntegerWei(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;

    // Written exactly, never through a binary floating-point value.
    const Case native[] = {
        {"1.5", "1.5e18"},
        {"1", "1.0e18"},
        {"0,25", "0.25e18"},
        {"007.50", "7.5e18"},
        {".5", "0.5e18"},
        {"0.123456789012345678", "0.123456789012345678e18"},
        {"12345678901234567890123", "12345678901234567890123.0e18"},
        {"1e-7", "0.0000001e18"},
        {"2.5e3", "2500.0e18"},
        {"lots", "lots"},
    };
    for (const auto& c : native)
        EXPECT_EQ(ERC681URI::formatAmountForNative(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
}

} // namespace
} // namespace qv
