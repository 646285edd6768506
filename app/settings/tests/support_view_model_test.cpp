// The support list in both builds, which configured addresses it takes, the chat address and the
// attributes the chat is told.

#include "settings/support_view_model.h"

#include "core/sync_status.h"
#include "settings/settings_store.h"

#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace qv {
namespace {

SupportAddresses sample() {
    SupportAddresses a;
    a.supportMail = QStringLiteral("mailto:help@support.test");
    a.website = QStringLiteral("https://www.product.test");
    a.forum = QStringLiteral("https://forum.product.test");
    a.releases = QStringLiteral("https://code.test/product/releases");
    a.discord = QStringLiteral("https://chat.test/invite");
    a.telegram = QStringLiteral("https://t.test/product");
    a.telegramBot = QStringLiteral("https://t.test/product_bot");
    a.changeNowMail = QStringLiteral("mailto:a@exchange-one.test");
    a.simpleSwapMail = QStringLiteral("mailto:b@exchange-two.test");
    a.exolixMail = QStringLiteral("mailto:c@exchange-three.test");
    a.swapTrade = QStringLiteral("https://help.exchange-four.test/");
    a.trocadorMail = QStringLiteral("mailto:d@exchange-five.test");
    a.dfxMail = QStringLiteral("mailto:e@buy-one.test");
    a.moonPay = QStringLiteral("https://help.buy-two.test");
    a.robinhood = QStringLiteral("https://buy-three.test");
    a.kryptonimMail = QStringLiteral("mailto:f@buy-four.test");
    a.docs = QStringLiteral("https://docs.product.test");
    a.chatHost = QStringLiteral("https://chat.product.test");
    a.chatWebsiteToken = QStringLiteral("tok3n");
    return a;
}

QStringList titles(const SupportViewModel& vm) {
    QStringList t;
    for (const LinkListItem& i : vm.items())
        t << i.title;
    return t;
}

TEST(SupportViewModel, ListsFifteenLinksInAMoneroOnlyBuildAndSeventeenOtherwise) {
    const QStringList shared = {"Wallet engine support", "Website", "Wallet engine forum", "Wallet engine releases",
                                "Wallet engine Discord", "Wallet engine Telegram", "Wallet engine support bot",
                                "ChangeNow", "SimpleSwap", "Exolix", "SwapTrade", "Trocador", "Onramper", "DFX"};
    SupportViewModel moneroOnly(sample(), true);
    EXPECT_EQ(titles(moneroOnly), shared + QStringList{"Kryptonim"});
    SupportViewModel full(sample(), false);
    const QStringList buyServices = {"MoonPay", "Robinhood Connect", "Kryptonim"};
    EXPECT_EQ(titles(full), shared + buyServices);

    // Each row's link, text, icons and tint.
    const struct {
        int index;
        const char* link;
        const char* text;
        const char* icon;
        const char* lightIcon;
    } rows[] = {
        {0, "mailto:help@support.test", "help@support.test", "assets/images/support_icon.png", ""},
        {1, "https://www.product.test", "www.product.test", "assets/images/global.png", ""},
        {3, "https://code.test/product/releases", "APK update", "assets/images/github.png", ""},
        {4, "https://chat.test/invite", "chat.test/invite", "assets/images/discord.png", ""},
        {6, "https://t.test/product_bot", "@product_bot", "assets/images/Telegram.png", ""},
        {10, "https://help.exchange-four.test/contact/", "help.exchange-four.test", "assets/images/swap_trade.png", ""},
        {12, "https://docs.product.test/support/buy/#onramper", "View exchanges", "assets/images/onramper_dark.png",
         "assets/images/onramper_light.png"},
        {14, "https://help.buy-two.test/hc/en-gb/requests/new", "submit a request", "assets/images/moonpay.png", ""},
        {15, "https://buy-three.test/contact", "submit a request", "assets/images/robinhood_dark.png",
         "assets/images/robinhood_light.png"},
        {16, "mailto:f@buy-four.test", "f@buy-four.test", "assets/images/kryptonim_dark.png",
         "assets/images/kryptonim_light.png"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        const LinkListItem& item = full.items().at(r.index);
        EXPECT_EQ(item.link, r.link);
        EXPECT_EQ(item.linkTitle, r.text);
        EXPECT_EQ(item.icon, r.icon);
        EXPECT_EQ(item.lightIcon, r.lightIcon);
        EXPECT_EQ(item.hasIconColor, r.index == 3) << "only the releases icon is tinted";
    }
}

TEST(SupportViewModel, TakesOnlyHttpsAndMailAddressesAndLeavesTheRestWithoutALink) {
    SupportAddresses a = sample();
    a.website = QStringLiteral("http://www.product.test");  // not https
    a.forum = QStringLiteral("javascript:alert(1)");        // another scheme
    a.supportMail = QStringLiteral("mailto:nobody");         // no address
    a.docs = QString();                                      // not configured
    SupportViewModel vm(a, false);
    for (int i : {0, 1, 2, 12}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(vm.items().at(i).link.isEmpty());
        EXPECT_TRUE(vm.items().at(i).linkTitle.isEmpty()) << "no text where nothing opens";
        EXPECT_FALSE(vm.items().at(i).title.isEmpty());
    }
    EXPECT_TRUE(vm.docsUrl().isEmpty());

    SupportViewModel none(SupportAddresses{}, false);
    EXPECT_EQ(none.items().size(), 17u);
    for (const LinkListItem& item : none.items())
        EXPECT_TRUE(item.link.isEmpty()) << item.title.toStdString();
    EXPECT_TRUE(none.fetchUrl().isEmpty()) << "no chat host, no chat address";
}

TEST(SupportViewModel, ChatAddressEndsWithTheLocaleOrTheConversation) {
    SupportViewModel vm(sample(), false);
    EXPECT_EQ(vm.fetchUrl(), "https://chat.product.test/widget?website_token=tok3n&locale=en");
    EXPECT_EQ(vm.fetchUrl(QStringLiteral("abc123")),
              "https://chat.product.test/widget?website_token=tok3n&locale=en&cw_conversation=abc123");
    EXPECT_EQ(vm.fetchUrl(QString()), vm.fetchUrl()) << "an empty token is no token";
    // A token the page sends cannot reach into the address's query or fragment.
    EXPECT_EQ(vm.fetchUrl(QStringLiteral("a&locale=xx#f")),
              "https://chat.product.test/widget?website_token=tok3n&locale=en&cw_conversation=a%26locale%3Dxx%23f");
}

TEST(SupportViewModel, ChatAttributesNameTheBuildAndSayUnknownWithoutAWallet) {
    test::SettingsHarness harness;
    auto store = harness.load();
    const QString version = store->appVersion();
    SupportViewModel moneroOnly(sample(), true);
    const SupportChatAttributes bare = moneroOnly.chatAttributes(*store, nullptr);
    EXPECT_EQ(bare.appVersion, QStringLiteral("Tarvesh - ") + version);
    EXPECT_EQ(bare.walletType, "Unknown");
    EXPECT_EQ(bare.walletSyncState, "Unknown");
    EXPECT_EQ(bare.builtInTorState, "Disabled");
    EXPECT_EQ(bare.fiatApiMode, store->fiatApiMode.get()->title());

    store->currentBuiltinTor.set(true);
    test::StubWallet wallet(nullptr, nullptr, WalletType::bitcoinCash, std::nullopt);
    reactive::runInAction([&] { wallet.syncStatus.set(std::make_shared<NotConnectedSyncStatus>()); });
    SupportViewModel full(sample(), false);
    const SupportChatAttributes withWallet = full.chatAttributes(*store, &wallet);
    EXPECT_EQ(withWallet.appVersion, QStringLiteral("Corvane Wallet - ") + version);
    EXPECT_EQ(withWallet.walletType, "bitcoinCash");
    EXPECT_EQ(withWallet.walletSyncState, "Not Connected");
    EXPECT_EQ(withWallet.builtInTorState, "Enabled");
}

} // namespace
} // namespace qv
