#include "send/lightning_username/lightning_username_bloc.h"

#include "core_services/one_shot.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"

#include "name_services/fake_name_services.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "send_test_doubles.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "stub_wallet.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QCoroSignal>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>

using namespace std::chrono_literals;

namespace qv {
namespace {

const bool kDoubles = test::registerSendDoubles();
const QString kDomain = QStringLiteral("ln.example");
const QString kSilentDomain = QStringLiteral("silent.example");

const test::TestCertificate& certificate() {
    static const test::TestCertificate made = [] {
        test::TestCertificate c = test::makeSelfSignedCertificate(
            {QStringLiteral("DNS:") + kDomain, QStringLiteral("DNS:") + kSilentDomain});
        test::FakeHttpServer::trustInThisProcess(c.certificate);
        return c;
    }();
    return made;
}

QString describe(const LightningUsernameState& state) {
    return std::visit(
        [](const auto& s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, LightningUsernameInitial>)
                return QStringLiteral("initial ") + s.username;
            else if constexpr (std::is_same_v<S, LightningUsernameChecking>)
                return QStringLiteral("checking ") + s.username;
            else if constexpr (std::is_same_v<S, LightningUsernameReady>)
                return QStringLiteral("ready ") + s.username;
            else if constexpr (std::is_same_v<S, LightningUsernameError>)
                return QStringLiteral("error ") + s.username + QStringLiteral(": ") + s.error.message +
                       (s.error.isOwnName ? QStringLiteral(" (own)") : QString());
            else if constexpr (std::is_same_v<S, LightningUsernameSaving>)
                return QStringLiteral("saving ") + s.username;
            else
                return QStringLiteral("saved ") + s.username;
        },
        state);
}

class LightningUsernameBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::bitcoinDouble()->lightningUsername = QStringLiteral("alice");
        test::bitcoinDouble()->lightningRegistrationFailure = nullptr;
        test::bitcoinDouble()->sparkSdkMessage.reset();
        test::bitcoinDouble()->registeredUsernames.clear();
        m_previousTor = sharedTorInstance();
        setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
        service.useTls(certificate().certificate, certificate().key);
        socks.route(kDomain, service.port());
        // kSilentDomain has no route: the SOCKS server reports its host unreachable.
    }
    void TearDown() override {
        if (bloc)
            bloc->close();
        setSharedTorInstance(m_previousTor);
    }
    void make(const QString& domain = kDomain, UsernameTakenCheck check = {}) {
        bloc = LightningUsernameBloc::create(wallet, domain, std::move(check));
        // The doubles answer at once: the name is loaded by the time the bloc is handed over.
        seen << describe(bloc->state());
        bloc->subscribe([this](const LightningUsernameState& s) { seen << describe(s); });
    }
    QString settle(const QString& name) {
        seen.clear();
        bloc->add(ChangeUsername{name});
        EXPECT_TRUE(test::waitUntil([&] { return !seen.isEmpty() && !seen.back().startsWith("checking"); }));
        return seen.isEmpty() ? QString() : seen.back();
    }

    std::shared_ptr<test::StubWallet> wallet =
        std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("btc"), WalletType::bitcoin),
                                           nullptr, WalletType::bitcoin, std::nullopt);
    test::FakeSocks5Server socks;
    test::FakeNameServices service;
    std::shared_ptr<LightningUsernameBloc> bloc;
    QStringList seen;

private:
    QovaTorInstancePtr m_previousTor;
};

TEST_F(LightningUsernameBlocTest, LoadsTheWalletsNameOrNothing) {
    make();
    EXPECT_EQ(seen, QStringList{"initial alice"});
    test::bitcoinDouble()->lightningUsername.reset();
    seen.clear();
    make();
    EXPECT_EQ(seen, QStringList{"initial "});
}

// The rules in their order: the first that fails decides; only a well-formed new name reaches the service,
// and only its clear "no such name" reads as free.
TEST_F(LightningUsernameBlocTest, NamesAreCheckedByTheRulesInOrder) {
    service.answer(kDomain, QStringLiteral("/.well-known/lnurlp/bob"),
                   {200, "application/json", R"({"tag":"payRequest"})"});
    service.answer(kDomain, QStringLiteral("/.well-known/lnurlp/busy"), {500, "text/html", "<p>busy</p>"});
    service.answer(kDomain, QStringLiteral("/.well-known/lnurlp/limited"), {429, "text/plain", "slow down"});
    make();
    const QString characters = QStringLiteral(": Usernames must only contain a-z, 0-9, -  _  .");
    const QString length = QStringLiteral(": Usernames must contain 1-64 alphanumeric characters.");
    const QString network =
        QStringLiteral(": Unable to check username. Please check your network connection.");
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {QStringLiteral("Carol"), QStringLiteral("error Carol") + characters},
        {QString(), QStringLiteral("error ") + characters},
        {QStringLiteral("carol smith"), QStringLiteral("error carol smith") + characters},
        {QString(65, QLatin1Char('a')), QStringLiteral("error ") + QString(65, QLatin1Char('a')) + length},
        {QString(64, QLatin1Char('a')), QStringLiteral("ready ") + QString(64, QLatin1Char('a'))},
        {QStringLiteral("alice"), QStringLiteral("error alice: This is already your username! (own)")},
        {QStringLiteral("bob"), QStringLiteral("error bob: This username is not available.")},
        {QStringLiteral("c.a_r-o1"), QStringLiteral("ready c.a_r-o1")},
        {QStringLiteral("busy"), QStringLiteral("error busy") + network},
        {QStringLiteral("limited"), QStringLiteral("error limited") + network},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settle(c.name), c.expected) << seen.join(QStringLiteral(" | ")).toStdString();
    const auto asked = service.requestsTo(kDomain);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.front().path, QStringLiteral("/.well-known/lnurlp/") + QString(64, QLatin1Char('a')));

    // A service that cannot be reached says nothing either.
    bloc->close();
    seen.clear();
    make(kSilentDomain);
    EXPECT_EQ(settle(QStringLiteral("dave")), QStringLiteral("error dave") + network);
}

// Each typed name restarts the check: the answers of the older names never reach the screen, even when
// they come last.
TEST_F(LightningUsernameBlocTest, OnlyTheLastTypedNamesResultIsShown) {
    std::map<QString, std::shared_ptr<QTimer>> gates;
    make(kDomain, [&gates](QString address) -> QCoro::Task<bool> {
        auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);
        gates[address] = gate;
        // Through a signal of ours: awaiting QTimer::timeout itself binds a reference to Qt's null
        // private-signal argument, which the undefined-behaviour checks stop at.
        OneShot opened;
        QObject::connect(gate.get(), &QTimer::timeout, &opened, &OneShot::fire);
        (void)co_await opened.wait(std::chrono::milliseconds(-1));
        co_return address.startsWith(QStringLiteral("ab@"));
    });
    seen.clear();
    for (const char* typed : {"a", "ab", "abc"})
        bloc->add(ChangeUsername{QString::fromLatin1(typed)});
    ASSERT_TRUE(test::waitUntil([&] { return gates.size() == 3; }));
    gates.at(QStringLiteral("abc@") + kDomain)->start(0);
    ASSERT_TRUE(test::waitUntil([&] { return seen.contains(QStringLiteral("ready abc")); }));
    gates.at(QStringLiteral("ab@") + kDomain)->start(0);
    gates.at(QStringLiteral("a@") + kDomain)->start(0);
    // The two older answers arrive now; waiting on a later timer lets them run to their end first.
    bool drained = false;
    QTimer::singleShot(10, [&drained] { drained = true; });
    ASSERT_TRUE(test::waitUntil([&] { return drained; }));
    EXPECT_EQ(seen, (QStringList{"checking a", "checking ab", "checking abc", "ready abc"}));
    EXPECT_EQ(std::get<LightningUsernameReady>(bloc->state()).username, QStringLiteral("abc"));
}

TEST_F(LightningUsernameBlocTest, SavingRegistersTheNameOrTellsWhyNot) {
    make();
    ASSERT_EQ(settle(QStringLiteral("carol")), QStringLiteral("ready carol"));
    seen.clear();
    bloc->add(RequestUsernameSave{});
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QStringList{"saving carol", "saved carol"}));
    EXPECT_EQ(test::bitcoinDouble()->lightningUsername, QStringLiteral("carol"));

    const struct {
        std::exception_ptr failure;
        std::optional<QString> sparkMessage;
        QString expected;
    } failures[] = {
        {std::make_exception_ptr(std::runtime_error("register: name already taken (409)")),
         QStringLiteral("ignored"), QStringLiteral("This username is not available.")},
        {std::make_exception_ptr(std::runtime_error("offline")), QStringLiteral("The network is unreachable"),
         QStringLiteral("The network is unreachable")},
        {std::make_exception_ptr(std::runtime_error("HTTP 418")), std::nullopt, QStringLiteral("HTTP 418")},
    };
    for (const auto& f : failures) {
        test::bitcoinDouble()->lightningRegistrationFailure = f.failure;
        test::bitcoinDouble()->sparkSdkMessage = f.sparkMessage;
        ASSERT_EQ(settle(QStringLiteral("erin")), QStringLiteral("ready erin"));
        seen.clear();
        bloc->add(RequestUsernameSave{});
        ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
        EXPECT_EQ(seen.back(), QStringLiteral("error erin: ") + f.expected);
    }
    EXPECT_EQ(test::bitcoinDouble()->registeredUsernames, (QStringList{"carol", "erin", "erin", "erin"}));
}

TEST(LightningRandomUsername, IsTheWordsAndANumberInLowerCase) {
    EXPECT_EQ(randomUsername(QStringLiteral("Brave Otter"), 0), QStringLiteral("braveotter0"));
    EXPECT_EQ(randomUsername(QStringLiteral("Quiet  Fox"), 9998), QStringLiteral("quietfox9998"));
    int lowest = 9999;
    int highest = -1;
    for (int i = 0; i < 2000; ++i) {
        const int n = secureRandomUsernameNumber();
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 9998);
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
    }
    // 2000 draws of 9999 values spread over more than half the range unless the draw is broken.
    EXPECT_GT(highest - lowest, 5000);
}

} // namespace
} // namespace qv
