// The signing prompt and the way back to the dapp that the WalletConnect request handlers share: the
// sheet's texts and rows, the answer read from it, and the go-back sheet that shows because this desktop
// opens no dapp's link.

#include "web3/wallet_connect/methods_utils.h"

#include "run_task.h"
#include "wallet_kit_harness.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::KitHarness;
using test::runTask;
using test::waitUntil;

struct MethodsUtilsTest : testing::Test {
    void SetUp() override {
        harness = std::make_unique<KitHarness>();
        auto wallet = std::make_shared<test::KitWallet>(WalletType::ethereum, QStringLiteral("Main"));
        reactive::runInAction([&] { harness->appStore->wallet.set(wallet); });
        harness->service->create();
    }
    void TearDown() override { harness.reset(); }
    std::unique_ptr<KitHarness> harness;
};

TEST_F(MethodsUtilsTest, requestApprovalShowsTheSigningSheetAndReadsItsAnswer) {
    WCConnectionModel fee;
    fee.title = QStringLiteral("Fee");
    fee.elements = QStringList{QStringLiteral("0.1 ETH"), QStringLiteral("$300")};
    WCConnectionModel bare; // no title, no elements: an empty row
    const struct Case {
        const char* name;
        QString method;
        QString chainId;
        QString transport;
        QList<WCConnectionModel> extra;
        WCSheetAnswer answer;
        QString title;
        QString swipe;
        QList<WCMessageRow> rows;
        bool approved;
    } cases[] = {
        {"message signed with one",
         QStringLiteral("personal_sign"),
         QStringLiteral("eip155:1"),
         QStringLiteral("relay"),
         {},
         WCBottomSheetResult::one,
         QStringLiteral("Signing request"),
         QStringLiteral("Swipe to sign"),
         {{QStringLiteral("Method"), QStringLiteral("personal_sign")},
          {QStringLiteral("Chain ID"), QStringLiteral("eip155:1")},
          {QStringLiteral("Transport Type"), QStringLiteral("RELAY")}},
         true},
        {"transaction approved with all",
         QStringLiteral("eth_sendTransaction"),
         QStringLiteral("eip155:137"),
         QString(),
         {fee, bare},
         WCBottomSheetResult::all,
         QStringLiteral("Approve request"),
         QStringLiteral("Swipe to approve"),
         {{QStringLiteral("Method"), QStringLiteral("eth_sendTransaction")},
          {QStringLiteral("Chain ID"), QStringLiteral("eip155:137")},
          {QStringLiteral("Fee"), QStringLiteral("0.1 ETH, $300")},
          {QString(), QString()}},
         true},
        {"solana batch rejected",
         QStringLiteral("solana_signAllTransactions"),
         QString(),
         QStringLiteral("link_mode"),
         {},
         WCBottomSheetResult::reject,
         QStringLiteral("Approve request"),
         QStringLiteral("Swipe to approve"),
         {{QStringLiteral("Method"), QStringLiteral("solana_signAllTransactions")},
          {QStringLiteral("Transport Type"), QStringLiteral("LINK_MODE")}},
         false},
        {"typed data closed without an answer",
         QStringLiteral("eth_signTypedData_v4"),
         QStringLiteral("eip155:8453"),
         QString(),
         {},
         std::nullopt,
         QStringLiteral("Signing request"),
         QStringLiteral("Swipe to sign"),
         {{QStringLiteral("Method"), QStringLiteral("eth_signTypedData_v4")},
          {QStringLiteral("Chain ID"), QStringLiteral("eip155:8453")}},
         false},
        {"no method",
         QString(),
         QString(),
         QString(),
         {},
         WCBottomSheetResult::one,
         QStringLiteral("Signing request"),
         QStringLiteral("Swipe to sign"),
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness->sheets->queued.clear();
        harness->sheets->signingAnswer = c.answer;
        const WCVerifyContext verify{WCVerifyValidation::SCAM};
        const bool approved = runTask(MethodsUtils::requestApproval(
            QStringLiteral("hello"), QStringLiteral("0xabc"), c.chainId, c.method,
            QStringLiteral("no-such-topic"), c.transport, c.extra, verify));
        EXPECT_EQ(approved, c.approved);
        const auto shown = harness->sheets->all<wc_sheet::SigningRequest>();
        ASSERT_EQ(shown.size(), 1u);
        const wc_sheet::SigningRequest& sheet = shown.front();
        EXPECT_EQ(sheet.title, c.title);
        EXPECT_EQ(sheet.swipeText, c.swipe);
        EXPECT_EQ(sheet.rows, c.rows);
        EXPECT_EQ(sheet.method, c.method);
        EXPECT_EQ(sheet.message, QStringLiteral("hello"));
        EXPECT_EQ(sheet.address, QStringLiteral("0xabc"));
        EXPECT_EQ(sheet.walletName, QStringLiteral("Main"));
        // No session on the topic: no dapp to name.
        EXPECT_EQ(sheet.dappName, QString());
        EXPECT_FALSE(sheet.dappIcon);
        ASSERT_TRUE(sheet.verifyContext);
        EXPECT_EQ(sheet.verifyContext->validation, WCVerifyValidation::SCAM);
        EXPECT_FALSE(sheet.requestCount);
    }
}

TEST_F(MethodsUtilsTest, requestApprovalWithoutAnAddressShowsNone) {
    EXPECT_TRUE(
        runTask(MethodsUtils::requestApproval(QStringLiteral("m"), std::nullopt, QString(),
                                              QStringLiteral("personal_sign"), QString(), QString())));
    ASSERT_EQ(harness->sheets->all<wc_sheet::SigningRequest>().size(), 1u);
    EXPECT_EQ(harness->sheets->all<wc_sheet::SigningRequest>().front().address, QString());
}

// The desktop opens no dapp link, so the go-back sheet always shows: after success titled "Success" and
// closing by itself after 3 s, after an error titled "Error" and staying; never closed by a tap outside.
TEST_F(MethodsUtilsTest, handleRedirectShowsTheGoBackSheet) {
    const QJsonObject withLink{
        {QStringLiteral("redirect"), QJsonObject{{QStringLiteral("native"), QStringLiteral("dapp://open")}}}};
    const struct Case {
        const char* name;
        QJsonObject metadata;
        std::optional<QString> message;
        bool success;
        QString title;
        int closeAfter;
    } cases[] = {
        {"success with a native link", withLink, QString(), true, QStringLiteral("Success"), 3},
        {"error without a link", QJsonObject(), QStringLiteral("User rejected."), false,
         QStringLiteral("Error"), 0},
        {"error without a message", withLink, std::nullopt, false, QStringLiteral("Error"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness->sheets->queued.clear();
        MethodsUtils::handleRedirect(QStringLiteral("topic"), c.metadata, c.message, c.success);
        // Returns at once; the sheet follows after the 100 ms wait.
        EXPECT_TRUE(harness->sheets->queued.empty());
        ASSERT_TRUE(waitUntil([&] { return !harness->sheets->queued.empty(); }));
        const auto* queued = harness->sheets->last<wc_sheet::GoBack>();
        ASSERT_NE(queued, nullptr);
        const auto& sheet = std::get<wc_sheet::GoBack>(queued->sheet);
        EXPECT_EQ(sheet.title, c.title);
        EXPECT_EQ(sheet.isSuccess, c.success);
        EXPECT_EQ(sheet.message, c.message);
        EXPECT_EQ(queued->closeAfter, c.closeAfter);
        EXPECT_FALSE(queued->dismissible);
    }
}

TEST_F(MethodsUtilsTest, walletKitIsTheRegisteredServicesCurrentClient) {
    ASSERT_NE(MethodsUtils::walletKit(), nullptr);
    EXPECT_EQ(MethodsUtils::walletKit(), harness->service->client());
    qvwc::SignClient* first = MethodsUtils::walletKit();
    harness->service->create();
    EXPECT_NE(MethodsUtils::walletKit(), first);
    EXPECT_EQ(MethodsUtils::walletKit(), harness->service->client());
    serviceRegistry().reset();
    EXPECT_EQ(MethodsUtils::walletKit(), nullptr);
}

} // namespace
} // namespace qv
