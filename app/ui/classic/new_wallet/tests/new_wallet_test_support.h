#pragma once
// One installation per test (the lifecycle fixture) with the creation routes over a navigator in a
// window, the proxy doubles of Bitcoin, Monero, Dogecoin and EVM, and stand-in pages for the routes that
// lie beyond these screens.

#include "lifecycle/wallet_new_vm.h"
#include "settings/advanced_privacy_settings_view_model.h"
#include "settings/node_create_or_edit_view_model.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/new_wallet/new_wallet_routes.h"
#include "ui/classic/routing/navigator.h"

#include "kit_test_support.h"
#include "lifecycle_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace qv::test {

class NewWalletScreensTest : public LifecycleTest {
protected:
    void SetUp() override {
        static const bool registered = [] {
            registerProxyDoubles(
                {WalletType::bitcoin, WalletType::monero, WalletType::dogecoin, WalletType::ethereum});
            return true;
        }();
        (void)registered;
        LifecycleTest::SetUp();
        registry.registerSingleton<SettingsStore>(settings);
        registry.registerSingleton<AppStore>(appStore);
        registry.registerFactory<SeedSettingsViewModel>([this] { return seedSettings(); });
        registry.registerFactoryParam<WalletNewVM, NewWalletArguments>(
            [this](std::optional<NewWalletArguments> a) {
                return std::make_shared<WalletNewVM>(*a, appStore, creationService(a->type), seedSettings());
            });
        registry.registerFactoryParam<AdvancedPrivacySettingsViewModel, WalletType>(
            [this](std::optional<WalletType> t) {
                return std::make_shared<AdvancedPrivacySettingsViewModel>(*t, *settings);
            });
        registry.registerFactoryParam<NodeCreateOrEditViewModel, NodeCreateOrEditArguments>(
            [this](std::optional<NodeCreateOrEditArguments> a) {
                lastNodeEditor = std::make_shared<NodeCreateOrEditViewModel>(
                    *a->type, *settings, a->isPow, a->editingNode, [] { return false; });
                return lastNodeEditor;
            });
        std::vector<RouteEntry> routes = newWalletRoutes();
        for (const char* name : {"/pre_seed_page", "/dashboard", "/wallet_group_description",
                                 "/wallet_group_existing_seed_description_page"})
            routes.push_back(stubRoute(QString::fromLatin1(name)));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = new Navigator([this](const RouteSettings& s) { return table->createRoute(s); });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window.resize(420, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        delete navigator;
        LifecycleTest::TearDown();
    }

    // A page that shows its route name; it records the argument it was pushed with.
    RouteEntry stubRoute(const QString& name) {
        return {name, PageRouteKind::standard, route_flags::none,
                [this, name](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
                    stubArguments[name] = settings.arguments;
                    return handleRouteWithPlatformAwareness([name](QWidget* parent) {
                        auto* page = new QLabel(name, parent);
                        page->setObjectName(QStringLiteral("stub") + name);
                        return page;
                    });
                }};
    }

    QString topName() const {
        QWidget* page = navigator->currentPage();
        return page ? page->objectName() : QString();
    }
    template <class T = QWidget> T* onTop(const QString& name) const {
        QWidget* page = navigator->currentPage();
        return page ? page->findChild<T*>(name) : nullptr;
    }
    bool waitForTop(const QString& objectName) {
        return waitUntil([&] { return topName() == objectName; });
    }

    kit::BaseAlertDialog* openAlert() const {
        for (auto* alert : window.findChildren<kit::BaseAlertDialog*>()) {
            if (alert->isVisible())
                return alert;
        }
        return nullptr;
    }
    QString alertText() const {
        kit::BaseAlertDialog* alert = openAlert();
        QLabel* content = alert ? alert->findChild<QLabel*>(QStringLiteral("alert_content")) : nullptr;
        return content ? content->text() : QString();
    }
    bool pressOnAlert(const QString& key) {
        if (!waitUntil([&] { return openAlert() != nullptr; }))
            return false;
        auto* button = openAlert()->findChild<QPushButton*>(key);
        if (!button)
            return false;
        button->click();
        return waitUntil([&] { return openAlert() == nullptr; });
    }

    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    Navigator* navigator = nullptr;
    QWidget window;
    QMap<QString, std::any> stubArguments;
    std::shared_ptr<NodeCreateOrEditViewModel> lastNodeEditor;
};

} // namespace qv::test
