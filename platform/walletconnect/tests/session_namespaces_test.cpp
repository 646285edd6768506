#include "sdk_oracle.h"
#include "walletconnect/approved_namespaces.h"
#include "walletconnect/auth.h"
#include "walletconnect/redirect.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using qvwc::ErrorKind;
using qvwc::WalletConnectError;

QJsonObject json(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

#define A1 "\"eip155:1:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb\""
#define A137 "\"eip155:137:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb\""
#define B1 "\"eip155:1:0x25caCa7f7Bf3A77b1738A8c98A666dd9e4C69A0C\""
#define SOL "\"solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp:4Nd1mYxK9fF7vQ3xWqQ2m8bFqGz5yGm1r6k4Yp3c2H7s\""
#define REQ1 R"({"eip155":{"chains":["eip155:1"],"methods":["personal_sign"],"events":["accountsChanged"]}})"

struct NamespacesCase {
    const char* name;
    const char* namespaces;
    const char* required;
};

const NamespacesCase kValid[] = {
    {"as settled",
     R"({"eip155":{"chains":["eip155:1"],"accounts":[)" A1
     R"(],"methods":["personal_sign"],"events":["accountsChanged"]}})",
     REQ1},
    {"an account added on another chain",
     R"({"eip155":{"chains":["eip155:1","eip155:137"],"accounts":[)" A1 "," A137
     R"(],"methods":["personal_sign","eth_sign"],"events":["accountsChanged"]}})",
     REQ1},
    {"two accounts on one chain",
     R"({"eip155":{"chains":["eip155:1"],"accounts":[)" A1 "," B1
     R"(],"methods":["personal_sign"],"events":["accountsChanged"]}})",
     REQ1},
    {"no chains list", R"({"eip155":{"accounts":[)" A1 R"(],"methods":[],"events":[]}})", "{}"},
    {"chain as the key",
     R"({"eip155:1":{"accounts":[)" A1 R"(],"methods":["personal_sign"],"events":["accountsChanged"]}})",
     REQ1},
    {"a second namespace, required by chain key",
     R"({"eip155":{"chains":["eip155:1"],"accounts":[)" A1
     R"(],"methods":["personal_sign"],"events":[]},"solana":{"chains":["solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp"],"accounts":[)" SOL
     R"(],"methods":["solana_signMessage"],"events":[]}})",
     R"({"solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp":{"methods":["solana_signMessage"],"events":[]}})"},
};

const NamespacesCase kInvalid[] = {
    {"empty", "{}", "{}"},
    {"a namespace that is no object", R"({"eip155":[]})", "{}"},
    {"a key that is no namespace", R"({"EIP155":{"accounts":[)" A1 R"(],"methods":[],"events":[]}})", "{}"},
    {"no accounts", R"({"eip155":{"chains":["eip155:1"],"accounts":[],"methods":[],"events":[]}})", "{}"},
    {"accounts missing", R"({"eip155":{"chains":["eip155:1"],"methods":[],"events":[]}})", "{}"},
    {"an account without its chain",
     R"({"eip155":{"accounts":["eip155:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb"],"methods":[],"events":[]}})",
     "{}"},
    {"an account of another namespace",
     R"({"eip155":{"accounts":[)" A1
     R"(,"cosmos:cosmoshub-4:cosmos1t2uflqwqe0fsj0shcfkrvpukewcw40yjj6hdc0"],"methods":[],"events":[]}})",
     "{}"},
    {"an account whose chain is not listed",
     R"({"eip155":{"chains":["eip155:137"],"accounts":[)" A1 R"(],"methods":[],"events":[]}})", "{}"},
    {"a chain listed without an account",
     R"({"eip155":{"chains":["eip155:1","eip155:137"],"accounts":[)" A1 R"(],"methods":[],"events":[]}})",
     "{}"},
    {"a chain of another namespace",
     R"({"eip155":{"chains":["eip155:1","cosmos:cosmoshub-4"],"accounts":[)" A1
     R"(],"methods":[],"events":[]}})",
     "{}"},
    {"a chain key with an account elsewhere",
     R"({"eip155:1":{"accounts":[)" A137 R"(],"methods":[],"events":[]}})", "{}"},
    {"an account address with a space",
     R"({"eip155":{"accounts":["eip155:1:0xab 16"],"methods":[],"events":[]}})", "{}"},
    {"methods not a list", R"({"eip155":{"accounts":[)" A1 R"(],"methods":"personal_sign","events":[]}})",
     "{}"},
    {"methods missing", R"({"eip155":{"accounts":[)" A1 R"(],"events":[]}})", "{}"},
    {"events missing", R"({"eip155":{"accounts":[)" A1 R"(],"methods":[]}})", "{}"},
    {"a method that is no text", R"({"eip155":{"accounts":[)" A1 R"(],"methods":[1],"events":[]}})", "{}"},
    {"the required chain dropped",
     R"({"eip155":{"chains":["eip155:137"],"accounts":[)" A137
     R"(],"methods":["personal_sign"],"events":["accountsChanged"]}})",
     REQ1},
    {"a required method dropped",
     R"({"eip155":{"chains":["eip155:1"],"accounts":[)" A1 R"(],"methods":[],"events":["accountsChanged"]}})",
     REQ1},
    {"a required event dropped",
     R"({"eip155":{"chains":["eip155:1"],"accounts":[)" A1 R"(],"methods":["personal_sign"],"events":[]}})",
     REQ1},
    {"a required namespace dropped",
     R"({"eip155":{"chains":["eip155:1"],"accounts":[)" A1 R"(],"methods":[],"events":[]}})",
     R"({"solana":{"chains":["solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp"],"methods":[],"events":[]}})"},
};

} // namespace

// What a session may be settled or updated with: every valid case is taken by the SDK's dapp side too;
// each fault is refused as invalid namespaces.
TEST(SessionNamespaces, takesOnlyCoherentNamespacesThatCoverTheRequiredOnes) {
    QJsonArray requests;
    for (const NamespacesCase& c : kValid)
        requests.append(QJsonObject{{"op", "checkSessionNamespaces"},
                                    {"namespaces", json(c.namespaces)},
                                    {"requiredNamespaces", json(c.required)}});
    const QJsonArray sdk = qvwc::test::askSdk(requests);
    ASSERT_EQ(sdk.size(), qsizetype(std::size(kValid)));
    for (qsizetype i = 0; i < sdk.size(); ++i) {
        SCOPED_TRACE(kValid[i].name);
        EXPECT_NO_THROW(qvwc::checkSessionNamespaces(json(kValid[i].namespaces), json(kValid[i].required)));
        EXPECT_TRUE(sdk[i].toObject().value("ok").toBool());
        EXPECT_TRUE(sdk[i].toObject().value("refusal").isNull())
            << QJsonDocument(sdk[i].toObject()).toJson().constData();
    }
    for (const NamespacesCase& c : kInvalid) {
        SCOPED_TRACE(c.name);
        try {
            qvwc::checkSessionNamespaces(json(c.namespaces), json(c.required));
            ADD_FAILURE() << "taken";
        } catch (const WalletConnectError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::InvalidNamespaces);
        }
    }
}

// The session an approved sign-in makes: its namespaces as the SDK's requester derives them from the same
// CACAOs, and none when no CACAO grants a method.
TEST(SessionNamespaces, derivesASignInSessionAsTheRequesterDoes) {
    const QString alice = QStringLiteral("did:pkh:eip155:1:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb");
    const QString bob = QStringLiteral("did:pkh:eip155:137:0x25caCa7f7Bf3A77b1738A8c98A666dd9e4C69A0C");
    auto recap = [](const QJsonObject& abilities) {
        return qvwc::encodeRecap(QJsonObject{{"att", abilities}});
    };
    auto requests = [](const QJsonArray& chains, const QStringList& methods) {
        QJsonObject out;
        for (const QString& method : methods)
            out.insert("request/" + method, QJsonArray{QJsonObject{{"chains", chains}}});
        return out;
    };
    auto cacao = [](const QString& iss, const QStringList& resources) {
        QJsonObject payload{{"domain", "dapp.test"},
                            {"aud", "https://dapp.test"},
                            {"version", "1"},
                            {"nonce", "1"},
                            {"iat", "2026-12-31T18:00:00.000Z"}};
        if (!resources.isEmpty())
            payload.insert("resources", QJsonArray::fromStringList(resources));
        return qvwc::buildCacao(payload, iss, "0x00");
    };
    const QString twoChains =
        recap({{"eip155", requests({"eip155:1", "eip155:137"}, {"eth_signTypedData_v4", "personal_sign"})}});
    const struct {
        const char* name;
        QJsonArray cacaos;
        bool session;
    } cases[] = {
        {"one CACAO whose ReCap names two chains", {cacao(alice, {twoChains})}, true},
        {"a plain resource before the ReCap", {cacao(alice, {"https://dapp.test/terms", twoChains})}, true},
        {"two issuers on two chains",
         {cacao(alice, {recap({{"eip155", requests({"eip155:1"}, {"personal_sign"})}})}),
          cacao(bob, {recap({{"eip155", requests({"eip155:137"}, {"personal_sign", "eth_sign"})}})})},
         true},
        {"abilities of another resource beside",
         {cacao(alice,
                {recap({{"eip155", requests({"eip155:1"}, {"personal_sign"})},
                        {"https://notify.test", QJsonObject{{"manage/all", QJsonArray{QJsonObject{}}}}}})})},
         true},
        {"no ReCap", {cacao(alice, {})}, false},
        {"a plain resource only", {cacao(alice, {"https://dapp.test/terms"})}, false},
    };
    QJsonArray asked;
    for (const auto& c : cases)
        asked.append(QJsonObject{{"op", "namespacesFromCacaos"}, {"cacaos", c.cacaos}});
    const QJsonArray sdk = qvwc::test::askSdk(asked);
    ASSERT_EQ(sdk.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < sdk.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(sdk[i].toObject().value("ok").toBool())
            << sdk[i].toObject().value("error").toString().toStdString();
        const QJsonObject ours = qvwc::namespacesFromCacaos(cases[i].cacaos);
        EXPECT_EQ(ours, sdk[i].toObject().value("namespaces").toObject());
        EXPECT_EQ(!ours.isEmpty(), cases[i].session);
        if (!ours.isEmpty()) {
            EXPECT_NO_THROW(qvwc::checkSessionNamespaces(ours, {}));
        }
    }
    EXPECT_THROW(qvwc::namespacesFromCacaos({QJsonObject{{"p", QJsonObject{{"iss", "0xab"}}}}}),
                 WalletConnectError);
}

// The way back to a dapp is offered only as a link with a scheme that opens no script or local content,
// whatever the dapp wrote.
TEST(DappRedirect, offersOnlySafeLinks) {
    auto metadata = [](const QJsonValue& native, const QJsonValue& universal = {}) {
        QJsonObject redirect;
        if (!native.isNull())
            redirect.insert("native", native);
        if (!universal.isNull())
            redirect.insert("universal", universal);
        return QJsonObject{{"name", "Test dapp"}, {"redirect", redirect}};
    };
    const QString longLink = "dapp://" + QString(3000, u'a');
    const struct {
        const char* name;
        QJsonObject metadata;
        const char* expected; // nullptr: none offered
    } cases[] = {
        {"a native link", metadata("dapp://open"), "dapp://open"},
        {"a native link with a query", metadata("dapp://wc?requestId=1"), "dapp://wc?requestId=1"},
        {"an https native link", metadata("https://dapp.test/back"), "https://dapp.test/back"},
        {"javascript", metadata("javascript:alert(1)"), nullptr},
        {"javascript in capitals", metadata("JavaScript:alert(1)"), nullptr},
        {"javascript behind spaces", metadata("  javascript:alert(1)"), nullptr},
        {"javascript split by a tab", metadata("java\tscript:alert(1)"), nullptr},
        {"javascript with an escaped colon", metadata("javascript%3Aalert(1)"), nullptr},
        {"vbscript", metadata("vbscript:msgbox(1)"), nullptr},
        {"data", metadata("data:text/html;base64,PHNjcmlwdD4="), nullptr},
        {"file", metadata("file:///etc/passwd"), nullptr},
        {"file in capitals", metadata("FILE:///etc/passwd"), nullptr},
        {"blob", metadata("blob:https://dapp.test/5f1c"), nullptr},
        {"about", metadata("about:blank"), nullptr},
        {"no scheme", metadata("//dapp.test/back"), nullptr},
        {"a bare word", metadata("dapp"), nullptr},
        {"empty", metadata(""), nullptr},
        {"not a text", metadata(42), nullptr},
        {"a line break", metadata("dapp://open\nhttps://dapp.test"), nullptr},
        {"beyond ASCII", metadata(QString::fromUtf8("dapp://\xc3\xa9")), nullptr},
        {"a backslash", metadata("dapp:\\\\host"), nullptr},
        {"too long", metadata(longLink), nullptr},
        {"no redirect", QJsonObject{{"name", "Test dapp"}}, nullptr},
        {"redirect not an object", QJsonObject{{"redirect", "dapp://open"}}, nullptr},
        {"universal when there is no native", metadata(QJsonValue(), "https://dapp.test/wc"),
         "https://dapp.test/wc"},
        {"universal in place of a hostile native", metadata("javascript:alert(1)", "https://dapp.test/wc"),
         "https://dapp.test/wc"},
        {"native before universal", metadata("dapp://open", "https://dapp.test/wc"), "dapp://open"},
        {"universal over http", metadata(QJsonValue(), "http://dapp.test/wc"), nullptr},
        {"universal without a host", metadata(QJsonValue(), "https:///wc"), nullptr},
        {"universal of another scheme", metadata(QJsonValue(), "dapp://open"), nullptr},
        {"universal javascript", metadata(QJsonValue(), "javascript:alert(1)"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> link = qvwc::dappRedirectLink(c.metadata);
        if (!c.expected) {
            EXPECT_FALSE(link) << link->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(link);
        EXPECT_EQ(link->toString(), QString::fromLatin1(c.expected));
    }
}
