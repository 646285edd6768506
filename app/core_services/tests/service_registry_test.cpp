#include "core_services/service_registry.h"

#include "run_task.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace qv::test {
namespace {

struct Widgetish {
    int value = 0;
};
struct Other {};
struct Made {
    std::optional<int> p1;
    std::optional<QString> p2;
};

class FactoryFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `call` and hands back the registry error it throws.
template <class F> QString registryError(F&& call) {
    try {
        call();
    } catch (const ServiceRegistryException& e) {
        return e.message();
    }
    ADD_FAILURE() << "no ServiceRegistryException";
    return {};
}

TEST(ServiceRegistry, SingletonIsTheRegisteredObject) {
    ServiceRegistry registry;
    auto instance = std::make_shared<Widgetish>();
    registry.registerSingleton(instance);
    EXPECT_EQ(registry.get<Widgetish>(), instance);
    EXPECT_EQ(registry.get<Widgetish>(), registry.get<Widgetish>());
}

TEST(ServiceRegistry, LazySingletonIsBuiltAtTheFirstLookupOnly) {
    ServiceRegistry registry;
    int built = 0;
    registry.registerLazySingleton<Widgetish>([&] {
        ++built;
        return std::make_shared<Widgetish>(Widgetish{built});
    });
    EXPECT_EQ(built, 0);
    auto first = registry.get<Widgetish>();
    auto second = registry.get<Widgetish>();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(first, second);
}

TEST(ServiceRegistry, LazySingletonWhoseFactoryFailsIsBuiltAgainAtTheNextLookup) {
    ServiceRegistry registry;
    int calls = 0;
    registry.registerLazySingleton<Widgetish>([&] {
        if (++calls == 1)
            throw FactoryFailure("not yet");
        return std::make_shared<Widgetish>();
    });
    EXPECT_THROW(registry.get<Widgetish>(), FactoryFailure);
    EXPECT_NE(registry.get<Widgetish>(), nullptr);
    EXPECT_EQ(registry.get<Widgetish>(), registry.get<Widgetish>());
}

TEST(ServiceRegistry, FactoryBuildsANewObjectAtEveryLookup) {
    ServiceRegistry registry;
    registry.registerFactory<Widgetish>([] { return std::make_shared<Widgetish>(); });
    EXPECT_NE(registry.get<Widgetish>(), registry.get<Widgetish>());
}

TEST(ServiceRegistry, FactoryReceivesItsParameters) {
    ServiceRegistry registry;
    registry.registerFactoryParam<Made, int, QString>([](std::optional<int> p1, std::optional<QString> p2) {
        return std::make_shared<Made>(Made{p1, p2});
    });
    const auto expect = [](const std::shared_ptr<Made>& made, std::optional<int> p1,
                           std::optional<QString> p2) {
        EXPECT_EQ(made->p1, p1);
        EXPECT_EQ(made->p2, p2);
    };
    expect(registry.get<Made>(7, QStringLiteral("x")), 7, QStringLiteral("x"));
    expect(registry.get<Made>(), std::nullopt, std::nullopt);
    expect(registry.get<Made>(8), 8, std::nullopt);
    expect(registry.get<Made>(nullptr, QStringLiteral("y")), std::nullopt, QStringLiteral("y"));
    expect(registry.get<Made>(std::nullopt, QStringLiteral("z")), std::nullopt, QStringLiteral("z"));
    expect(registry.get<Made>(std::optional<int>(3), std::optional<QString>()), 3, std::nullopt);
}

// No conversion either: a long is not an int, a text literal is not a QString.
TEST(ServiceRegistry, ParameterOfTheWrongTypeFailsNamingTheTypes) {
    ServiceRegistry registry;
    registry.registerFactoryParam<Made, int>([](std::optional<int> p1) {
        return std::make_shared<Made>(Made{p1, {}});
    });
    const QString message = registryError([&] { registry.get<Made>(QStringLiteral("7")); });
    EXPECT_TRUE(message.contains(QStringLiteral("p1"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("qv::test::(anonymous namespace)::Made")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("int"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("QString"))) << message.toStdString();
    EXPECT_THROW(registry.get<Made>(7L), ServiceRegistryException);
    EXPECT_THROW(registry.get<Made>(std::optional<long>(7)), ServiceRegistryException);
    EXPECT_EQ(registry.get<Made>(std::optional<long>())->p1, std::nullopt) << "an empty optional is absent";
}

TEST(ServiceRegistry, FactoryErrorReachesTheCallerUnchanged) {
    ServiceRegistry registry;
    registry.registerFactory<Widgetish>(
        []() -> std::shared_ptr<Widgetish> { throw FactoryFailure("broken"); });
    try {
        registry.get<Widgetish>();
        FAIL() << "no error";
    } catch (const FactoryFailure& e) {
        EXPECT_STREQ(e.what(), "broken");
    }
}

TEST(ServiceRegistry, MissingRegistrationFailsNamingTheType) {
    ServiceRegistry registry;
    registry.registerSingleton(std::make_shared<Widgetish>());
    const QString message = registryError([&] { registry.get<Other>(); });
    EXPECT_TRUE(message.contains(QStringLiteral("qv::test::(anonymous namespace)::Other")))
        << message.toStdString();
    const QString named = registryError([&] { registry.getNamed<Widgetish>(QStringLiteral("login")); });
    EXPECT_TRUE(named.contains(QStringLiteral("Widgetish named \"login\""))) << named.toStdString();
}

TEST(ServiceRegistry, NamedRegistrationsAreFoundOnlyByTheirName) {
    ServiceRegistry registry;
    registry.registerFactoryParam<Made, int>([](std::optional<int> p1) {
        return std::make_shared<Made>(Made{p1, {}});
    });
    registry.registerFactory<Made>(
        [] {
            return std::make_shared<Made>(Made{-1, QStringLiteral("login")});
        },
        QStringLiteral("login"));
    registry.registerFactory<Other>([] { return std::make_shared<Other>(); }, QStringLiteral("loadable"));

    EXPECT_EQ(registry.get<Made>(5)->p1, 5);
    EXPECT_EQ(registry.getNamed<Made>(QStringLiteral("login"))->p2, QStringLiteral("login"));
    EXPECT_NE(registry.getNamed<Other>(QStringLiteral("loadable")), nullptr);
    EXPECT_THROW(registry.get<Other>(), ServiceRegistryException);
    EXPECT_TRUE(registry.isRegistered<Other>(QStringLiteral("loadable")));
    EXPECT_FALSE(registry.isRegistered<Other>());
}

TEST(ServiceRegistry, RegisteringTwiceIsAnArgumentError) {
    ServiceRegistry registry;
    registry.registerSingleton(std::make_shared<Widgetish>());
    const QString message =
        registryError([&] { registry.registerFactory<Widgetish>([] { return nullptr; }); });
    EXPECT_TRUE(message.contains(QStringLiteral("already registered"))) << message.toStdString();
    registry.registerSingleton(std::make_shared<Widgetish>(), QStringLiteral("a"));
    EXPECT_THROW(registry.registerSingleton(std::make_shared<Widgetish>(), QStringLiteral("a")),
                 ServiceRegistryException);
    EXPECT_EQ(registry.size(), 2u);
}

QCoro::Task<std::shared_ptr<Widgetish>> slowWidget(int value) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return std::make_shared<Widgetish>(Widgetish{value});
}

TEST(ServiceRegistry, AsyncSingletonFailsAPlainLookupUntilReadyAndAnAsyncLookupWaits) {
    ServiceRegistry registry;
    registry.registerSingletonAsync<Widgetish>([] { return slowWidget(42); });
    const QString message = registryError([&] { registry.get<Widgetish>(); });
    EXPECT_TRUE(message.contains(QStringLiteral("not ready"))) << message.toStdString();

    auto waited = runTask(registry.getAsync<Widgetish>());
    ASSERT_NE(waited, nullptr);
    EXPECT_EQ(waited->value, 42);
    EXPECT_EQ(registry.get<Widgetish>(), waited);
    EXPECT_EQ(runTask(registry.getAsync<Widgetish>()), waited);
}

QCoro::Task<std::shared_ptr<Widgetish>> failingWidget() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw FactoryFailure("no preferences");
}

TEST(ServiceRegistry, AsyncSingletonWhoseFactoryFailsHandsTheErrorToEveryLookup) {
    ServiceRegistry registry;
    registry.registerSingletonAsync<Widgetish>([] { return failingWidget(); });
    EXPECT_THROW(runTask(registry.getAsync<Widgetish>()), FactoryFailure);
    EXPECT_THROW(registry.get<Widgetish>(), FactoryFailure);
}

TEST(ServiceRegistry, AsyncLookupOfOtherLifetimesAnswersAtOnce) {
    ServiceRegistry registry;
    registry.registerLazySingleton<Widgetish>([] { return std::make_shared<Widgetish>(Widgetish{3}); });
    EXPECT_EQ(runTask(registry.getAsync<Widgetish>())->value, 3);
    EXPECT_THROW(runTask(registry.getAsync<Other>()), ServiceRegistryException);
}

TEST(ServiceRegistry, WaitForAsyncSinglesWaitsForAllAndReportsAFailure) {
    ServiceRegistry registry;
    registry.registerSingletonAsync<Widgetish>([] { return slowWidget(1); });
    runTask(registry.waitForAsyncSingles());
    EXPECT_EQ(registry.get<Widgetish>()->value, 1);

    registry.registerSingletonAsync<Other>([]() -> QCoro::Task<std::shared_ptr<Other>> {
        co_await failingWidget();
        co_return std::shared_ptr<Other>();
    });
    EXPECT_THROW(runTask(registry.waitForAsyncSingles()), FactoryFailure);
}

} // namespace
} // namespace qv::test
