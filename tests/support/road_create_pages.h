#pragma once
// What the coin roads do on the wallet set-up pages: a new wallet made, its phrase shown and verified as
// a user does it. Links: qv_app_road and the set-up pages' modules (the seed pages and the
// newer interface's settings pages).

#include "app_core/app_store.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "settings/node_create_or_edit_view_model.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/seed/seed_verification_page.h"
#include "ui/classic/seed/wallet_seed_page.h"
#include "ui/new/settings/seed_flow_pages.h"

#include "app_road.h"

#include <QStringList>

#include <optional>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {

// From the pre-seed page: its three acknowledgements, the phrase shown (a picture named `shot`) and
// checked against the new wallet's own, the quiz answered as a user holding the written phrase, and the
// wallet opened. The phrase read off the page lands in *phrase.
inline void showAndVerifyPhrase(const AppRoad& road, const QString& shot, QStringList* phrase = nullptr) {
    ASSERT_TRUE(road.waitForPage(QStringLiteral("pre_seed_page"), 30000));
    for (const QString& key : {newui::PreSeedPage::onlyWayKey(), newui::PreSeedPage::writeDownKey(),
                               newui::PreSeedPage::neverShareKey()})
        ASSERT_TRUE(road.tap(key));
    ASSERT_TRUE(road.tap(newui::PreSeedPage::showPhraseButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_seed_page")));
    if (!shot.isEmpty())
        road.shoot(shot);
    const QStringList shown = road.shownPhrase();
    ASSERT_FALSE(shown.isEmpty());
    const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
    ASSERT_NE(wallet, nullptr);
    EXPECT_TRUE(wallet->seed() == shown.join(QLatin1Char(' '))) << "the wallet's phrase is not the one shown";
    ASSERT_TRUE(road.tap(WalletSeedPage::verifyButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("seed_verification_page")));
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(road.waitFor(SeedVerificationPage::stepViewKey()));
        ASSERT_TRUE(road.answerQuizStep(shown));
    }
    ASSERT_TRUE(road.tap(SeedVerificationPage::openWalletButtonKey()));
    if (phrase)
        *phrase = shown;
}

// From the welcome page: a new wallet of the type behind `typeKey` named `name`, on the loopback node at
// `nodePort` when one is given (added in the creation's advanced settings), its phrase shown (a picture
// named `phraseShot`, none when empty) and verified, and the dashboard it opens on.
inline void createWalletOnTheCreatePages(const AppRoad& road, const QString& typeKey, const QString& name,
                                         const QString& phraseShot, std::optional<quint16> nodePort = std::nullopt) {
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(typeKey));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), name));
    if (nodePort) {
        ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_advanced_settings_button_key")));
        ASSERT_TRUE(road.waitForPage(QStringLiteral("advanced_privacy_settings_page")));
        ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_add_custom_node_key")));
        ASSERT_TRUE(road.type(node_row_key::address, QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(road.type(node_row_key::port, QString::number(*nodePort)));
        ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_continue_button_key")));
        ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    }
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_NO_FATAL_FAILURE(showAndVerifyPhrase(road, phraseShot));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
}

} // namespace qv::test
