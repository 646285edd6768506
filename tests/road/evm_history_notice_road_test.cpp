// The notice above an EVM wallet's history through the running application, on a BNB Smart Chain wallet
// whose node is a local ganache of chain 56 and whose history comes from a loopback wallet-history
// service: a first load that fails, "Retry" while the answer is held (loading), a partial history with a
// saved entry, a stale one with more to read, a failed refresh over the saved entry, and the history
// switched off in the settings.

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/corvane/evm_history_notice.h"
#include "ui/new/home/assets_history/assets_section.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "corvane_test_chain.h"
#include "evm_fixtures.h"
#include "http/fake_http_server.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const QString kSender = QStringLiteral("0x2222222222222222222222222222222222222222");

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QJsonObject page(const QString& address, const QString& kind, const QJsonArray& items, bool stale,
                 const std::optional<QString>& next) {
    QJsonObject answer;
    answer.insert(QStringLiteral("chainId"), 56);
    answer.insert(QStringLiteral("address"), address);
    answer.insert(QStringLiteral("kind"), kind);
    answer.insert(QStringLiteral("stale"), stale);
    answer.insert(QStringLiteral("items"), items);
    answer.insert(QStringLiteral("nextCursor"), next ? QJsonValue(*next) : QJsonValue());
    return answer;
}

// The wallet-history service: one incoming transfer in the normal list while `withEntry`; "stale" and a
// next page on every page while `more` (the client stops after its page limit); 500 while `failing`;
// while `hold`, answers wait in `held`.
class HistoryService : public test::FakeHttpServer {
public:
    bool failing = true;
    bool withEntry = false;
    bool stale = false;
    bool more = false;
    bool hold = false;
    std::vector<std::function<void()>> held;
    int asked = 0;
    int cursors = 0;

protected:
    void handle(const test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        ++asked;
        const QUrl url(QString::fromLatin1(request.target));
        const QString kind = url.path().section(u'/', -1);
        const QString address = url.path().section(u'/', -2, -2);
        const bool first = QUrlQuery(url.query()).queryItemValue(QStringLiteral("cursor")).isEmpty();
        QJsonArray items;
        if (withEntry && kind == QLatin1String("normal") && first) {
            QJsonObject row;
            row.insert(QStringLiteral("timeStamp"), QString::number(QDateTime::currentSecsSinceEpoch() - 3600));
            row.insert(QStringLiteral("hash"), QStringLiteral("0x%1").arg(7, 64, 16, QLatin1Char('0')));
            row.insert(QStringLiteral("from"), kSender);
            row.insert(QStringLiteral("to"), address);
            row.insert(QStringLiteral("value"), QStringLiteral("250000000000000000"));
            row.insert(QStringLiteral("gasUsed"), QStringLiteral("21000"));
            row.insert(QStringLiteral("gasPrice"), QStringLiteral("3000000000"));
            items.append(row);
        }
        // A cursor of the service's form, never the same twice.
        const std::optional<QString> next =
            more ? std::optional<QString>(QStringLiteral("%1").arg(++cursors, 64, 16, QLatin1Char('c')))
                 : std::nullopt;
        const QByteArray body =
            QJsonDocument(page(address, kind, items, stale, next)).toJson(QJsonDocument::Compact);
        const int status = failing ? 500 : 200;
        if (hold)
            held.push_back([respond, status, body] { respond(status, "application/json", body); });
        else
            respond(status, "application/json", body);
    }
};

class EvmHistoryNoticeRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool registered = [] {
            registerEvmProxy();
            return true;
        }();
        (void)registered;
    }
    void SetUp() override {
        const test::TestCertificate& tls = test::loopbackCertificate();
        service.useTls(tls.certificate, tls.key);
        test::FakeHttpServer::trustInThisProcess(tls.certificate);
        endpointsBefore = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints endpoints = endpointsBefore;
        endpoints.backendHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
        evmchain::EvmEndpoints::replace(endpoints);
        // The wallet's node check reads the chain's USDC: a fixture token stands at its address.
        chain.node.rpc(QStringLiteral("evm_setAccountCode"),
                       {evmchain::EVMChainWallet::usdcContractAddress(56), test::fixtureTokenCode()});
    }
    void TearDown() override { evmchain::EvmEndpoints::replace(endpointsBefore); }

    // The notice's shown texts, top to bottom, and its shown buttons after a bar.
    QStringList shown() const {
        QStringList out;
        auto* notice = road.find<EvmHistoryNotice>(QStringLiteral("evm_history_notice"));
        if (!notice)
            return out;
        for (QLabel* label : notice->findChildren<QLabel*>())
            if (label->isVisible())
                out << label->text();
        out << QStringLiteral("|");
        for (QPushButton* button : notice->findChildren<QPushButton*>())
            if (button->isVisible())
                out << button->text();
        return out;
    }
    ::testing::AssertionResult shows(const QStringList& expected) const {
        if (test::waitUntil([&] { return shown() == expected; }, 30000))
            return ::testing::AssertionSuccess();
        QWidget* place = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<QWidget*>(QStringLiteral("evm_history_notice_place")))
                place = found;
        const auto* evm = dynamic_cast<const evmchain::EVMChainWallet*>(wallet().get());
        return ::testing::AssertionFailure()
               << "shown: " << shown().join(u'/').toStdString() << "; the place "
               << (place ? (place->isVisible() ? "shown" : "hidden") : "missing") << "; the status "
               << (evm ? int(evm->historyStatus.get()) : -1);
    }
    // The picture with the notice scrolled into view above the floating navigation bar.
    void shoot(const QString& name) const {
        // The section as laid out after the notice was built again: its list under the notice too.
        QApplication::processEvents();
        QWidget* last = road.find(QStringLiteral("history_short_list"));
        if (!last)
            last = road.find(QStringLiteral("evm_history_notice"));
        if (last)
            for (QWidget* w = last->parentWidget(); w; w = w->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                    scroll->ensureWidgetVisible(last, 0, 140);
                    break;
                }
        QApplication::processEvents();
        road.shoot(name);
    }
    static std::shared_ptr<WalletBase> wallet() { return serviceRegistry().get<AppStore>()->wallet.get(); }

    test::CorvaneChain chain;
    HistoryService service;
    evmchain::EvmEndpoints endpointsBefore;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), closedPort())};
};

TEST_F(EvmHistoryNoticeRoadTest, TheHistoryShowsTheNoticeOfEachStatus) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
        road, QStringLiteral("new_wallet_type_bsc_button_key"), QStringLiteral("History"), QString(), chain.node.port()));
    ASSERT_NE(wallet(), nullptr);
    // The home's history tab, as the user picks it.
    auto* section = road.find<newui::AssetsHistorySection>(QStringLiteral("assets_history_section"));
    ASSERT_NE(section, nullptr);
    int historyTab = -1;
    for (std::size_t i = 0; i < section->tabs().size(); ++i)
        if (section->tabs()[i].kind == newui::AssetsHistoryTab::history)
            historyTab = int(i);
    ASSERT_GE(historyTab, 0);
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_%1_key").arg(historyTab)));
    ASSERT_TRUE(road.waitFor(QStringLiteral("history_section")));
    const QString retry = QStringLiteral("Retry");
    const QString explorer = QStringLiteral("View on explorer");
    const QString rewards =
        QStringLiteral("Corvane rewards are included. Other internal BNB transfers are not shown yet.");

    // The first load fails: nothing saved, so the explorer is offered with Retry.
    ASSERT_TRUE(shows({QStringLiteral("Transaction history is unavailable"),
                       QStringLiteral("Could not load transactions. You can view them on the block explorer."),
                       QStringLiteral("|"), retry, explorer}));
    EXPECT_LE(test::historyRows(road), 0); // no list is shown without entries
    EXPECT_TRUE(road.noSidewaysOverflow());
    shoot(QStringLiteral("evm_history_01_unavailable_empty"));

    // Retry while the service holds its answers: loading, with nothing saved yet.
    service.failing = false;
    service.withEntry = true;
    service.hold = true;
    ASSERT_TRUE(road.tap(EvmHistoryNotice::retryKey()));
    ASSERT_TRUE(shows({QStringLiteral("Loading history…"), QStringLiteral("|")}));
    shoot(QStringLiteral("evm_history_02_loading"));
    ASSERT_TRUE(test::waitUntil([&] { return service.held.size() >= 3; }));
    service.hold = false;
    for (const auto& answer : std::exchange(service.held, {}))
        answer();

    // A partial history with its entry.
    ASSERT_TRUE(shows({rewards, QStringLiteral("|"), explorer}));
    ASSERT_TRUE(test::waitUntil([&] { return test::historyRows(road) >= 1; }));
    shoot(QStringLiteral("evm_history_03_partial"));

    // Stale, with more than was read.
    service.stale = true;
    service.more = true;
    ExceptionHandler::runGuarded(wallet()->updateTransactionsHistory());
    ASSERT_TRUE(shows({QStringLiteral("Showing saved history. Refresh is temporarily unavailable."), rewards,
                       QStringLiteral("Earlier transactions are available on the explorer."), QStringLiteral("|"),
                       explorer}));
    shoot(QStringLiteral("evm_history_04_stale_more"));

    // A failed refresh over the saved entry.
    service.failing = true;
    ExceptionHandler::runGuarded(wallet()->updateTransactionsHistory());
    ASSERT_TRUE(shows({QStringLiteral("Transaction history is unavailable"),
                       QStringLiteral("Could not refresh history. Saved transactions are shown below."),
                       QStringLiteral("|"), retry, explorer}));
    EXPECT_GE(test::historyRows(road), 1);
    shoot(QStringLiteral("evm_history_05_unavailable_saved"));

    // The history switched off in the settings: Retry reads nothing and the box says where to switch it on.
    const int asked = service.asked;
    reactive::runInAction([&] { serviceRegistry().get<SettingsStore>()->useBscScan.set(false); });
    ASSERT_TRUE(road.tap(EvmHistoryNotice::retryKey()));
    ASSERT_TRUE(shows({QStringLiteral("Transaction history is disabled"),
                       QStringLiteral("Enable transaction history in connection and sync settings."),
                       QStringLiteral("|"), explorer}));
    EXPECT_EQ(service.asked, asked);
    shoot(QStringLiteral("evm_history_06_disabled"));
    road.stop();
}

} // namespace
} // namespace qv
