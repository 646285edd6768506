// The permission rows a dapp's requested methods become, and the text forms of the sheet answers and of a
// handler's extra detail.

#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/wc_permissions_mapper.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv {

void PrintTo(const WCPermission& row, std::ostream* os) {
    *os << "{" << row.iconPath.toStdString() << ", " << row.label.toStdString() << "}";
}

namespace {

const WCPermission kBalance{"assets/new-ui/global_view.svg", "View your wallet balance and activity"};
const WCPermission kTransactions{"assets/new-ui/green_check.svg", "Request approval for transactions"};
const WCPermission kSigning{"assets/new-ui/pencil.svg", "Sign messages and typed data"};
const WCPermission kChains{"assets/new-ui/exchange_providers.svg", "Switch and add EVM chains"};
WCPermission other(const QString& method) {
    return {QStringLiteral("assets/new-ui/help.svg"), QStringLiteral("Other: ") + method};
}

WCNamespace methods(QStringList list, QStringList events = {}) {
    WCNamespace space;
    space.chains = {QStringLiteral("eip155:1")};
    space.accounts = {QStringLiteral("eip155:1:0xab16a96D359eC26a11e2C2b3d8f8B8942d5Bfcdb")};
    space.methods = std::move(list);
    space.events = std::move(events);
    return space;
}

TEST(WCPermissionsMapperTest, RowsFollowTheRequestedMethodsInTheirFixedOrder) {
    struct Case {
        const char* what;
        WCNamespaces namespaces;
        QList<WCPermission> rows;
    };
    const std::vector<Case> cases = {
        {"nothing asked", {}, {kBalance}},
        {"a namespace without methods", {{"eip155", methods({})}}, {kBalance}},
        {"one of each kind and an unknown one, in any order",
         {{"eip155",
           methods({"wallet_switchEthereumChain", "eth_chainId", "personal_sign", "eth_sendTransaction"})}},
         {kBalance, kTransactions, kSigning, kChains, other("eth_chainId")}},
        {"unknown methods sorted by name, after the fixed rows",
         {{"eip155", methods({"zeta", "eth_signTypedData_v3", "alpha"})}},
         {kBalance, kSigning, other("alpha"), other("zeta")}},
        {"code-unit order: capitals before small letters",
         {{"eip155", methods({"b", "B", "a"})}},
         {kBalance, other("B"), other("a"), other("b")}},
        {"a method in two namespaces counts once",
         {{"eip155", methods({"eth_chainId", "solana_signMessage"})},
          {"solana", methods({"solana_signMessage", "eth_chainId", "solana_signAndSendTransaction"})}},
         {kBalance, kTransactions, kSigning, other("eth_chainId")}},
        {"events add nothing",
         {{"eip155", methods({"wallet_addEthereumChain"}, {"chainChanged", "accountsChanged"})}},
         {kBalance, kChains}},
        {"transactions of either chain",
         {{"solana", methods({"solana_signAllTransactions", "eth_signTransaction"})}},
         {kBalance, kTransactions}},
        {"signing of either chain",
         {{"solana", methods({"eth_sign", "eth_signTypedData_v1"})}},
         {kBalance, kSigning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WCPermissionsMapper::fromGeneratedNamespaces(c.namespaces), c.rows);
    }
}

TEST(WCSheetTextsTest, AnswersAndExtraDetailsReadAsTheirTextForms) {
    EXPECT_EQ(toString(WCBottomSheetResult::reject), QStringLiteral("WCBottomSheetResult.reject"));
    EXPECT_EQ(toString(WCBottomSheetResult::one), QStringLiteral("WCBottomSheetResult.one"));
    EXPECT_EQ(toString(WCBottomSheetResult::all), QStringLiteral("WCBottomSheetResult.all"));

    WCConnectionModel fee;
    fee.title = QStringLiteral("Network fee");
    fee.elements = QStringList{QStringLiteral("0.00021 ETH"), QStringLiteral("$0.52")};
    EXPECT_EQ(fee.toString(), QStringLiteral("WCConnectionModel(title: Network fee, text: null, "
                                             "elements: [0.00021 ETH, $0.52], elementActions: null)"));
    WCConnectionModel empty;
    empty.text = QStringLiteral("");
    empty.elementActions = QMap<QString, std::function<void()>>{{QStringLiteral("Copy"), [] {}}};
    EXPECT_EQ(empty.toString(), QStringLiteral("WCConnectionModel(title: null, text: , elements: null, "
                                               "elementActions: {Copy: <action>})"));
}

} // namespace
} // namespace qv
