#include "settings_test_support.h"

#include "app_core/deep_link_view_model.h"

#include <QObject>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

TEST(LinkViewModelTest, ReadyAfterLoginOpensNothingAndEmitsNoPaymentLink) {
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings(harness.load());
    auto auth = std::make_shared<AuthenticationStore>();
    auto appStore = std::make_shared<AppStore>(auth, settings, nullptr);
    appStore->currentRouteName.set(QStringLiteral("/dashboard"));
    QObject navigator;
    QStringList pushed;
    LinkViewModel links(appStore, auth, &navigator,
                        [&](const QString& route, const QVariant&) { pushed << route; });
    QList<QUrl> payments;
    reactive::Disposer subscription =
        links.listenToIncomingPaymentLinks([&](const QUrl& u) { payments << u; });

    EXPECT_FALSE(links.isReadyToOpenPage());
    auth->allowed();
    runTask(links.markReadyToOpenPage());
    EXPECT_TRUE(links.isReadyToOpenPage());
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_EQ(appStore->currentRouteName.get(), QStringLiteral("/dashboard"));
    EXPECT_TRUE(payments.isEmpty());
    EXPECT_FALSE(links.currentLink().has_value());
    EXPECT_FALSE(links.getRouteArgs().isValid());
}

TEST(LinkViewModelTest, RouteToGoFollowsTheAuthenticationState) {
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings(harness.load());
    auto auth = std::make_shared<AuthenticationStore>();
    auto appStore = std::make_shared<AppStore>(auth, settings, nullptr);
    LinkViewModel links(appStore, auth, nullptr);
    int evaluations = 0;
    std::optional<QString> route = QStringLiteral("unset");
    reactive::Disposer gate = reactive::autorun([&] {
        ++evaluations;
        route = links.getRouteToGo();
    });
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(route, std::nullopt);
    auth->installed();
    EXPECT_GE(evaluations, 2);
    EXPECT_EQ(route, std::nullopt);
}

} // namespace
} // namespace qv
