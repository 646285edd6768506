// The pairing link read from a pasted text and from the URI the connections page is opened with: where
// each takes the link after "uri=", when it trims, and what is no link.

#include "web3/wallet_connect/pairing_uri.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The URI as text, or empty for none.
QString shown(const std::optional<QUrl>& uri) {
    return uri ? uri->toString(QUrl::FullyEncoded) : QString();
}

const QString kPairing = QStringLiteral("wc:7f6e504b@2?relay-protocol=irn&symKey=587d5484");

TEST(PairingUriTest, PastedText) {
    struct Case {
        const char* what;
        QString text;
        QString expected; // empty: no URI ("Invalid input")
    };
    const Case cases[] = {
        {"a wc URI with blanks around it", QStringLiteral("  \t") + kPairing + QStringLiteral(" \n"),
         kPairing},
        {"a wc URI as it is", kPairing, kPairing},
        {"a web link with the encoded URI after uri=",
         QStringLiteral("https://app.harbor.example/"
                        "connect?uri=wc%3A7f6e504b%402%3Frelay-protocol%3Dirn%26symKey%3D587d5484"),
         kPairing},
        {"uri= twice: the text after the last one",
         QStringLiteral("https://app.harbor.example/?uri=wc:first@2&next=uri=wc:second@2?symKey=aa"),
         QStringLiteral("wc:second@2?symKey=aa")},
        {"one leading @ dropped", QStringLiteral("@") + kPairing, kPairing},
        {"blanks, then @", QStringLiteral("  @") + kPairing, kPairing},
        {"the @ after uri= dropped", QStringLiteral("https://a.example/?uri=%40wc%3Aabc%402"),
         QStringLiteral("wc:abc@2")},
        {"only one @ dropped", QStringLiteral("@@") + kPairing, {}},
        {"trimmed before decoding, so an encoded blank stays",
         QStringLiteral("https://a.example/?uri=%20wc:abc@2"),
         {}},
        {"a link without uri= is taken as it is", QStringLiteral("https://app.harbor.example"),
         QStringLiteral("https://app.harbor.example")},
        {"a word without a scheme", QStringLiteral("hello"), {}},
        {"an empty field", QString(), {}},
        {"only blanks", QStringLiteral("   "), {}},
        {"nothing after uri=", QStringLiteral("https://a.example/?uri="), {}},
        {"a broken escape after uri=", QStringLiteral("https://a.example/?uri=wc%3Aabc%zz"), {}},
        {"blanks inside the URI", QStringLiteral("wc:abc@2?symKey=a b"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown(pairingUriFromPastedText(c.text)), c.expected);
    }
}

TEST(PairingUriTest, RouteArgument) {
    struct Case {
        const char* what;
        std::optional<QUrl> uri;
        QString expected; // empty: nothing is paired
    };
    const auto url = [](const char* text) { return std::optional<QUrl>(QUrl(QString::fromUtf8(text))); };
    const Case cases[] = {
        {"no URI", std::nullopt, {}},
        {"a wc URI unchanged", QUrl(kPairing), kPairing},
        {"a wc URI holding uri= is still taken whole", url("wc:abc@2?uri=wc:other@2"),
         QStringLiteral("wc:abc@2?uri=wc:other@2")},
        {"a web link with the encoded URI after uri=",
         url("https://app.harbor.example/"
             "connect?uri=wc%3A7f6e504b%402%3Frelay-protocol%3Dirn%26symKey%3D587d5484"),
         kPairing},
        {"uri= twice: the text between the first and the second",
         url("https://app.harbor.example/?uri=wc:first@2&next=uri=wc:second@2"),
         QStringLiteral("wc:first@2&next=")},
        {"trimmed after decoding, then one @ dropped", url("qovawallet://wc?uri=%20%40wc%3Aabc%402%20"),
         QStringLiteral("wc:abc@2")},
        {"a query without uri=", url("https://app.harbor.example/connect?topic=abc"), {}},
        {"no query", url("https://app.harbor.example/connect"), {}},
        {"uri= giving a word", url("https://a.example/?uri=hello"), {}},
        {"uri= giving nothing", url("https://a.example/?uri="), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown(pairingUriFromRouteArgument(c.uri)), c.expected);
    }
}

} // namespace
} // namespace qv
