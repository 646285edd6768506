#include "send/payment_requests/payment_request.h"
#include "send/payment_requests/universal_address_detector.h"

#include "core/erc20_token.h"
#include "core/qova_exception.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace cr = currency_raw;

QString rep(const char* unit, int count) {
    return QString::fromLatin1(unit).repeated(count);
}

// Invoices with valid checksums: 1500 sat, none, 1.5 sat (not whole), 2 mBTC on testnet.
const QString invoice1500 = QStringLiteral("lnbc15u1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskgyj0a5e");
const QString invoiceZero = QStringLiteral("lnbc1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg9c3szv");
const QString invoiceFraction = QStringLiteral("lnbc15n1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskgyucj5r");
const QString ethAddress = QStringLiteral("0x") + rep("a1", 20);
const QString contract = QStringLiteral("0xdAC17F958D2ee523a2206206994597C13D831ec7");

TEST(UniversalAddressDetector, RecognisesEachKindOfDestination) {
    struct Case {
        const char* name;
        QString text;
        std::optional<int> currency; // none: not detected
    };
    const Case cases[] = {
        {"blank", QStringLiteral("  \n\t "), std::nullopt},
        {"bitcoin URI", QStringLiteral("bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq?amount=1"),
         cr::btc},
        {"bitcoin URI, malformed address", QStringLiteral("bitcoin:notanaddress"), cr::btc},
        {"URI that does not parse", QStringLiteral("bitcoin:not an address"), std::nullopt},
        {"unknown scheme", QStringLiteral("foocoin:abc"), std::nullopt},
        {"ethereum on 137", QStringLiteral("ethereum:") + ethAddress + QStringLiteral("@137"), cr::maticpoly},
        {"ethereum on 10", QStringLiteral("ethereum:") + ethAddress + QStringLiteral("@10"), cr::eth},
        {"ethereum on 56", QStringLiteral("ethereum:") + ethAddress + QStringLiteral("@56?value=1e18"),
         cr::bnb},
        {"ethereum on 8453", QStringLiteral("ethereum:") + ethAddress + QStringLiteral("@8453"), cr::baseth},
        {"ethereum without chain", QStringLiteral("ethereum:") + ethAddress, cr::eth},
        {"capitalised scheme", QStringLiteral("LITECOIN:ltc1qabc"), cr::ltc},
        {"EVM address", ethAddress, cr::eth},
        {"39 hex digits", QStringLiteral("0x") + rep("a", 39), std::nullopt},
        {"41 hex digits", QStringLiteral("0x") + rep("a", 41), std::nullopt},
        {"3 address is BTC", QStringLiteral("3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy"), cr::btc},
        {"M address is LTC", QStringLiteral("MGxNPPB7eBoWPUaprtX9v9CXJZoD2465zN"), cr::ltc},
        {"L address", QStringLiteral("LaMT348PWRnrqeeWArpwQPbuanpXDZGEUz"), cr::ltc},
        {"MWEB address", QStringLiteral("ltcmweb1q") + rep("q", 100), cr::ltc},
        {"silent payment", QStringLiteral("sp1") + rep("q", 113), cr::btc},
        {"BOLT11", invoice1500, cr::btcln},
        {"BOLT11 in capitals", invoice1500.toUpper(), cr::btcln},
        {"BOLT12 offer", QStringLiteral("lno1qcp4256ypq"), cr::btcln},
        {"LNURL with prefix", QStringLiteral("lightning:LNURL1DP68GURN8GHJ7"), cr::btcln},
        {"Lightning address", QStringLiteral("satoshi.n@pay.example.org"), cr::btcln},
        {"address without ending", QStringLiteral("satoshi@localhost"), std::nullopt},
        {"Bitcoin Cash", QStringLiteral("q") + rep("p", 41), cr::bch},
        {"Nano", QStringLiteral("nano_") + rep("3", 60), cr::xno},
        {"Banano", QStringLiteral("ban_") + rep("3", 60), cr::banano},
        {"Tron, 34 characters", QStringLiteral("T") + rep("R", 33), cr::trx},
        {"Decred Ts, longer", QStringLiteral("Ts") + rep("a", 33), cr::dcr},
        {"Doge with k second", QStringLiteral("Dk") + rep("a", 32), cr::dcr},
        {"Doge", QStringLiteral("DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L"), cr::doge},
        {"Zano alias", QStringLiteral("@my.alias-1"), cr::zano},
        {"Monero", QStringLiteral("4") + rep("A", 94), cr::xmr},
        {"Monero subaddress", QStringLiteral("8") + rep("A", 94), cr::xmr},
        {"Monero integrated, 106", QStringLiteral("4") + rep("A", 105), std::nullopt},
        {"Wownero", QStringLiteral("W") + rep("o", 96), cr::wow},
        {"Zano", QStringLiteral("Z") + rep("x", 96), cr::zano},
        {"Zcash transparent", QStringLiteral("t1") + rep("a", 33), cr::zec},
        {"Zcash unified", QStringLiteral("u1") + rep("q", 100), cr::zec},
        {"Zcash viewing key", QStringLiteral("zxviews1q") + rep("q", 270), std::nullopt},
        {"44 base58 characters", QStringLiteral("7") + rep("x", 43), cr::sol},
        {"plain words", QStringLiteral("hello"), std::nullopt},
    };
    for (const Case& c : cases) {
        const AddressDetectionResult result = UniversalAddressDetector::detectAddress(c.text);
        EXPECT_EQ(result.isValid, c.currency.has_value()) << c.name;
        if (!c.currency) {
            EXPECT_EQ(result.currency, nullptr) << c.name;
            EXPECT_FALSE(result.walletType) << c.name;
            continue;
        }
        ASSERT_NE(result.currency, nullptr) << c.name;
        EXPECT_EQ(result.currency->raw(), *c.currency) << c.name;
        EXPECT_EQ(result.walletType, cryptoCurrencyOrTokenToWalletType(*result.currency)) << c.name;
    }
    EXPECT_EQ(UniversalAddressDetector::detectAddress(invoice1500).walletType, WalletType::bitcoin);
    EXPECT_EQ(UniversalAddressDetector::detectAddress(QStringLiteral("ethereum:") + ethAddress +
                                                      QStringLiteral("@137"))
                  .walletType,
              WalletType::polygon);
}

TEST(PaymentRequest, ReadsTheKeysOfAPaymentUri) {
    struct Expected {
        QString address, amount, note, scheme;
        std::optional<QString> contract;
    };
    struct Case {
        const char* name;
        QString text;
        Expected expected;
    };
    const QString btc = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    const QString tronAddress = QStringLiteral("T") + rep("R", 33);
    const Case cases[] = {
        {"amount and message",
         QStringLiteral("bitcoin:") + btc + QStringLiteral("?amount=0.5&message=Rent"),
         {btc, "0.5", "Rent", "bitcoin", {}}},
        {"tx_ keys win",
         QStringLiteral("bitcoin:") + btc +
             QStringLiteral("?amount=0.5&message=Rent&tx_amount=0.7&tx_description=Flat+rent%21"),
         {btc, "0.7", "Flat rent!", "bitcoin", {}}},
        {"address key over the path",
         QStringLiteral("monero:ignored?address=48abc&tx_amount=2"),
         {"48abc", "2", "", "monero", {}}},
        {"empty amount",
         QStringLiteral("bitcoin:") + btc + QStringLiteral("?amount="),
         {btc, "", "", "bitcoin", {}}},
        // An invoice is the whole text; behind a query it is the URI's path.
        {"invoice with amount",
         QStringLiteral("lightning:") + invoice1500,
         {QStringLiteral("lightning:") + invoice1500, "0.000015", "", "lightning", {}}},
        {"invoice without amount ignores the key",
         QStringLiteral("lightning:") + invoiceZero + "?amount=5",
         {invoiceZero, "0", "", "lightning", {}}},
        {"invoice of a fraction of a satoshi",
         QStringLiteral("lightning:") + invoiceFraction,
         {QStringLiteral("lightning:") + invoiceFraction, "0", "", "lightning", {}}},
        {"tron token",
         QStringLiteral("tron:") + tronAddress + QStringLiteral("?amount=3&token=TXYZ"),
         {tronAddress, "3", "", "tron", QStringLiteral("TXYZ")}},
        {"tron empty token",
         QStringLiteral("tron:") + tronAddress + QStringLiteral("?token="),
         {tronAddress, "", "", "tron", {}}},
        {"solana spl-token",
         QStringLiteral("solana:So1abc?token=nope&spl-token=Mint1"),
         {"So1abc", "", "", "solana", QStringLiteral("Mint1")}},
        {"token on another scheme",
         QStringLiteral("litecoin:ltc1qabc?token=nope"),
         {"ltc1qabc", "", "", "litecoin", {}}},
        {"nano-gpt without type",
         QStringLiteral("nano-gpt:nano_abc?amount=1"),
         {"nano_abc", "1", "", "nano", {}}},
        {"nano-gpt with type",
         QStringLiteral("nano-gpt:ban_abc?type=banano"),
         {"ban_abc", "", "", "banano", {}}},
        {"bare address", btc, {btc, "", "", "", {}}},
        {"text with blanks", QStringLiteral("pay me later"), {"pay me later", "", "", "", {}}},
    };
    for (const Case& c : cases) {
        const PaymentRequest request = PaymentRequest::fromString(c.text);
        EXPECT_EQ(request.address, c.expected.address) << c.name;
        EXPECT_EQ(request.amount, c.expected.amount) << c.name;
        EXPECT_EQ(request.note, c.expected.note) << c.name;
        EXPECT_EQ(request.scheme, c.expected.scheme) << c.name;
        EXPECT_EQ(request.contractAddress, c.expected.contract) << c.name;
        EXPECT_FALSE(request.chainId) << c.name;
        EXPECT_FALSE(request.rawAmount) << c.name;
    }
}

TEST(PaymentRequest, KeepsThePayjoinUriAndTheCallbacks) {
    const QString text = QStringLiteral("bitcoin:bc1qxyz?amount=0.1&pj=https://pj.example/p%3Fx%3D1&pjos=0"
                                        "&callback=https://shop.example/cb&callbackMessage=Thanks");
    const PaymentRequest request = PaymentRequest::fromString(text);
    EXPECT_EQ(request.pjUri, text);
    EXPECT_EQ(request.callbackUrl, QStringLiteral("https://shop.example/cb"));
    EXPECT_EQ(request.callbackMessage, QStringLiteral("Thanks"));
    EXPECT_FALSE(PaymentRequest::fromString(QStringLiteral("bitcoin:bc1qxyz?amount=0.1")).pjUri);
}

TEST(PaymentRequest, ReadsEip681Requests) {
    const QString recipient = QStringLiteral("0x") + rep("b2", 20);
    const PaymentRequest token = PaymentRequest::fromString(QStringLiteral("ethereum:") + contract +
                                                            QStringLiteral("/transfer?address=") + recipient +
                                                            QStringLiteral("&uint256=2500000"));
    EXPECT_EQ(token.address, recipient);
    EXPECT_EQ(token.contractAddress, contract);
    EXPECT_EQ(token.rawAmount, QStringLiteral("2500000"));
    EXPECT_EQ(token.amount, QString());
    EXPECT_FALSE(token.chainId);
    EXPECT_EQ(token.scheme, QStringLiteral("ethereum"));

    const PaymentRequest onPolygon = PaymentRequest::fromString(QStringLiteral("ethereum:") + recipient +
                                                                QStringLiteral("@137?value=1.5e18"));
    EXPECT_EQ(onPolygon.address, recipient);
    EXPECT_EQ(onPolygon.amount, QStringLiteral("1.5"));
    EXPECT_EQ(onPolygon.chainId, 137);
    EXPECT_FALSE(onPolygon.contractAddress);
}

TEST(PaymentRequest, ReadsInvoicesAndCopies) {
    const PaymentRequest invoice = PaymentRequest::fromBolt11(invoice1500.toUpper());
    EXPECT_EQ(invoice.address, invoice1500.toUpper());
    EXPECT_EQ(invoice.amount, QStringLiteral("0.000015"));
    EXPECT_EQ(invoice.scheme, QStringLiteral("lightning"));
    EXPECT_EQ(PaymentRequest::fromBolt11(QStringLiteral("lightning:") + invoiceZero).amount,
              QStringLiteral("0"));
    EXPECT_THROW(PaymentRequest::fromBolt11(QStringLiteral("bc1qxyz")), FormatException);
    // A bare invoice is read as an invoice, not as a URI path.
    EXPECT_EQ(PaymentRequest::fromString(invoice1500).scheme, QStringLiteral("lightning"));

    PaymentRequest request =
        PaymentRequest::fromString(QStringLiteral("bitcoin:bc1qxyz?amount=1&pj=https://p.example"));
    const PaymentRequest copy = request.copyWith(QStringLiteral("2"), QStringLiteral("Lunch"));
    EXPECT_EQ(copy.amount, QStringLiteral("2"));
    EXPECT_EQ(copy.note, QStringLiteral("Lunch"));
    request.amount = copy.amount;
    request.note = copy.note;
    EXPECT_EQ(copy, request);
    EXPECT_EQ(PaymentRequest::fromUri(std::nullopt), PaymentRequest());
}

TEST(PaymentRequest, ResolvesTokenAmounts) {
    const auto tokenOf = [](int decimals) {
        Erc20Token::Args args;
        args.contractAddress = contract;
        args.decimal = decimals;
        args.name = QStringLiteral("Tether");
        args.symbol = QStringLiteral("USDT");
        return std::make_shared<Erc20Token>(args);
    };
    struct Case {
        const char* name;
        QString amount;
        std::optional<QString> raw;
        int decimals;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"written amount wins", "1.5", QStringLiteral("99"), 6, QStringLiteral("1.5")},
        {"raw at 6 decimals", "", QStringLiteral("2500000"), 6, QStringLiteral("2.5")},
        {"exactly 10^15 at 6 decimals", "", QStringLiteral("1000000000000000"), 6,
         QStringLiteral("1000000000")},
        {"10^15 + 1 read with 18", "", QStringLiteral("1000000000000001"), 6,
         QStringLiteral("0.001000000000000001")},
        {"18 decimals never rescaled", "", QStringLiteral("1") + rep("0", 30), 18,
         QStringLiteral("1000000000000")},
        {"whole token", "", QStringLiteral("1000000"), 6, QStringLiteral("1")},
        {"no raw amount", "", std::nullopt, 6, std::nullopt},
        {"empty raw amount", "", QStringLiteral(""), 6, std::nullopt},
        {"not an integer", "", QStringLiteral("12abc"), 6, std::nullopt},
        {"negative", "", QStringLiteral("-5"), 6, std::nullopt},
    };
    for (const Case& c : cases) {
        PaymentRequest request;
        request.amount = c.amount;
        request.rawAmount = c.raw;
        EXPECT_EQ(request.resolveTokenAmount(*tokenOf(c.decimals)), c.expected) << c.name;
    }
}

} // namespace
} // namespace qv
