#include "sdk_oracle.h"
#include "walletconnect/approved_namespaces.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace {

using qvwc::buildApprovedNamespaces;
using qvwc::NamespacesRefused;
using qvwc::SupportedNamespaces;

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

const char* const kAlice = "0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb";
const char* const kSol = "4Nd1mYxK9fF7vQ3xWqQ2m8bFqGz5yGm1r6k4Yp3c2H7s";

// Two EVM chains with one account each and one Solana chain.
SupportedNamespaces wallet() {
    SupportedNamespaces s;
    s.insert(QStringLiteral("eip155"),
             {{"eip155:1", "eip155:137"},
              {"eth_sendTransaction", "personal_sign", "eth_signTypedData_v4"},
              {"chainChanged", "accountsChanged"},
              {QStringLiteral("eip155:1:%1").arg(kAlice), QStringLiteral("eip155:137:%1").arg(kAlice)}});
    s.insert(QStringLiteral("solana"), {{"solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp"},
                                        {"solana_signTransaction", "solana_signMessage"},
                                        {},
                                        {QStringLiteral("solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp:%1").arg(kSol)}});
    return s;
}

QJsonObject supportedJson(const SupportedNamespaces& s) {
    QJsonObject out;
    for (auto it = s.begin(); it != s.end(); ++it)
        out.insert(it.key(), QJsonObject{{"chains", QJsonArray::fromStringList(it->chains)},
                                         {"methods", QJsonArray::fromStringList(it->methods)},
                                         {"events", QJsonArray::fromStringList(it->events)},
                                         {"accounts", QJsonArray::fromStringList(it->accounts)}});
    return out;
}

struct Case {
    const char* name;
    const char* required;
    const char* optional;
    const char* expected;   // the approved namespaces, when approved
    std::optional<int> code; // the refusal, when refused
};

const Case kCases[] = {
    {"required chain narrowed to what it asks", R"({"eip155":{"chains":["eip155:1"],"methods":["personal_sign"],"events":["chainChanged"]}})", "{}",
     R"({"eip155":{"chains":["eip155:1"],"methods":["personal_sign"],"events":["chainChanged"],"accounts":["eip155:1:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb"]}})", {}},
    {"chain as the key", R"({"eip155:137":{"methods":["eth_sendTransaction"],"events":[]}})", "{}",
     R"({"eip155":{"chains":["eip155:137"],"methods":["eth_sendTransaction"],"events":[],"accounts":["eip155:137:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb"]}})", {}},
    {"optional adds supported chains and drops the rest", R"({"eip155":{"chains":["eip155:1"],"methods":["personal_sign"],"events":[]}})",
     R"({"eip155":{"chains":["eip155:10","eip155:137"],"methods":["eth_signTypedData_v4","wallet_addEthereumChain"],"events":["accountsChanged"]},"cosmos":{"chains":["cosmos:cosmoshub-4"],"methods":["cosmos_signDirect"],"events":[]}})",
     R"({"eip155":{"chains":["eip155:1","eip155:137"],"methods":["personal_sign","eth_signTypedData_v4"],"events":["accountsChanged"],"accounts":["eip155:1:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb","eip155:137:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb"]}})", {}},
    {"optional only, no supported chain in it", "{}", R"({"eip155":{"chains":["eip155:10"],"methods":["personal_sign"],"events":[]}})", "{}", {}},
    {"optional only, two namespaces", "{}",
     R"({"eip155":{"chains":["eip155:137"],"methods":["personal_sign"],"events":[]},"solana":{"chains":["solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp"],"methods":["solana_signMessage"],"events":[]}})",
     R"({"eip155":{"chains":["eip155:137"],"methods":["personal_sign"],"events":[],"accounts":["eip155:137:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb"]},"solana":{"chains":["solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp"],"methods":["solana_signMessage"],"events":[],"accounts":["solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp:4Nd1mYxK9fF7vQ3xWqQ2m8bFqGz5yGm1r6k4Yp3c2H7s"]}})", {}},
    {"unsupported required chain", R"({"eip155":{"chains":["eip155:1","eip155:10"],"methods":[],"events":[]}})", "{}", nullptr, qvwc::kUnsupportedChains},
    {"unsupported required method", R"({"eip155":{"chains":["eip155:1"],"methods":["eth_sign"],"events":[]}})", "{}", nullptr, qvwc::kUnsupportedMethods},
    {"unsupported required event", R"({"eip155":{"chains":["eip155:1"],"methods":[],"events":["message"]}})", "{}", nullptr, qvwc::kUnsupportedEvents},
    {"unsupported required namespace", R"({"cosmos":{"chains":["cosmos:cosmoshub-4"],"methods":[],"events":[]}})", "{}", nullptr, qvwc::kUnsupportedNamespaceKey},
};

} // namespace

TEST(ApprovedNamespaces, buildsOrRefusesAsTheSdk) {
    const SupportedNamespaces supported = wallet();
    QJsonArray requests;
    for (const Case& c : kCases)
        requests.append(QJsonObject{{"op", "buildApprovedNamespaces"},
                                    {"requiredNamespaces", json(c.required)},
                                    {"optionalNamespaces", json(c.optional)},
                                    {"supportedNamespaces", supportedJson(supported)}});
    const QJsonArray sdk = qvwc::test::askSdk(requests);
    ASSERT_EQ(sdk.size(), qsizetype(std::size(kCases)));
    for (qsizetype i = 0; i < sdk.size(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const QJsonObject answer = sdk[i].toObject();
        if (c.code) {
            try {
                buildApprovedNamespaces(json(c.required), json(c.optional), supported);
                ADD_FAILURE() << "approved";
            } catch (const NamespacesRefused& refused) {
                EXPECT_EQ(refused.code(), *c.code);
            }
            EXPECT_FALSE(answer.value("ok").toBool());
            continue;
        }
        const QJsonObject ours = buildApprovedNamespaces(json(c.required), json(c.optional), supported);
        EXPECT_EQ(ours, json(c.expected));
        ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
        EXPECT_EQ(ours, answer.value("namespaces").toObject());
    }
}

TEST(ApprovedNamespaces, everythingSupportedWhenNothingIsAsked) {
    const QJsonObject out = buildApprovedNamespaces({}, {}, wallet());
    EXPECT_EQ(out.keys(), (QStringList{"eip155", "solana"}));
    EXPECT_EQ(out.value("eip155").toObject().value("accounts").toArray().size(), 2);
}

// A supported chain without an account of the wallet is a fault of the caller, refused before anything.
TEST(ApprovedNamespaces, refusesASupportedChainWithoutAccount) {
    SupportedNamespaces s = wallet();
    s["eip155"].chains.append(QStringLiteral("eip155:10"));
    try {
        buildApprovedNamespaces(json(R"({"eip155":{"chains":["eip155:1"],"methods":[],"events":[]}})"), {}, s);
        ADD_FAILURE() << "approved";
    } catch (const NamespacesRefused& refused) {
        EXPECT_EQ(refused.code(), qvwc::kUnsupportedAccounts);
    }
}
