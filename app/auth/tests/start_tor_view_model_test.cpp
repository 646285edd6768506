#include "settings_test_support.h"
#include "wait_until.h"

#include "auth/start_tor_view_model.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

void settle(int ms) {
    test::waitUntil([] { return false; }, ms);
}

// A Tor client whose readiness the test decides: it reports started and a port only once told to.
class GatedTor : public QovaTorInstance {
public:
    bool ready = false;
    int starts = 0;
    int port() const override { return ready ? 52142 : -1; }
    bool started() const override { return ready; }
    bool bootstrapped() const override { return starts > 0; }
    bool enabled() const override { return starts > 0; }
    QCoro::Task<> start() override {
        ++starts;
        co_return;
    }
    QCoro::Task<> stop() override { co_return; }
    QString className() const override { return QStringLiteral("GatedTor"); }
};

class StartTorTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        settings->currentBuiltinTor.set(true);
        tor = std::make_shared<GatedTor>();
        resetTorStartFlag();
    }
    std::unique_ptr<StartTorViewModel> make(std::chrono::milliseconds tick) {
        StartTorEnvironment env;
        env.torInstance = [this] { return tor; };
        env.bootstrapOnline = [this] { ++onlineStarts; };
        env.countdownTick = tick;
        env.pollInterval = 5ms;
        env.startStep = 5ms;
        return std::make_unique<StartTorViewModel>(*settings, nullptr, env);
    }
    StartTorViewModel::ReplaceRoute recorder() {
        return [this](const QString& route) { routes << route; };
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<GatedTor> tor;
    QStringList routes;
    int onlineStarts = 0;
};

TEST_F(StartTorTest, TorReadyBeforeTheTimeOutGoesToLoginWithoutOptions) {
    auto vm = make(200ms);
    [[maybe_unused]] QCoro::Task<> start = vm->startTor(recorder());
    settle(30);
    EXPECT_TRUE(routes.isEmpty());
    tor->ready = true;
    ASSERT_TRUE(test::waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{QStringLiteral("/login")});
    EXPECT_TRUE(vm->torStartedHere());
    EXPECT_EQ(onlineStarts, 1);
    EXPECT_EQ(tor->starts, 1);
    settle(5 * 200 + 100);
    EXPECT_FALSE(vm->showOptions.get());
    EXPECT_TRUE(settings->currentBuiltinTor.get());
}

TEST_F(StartTorTest, TheStartRunsOnceForThePage) {
    auto vm = make(1s);
    [[maybe_unused]] QCoro::Task<> first = vm->startTor(recorder());
    [[maybe_unused]] QCoro::Task<> second = vm->startTor(recorder());
    tor->ready = true;
    ASSERT_TRUE(test::waitUntil([&] { return !routes.isEmpty(); }));
    settle(30);
    EXPECT_EQ(tor->starts, 1);
    EXPECT_EQ(routes.size(), 1);
    // A start already begun is not begun again.
    [[maybe_unused]] QCoro::Task<> again = ensureTorStarted(nullptr, TorWaitScope{tor, nullptr, 5ms});
    EXPECT_EQ(tor->starts, 1);
}

TEST_F(StartTorTest, AfterTheTimeOutTheUserGoesOnWithOrWithoutTor) {
    for (bool disable : {true, false}) {
        SCOPED_TRACE(disable);
        settings->currentBuiltinTor.set(true);
        routes.clear();
        onlineStarts = 0;
        tor->ready = false;
        auto vm = make(10ms);
        [[maybe_unused]] QCoro::Task<> start = vm->startTor(recorder());
        EXPECT_FALSE(vm->showOptions.get());
        ASSERT_TRUE(test::waitUntil([&] { return vm->showOptions.get(); }));
        EXPECT_TRUE(routes.isEmpty());
        if (disable)
            vm->disableTor(recorder());
        else
            vm->ignoreAndLaunchApp(recorder());
        EXPECT_EQ(routes, QStringList{QStringLiteral("/login")});
        EXPECT_EQ(settings->currentBuiltinTor.get(), !disable);
        EXPECT_EQ(onlineStarts, 1);
        // The start keeps running; when Tor is ready later, nothing is started or opened again.
        tor->ready = true;
        ASSERT_TRUE(test::waitUntil([&] { return vm->torStartedHere(); }));
        settle(30);
        EXPECT_EQ(routes.size(), 1);
        EXPECT_EQ(onlineStarts, 1);
        vm->ignoreAndLaunchApp(recorder());
        vm->disableTor(recorder());
        EXPECT_EQ(routes.size(), 1);
        EXPECT_EQ(settings->currentBuiltinTor.get(), !disable);
    }
}

TEST_F(StartTorTest, NoTorInstanceLeavesThePageWaitingForTheUser) {
    StartTorEnvironment env;
    env.torInstance = [] { return QovaTorInstancePtr(); };
    env.countdownTick = 10ms;
    StartTorViewModel vm(*settings, nullptr, env);
    [[maybe_unused]] QCoro::Task<> start = vm.startTor(recorder());
    ASSERT_TRUE(test::waitUntil([&] { return vm.showOptions.get(); }));
    EXPECT_TRUE(routes.isEmpty());
    EXPECT_FALSE(vm.left());
    EXPECT_TRUE(settings->currentBuiltinTor.get());
}

} // namespace
} // namespace qv
