// How the swap page is found by its name: the arguments its openers pass, the swap from the send page
// among them, and the no-route page standing in while the registry has no exchange view model.
#include "ui/new/swap/swap_routes.h"

#include "core_services/service_registry.h"
#include "send/pay_routing/any_pay_parser.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/send/any_pay_flow.h"
#include "ui/new/swap/new_swap_page.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(SwapRoutesTest, TheSendPagesSwapIsASwapFromSendWithTheRecipientAndNoPaymentRequest) {
    AnyPaySwapIntent intent;
    intent.request = AnyPayParser::fromRaw(QStringLiteral("0x") + QStringLiteral("ab").repeated(20));
    intent.currency = CryptoCurrency::deserialize(currency_raw::baseth);
    intent.walletType = WalletType::base;
    intent.amount = Money(BigInt(5), intent.currency);
    const newui::NewSwapPageArgs fromSend = newui::swapPageArgumentsOf(
        newui::SwapFromSendPageArgs{SwapFromSendArgs::fromIntent(intent), nullptr});
    ASSERT_TRUE(fromSend.fromSend);
    EXPECT_EQ(fromSend.fromSend->recipientAddress, intent.recipientAddress());
    EXPECT_EQ(fromSend.fromSend->walletType, WalletType::base);
    EXPECT_EQ(fromSend.fromSend->amount, intent.amount);
    EXPECT_FALSE(fromSend.paymentRequest);
    EXPECT_FALSE(fromSend.depositBalanceByAsset) << "no balances without a balance view model";

    PaymentRequest request;
    request.address = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    const newui::NewSwapPageArgs fromHome = newui::swapPageArgumentsOf(
        std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>{request, intent.currency});
    EXPECT_FALSE(fromHome.fromSend);
    ASSERT_TRUE(fromHome.paymentRequest);
    EXPECT_EQ(fromHome.paymentRequest->address, request.address);
    EXPECT_EQ(fromHome.initialCurrency, intent.currency);
}

TEST(SwapRoutesTest, WithoutAnExchangeViewModelTheRegisteredPageIsTheNoRoutePage) {
    ServiceRegistry registry;
    RegistrySetup setup(registry);
    newSwapModule().registerServices(setup);
    ASSERT_TRUE(hasRegisteredPage(registry, QStringLiteral("NewSwapPage")));
    QWidget host;
    QWidget* page =
        buildRegisteredPage(registry, QStringLiteral("NewSwapPage"), std::any(), std::nullopt, &host);
    ASSERT_TRUE(page);
    EXPECT_FALSE(qobject_cast<newui::NewSwapPage*>(page));
    auto* text = page->findChild<QLabel*>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("No route defined for /exchange"));
}

} // namespace
} // namespace qv::test
