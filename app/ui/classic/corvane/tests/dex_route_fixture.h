#pragma once
// The product module's pages registered over a navigator whose root is a bare home, a dashboard on a
// stub wallet, and the entry's services making the visit's session from it: what a DEX page's route
// test opens a visit from.

#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_module.h"

#include "dashboard_fixture.h"
#include "kit_themed_test.h"

#include "core_services/service_registry.h"
#include "ui/classic/routing/navigator.h"
#include "wallets/evm/proxy/qv_evm.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {

class DexRouteTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        window.resize(420, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator([](const RouteSettings& settings) {
            PageRoute route;
            route.name = settings.name;
            route.builder = [](QWidget* parent) -> QWidget* {
                auto* home = new QWidget(parent);
                home->setObjectName(QStringLiteral("home"));
                return home;
            };
            return route;
        });
        layout->addWidget(navigator);
        navigator->pushNamed(QStringLiteral("/"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        registerCorvanePages(registry);
    }
    void TearDown() override {
        delete navigator;
        ThemedTest::TearDown();
    }
    CorvaneEntryServices services() {
        CorvaneEntryServices s;
        s.registry = &registry;
        s.evm = &proxy;
        s.selectedChain = [] { return std::optional<int>(56); };
        s.makeSession = [this] {
            QovaCorvaneSessionServices session;
            session.appStore = fixture.appStore;
            session.settingsStore = fixture.settings;
            session.preferences = fixture.prefs;
            return QovaCorvaneSession::create(session, fixture.appStore->wallet.get());
        };
        return s;
    }

    DashboardFixture fixture;
    QVEVM proxy;
    ServiceRegistry registry;
    QWidget window;
    Navigator* navigator = nullptr;
};

} // namespace qv::test
