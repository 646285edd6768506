#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/xchacha20_file_utils.h"
#include "http/fake_http_server.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "test_certificate.h"
#include "wait_until.h"
#include "wallets/evm/clients/corvane_history_client.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;
using qv::test::runTask;

namespace {

const QString kSelf = QStringLiteral("0xab11111111111111111111111111111111111111");
const QString kOther = QStringLiteral("0x2222222222222222222222222222222222222222");
const QString kThird = QStringLiteral("0x3333333333333333333333333333333333333333");
const QString kReward = QStringLiteral("0x4444444444444444444444444444444444444444");
const QString kToken = QStringLiteral("0x5555555555555555555555555555555555555555");

QString hash(int n) {
    return QStringLiteral("0x%1").arg(n, 64, 16, QLatin1Char('0'));
}
QString cursor(int n) {
    return QStringLiteral("%1").arg(n, 64, 16, QLatin1Char('c'));
}

QJsonObject item(const QString& txHash, const QString& from, const QString& to, const char* value) {
    return QJsonObject{{QStringLiteral("timeStamp"), QStringLiteral("1700000000")},
                       {QStringLiteral("hash"), txHash},
                       {QStringLiteral("from"), from},
                       {QStringLiteral("to"), to},
                       {QStringLiteral("value"), QString::fromLatin1(value)},
                       {QStringLiteral("gasUsed"), QStringLiteral("21000")},
                       {QStringLiteral("gasPrice"), QStringLiteral("3")}};
}

// The wallet-history service: each kind's pages by cursor ("" for the first), scripted.
class HistoryService : public qv::test::FakeHttpServer {
public:
    HistoryService() {
        const auto& certificate = qv::test::loopbackCertificate();
        useTls(certificate.certificate, certificate.key);
    }
    std::map<std::pair<QString, QString>, QJsonObject> pages;
    int status = 200;
    int asked = 0;
    QString address = kSelf;
    // While set, answers wait in `held` until the test sends them.
    bool hold = false;
    std::vector<std::function<void()>> held;

    void page(const QString& kind, const QString& at, QJsonArray items, std::optional<QString> next,
              bool stale = false) {
        pages[{kind, at}] =
            QJsonObject{{QStringLiteral("chainId"), 56},
                        {QStringLiteral("address"), address},
                        {QStringLiteral("kind"), kind},
                        {QStringLiteral("stale"), stale},
                        {QStringLiteral("items"), items},
                        {QStringLiteral("nextCursor"), next ? QJsonValue(*next) : QJsonValue()}};
    }
    void empty() {
        for (const char* kind : {"normal", "tokens", "rewards"})
            page(QString::fromLatin1(kind), QString(), {}, std::nullopt);
    }

protected:
    void handle(const qv::test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        ++asked;
        const QUrl url(QString::fromLatin1(request.target));
        const QString kind = url.path().section(u'/', -1);
        const QString at = QUrlQuery(url.query()).queryItemValue(QStringLiteral("cursor"));
        const auto found = pages.find({kind, at});
        const QByteArray body = found == pages.end()
                                    ? QByteArray("{}")
                                    : QJsonDocument(found->second).toJson(QJsonDocument::Compact);
        if (hold)
            held.push_back([respond, code = status, body] { respond(code, "application/json", body); });
        else
            respond(status, "application/json", body);
    }
};

class CorvaneHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = EvmEndpoints::current();
        EvmEndpoints endpoints = m_saved;
        endpoints.backendHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
        endpoints.rewardContract = kReward;
        EvmEndpoints::replace(endpoints);
        service.empty();
    }
    void TearDown() override { EvmEndpoints::replace(m_saved); }

    CorvaneHistorySnapshot fetch() {
        CorvaneHistoryClient client(ProxyWrapper::instance().getHttpIOClient(), 10);
        return runTask(client.fetch(kSelf));
    }
    std::optional<EvmHistoryFailure> failure() {
        try {
            fetch();
        } catch (const EvmHistoryException& e) {
            return e.failure();
        }
        return std::nullopt;
    }

    HistoryService service;
    EvmEndpoints m_saved;
};

} // namespace

TEST_F(CorvaneHistoryTest, FollowsCursorsUpToTenPages) {
    for (int i = 0; i < 12; ++i)
        service.page(QStringLiteral("normal"), i ? cursor(i) : QString(), {item(hash(i), kSelf, kOther, "1")},
                     cursor(i + 1));
    const CorvaneHistorySnapshot snapshot = fetch();
    EXPECT_EQ(snapshot.rows.size(), 10u);
    EXPECT_TRUE(snapshot.hasMore);
    EXPECT_FALSE(snapshot.stale);
    EXPECT_EQ(snapshot.rows[0].tokenSymbol, QStringLiteral("BNB"));
    EXPECT_EQ(snapshot.rows[0].chainId, 56);

    service.empty();
    service.page(QStringLiteral("normal"), QString(), {item(hash(1), kSelf, kOther, "1")}, cursor(1));
    service.page(QStringLiteral("normal"), cursor(1), {item(hash(2), kOther, kSelf, "1")}, std::nullopt,
                 true);
    const CorvaneHistorySnapshot two = fetch();
    EXPECT_EQ(two.rows.size(), 2u);
    EXPECT_FALSE(two.hasMore);
    EXPECT_TRUE(two.stale);
}

// The three lists are asked for before any answer comes.
TEST_F(CorvaneHistoryTest, ReadsTheThreeListsAtTheSameTime) {
    service.page(QStringLiteral("tokens"), QString(), {}, std::nullopt);
    service.hold = true;
    CorvaneHistoryClient client(ProxyWrapper::instance().getHttpIOClient(), 10);
    std::optional<CorvaneHistorySnapshot> snapshot;
    std::optional<EvmHistoryFailure> failed;
    bool done = false;
    auto fetch = [&]() -> QCoro::Task<void> {
        try {
            snapshot = co_await client.fetch(kSelf);
        } catch (const EvmHistoryException& e) {
            failed = e.failure();
        }
        done = true;
    };
    fetch();
    ASSERT_TRUE(test::waitUntil([&] { return service.held.size() == 3u; })) << service.held.size();
    EXPECT_FALSE(done);
    for (auto& respond : service.held)
        respond();
    service.held.clear();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_TRUE(snapshot && snapshot->rows.empty());

    // A list that fails first fails the fetch once the other two have ended.
    service.pages.erase({QStringLiteral("normal"), QString()});
    done = false;
    fetch();
    ASSERT_TRUE(test::waitUntil([&] { return service.held.size() == 3u; }));
    for (auto& respond : service.held)
        respond();
    service.held.clear();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(failed, EvmHistoryFailure::unavailable);
}

TEST_F(CorvaneHistoryTest, RefusesPagesThatFailAnyCheck) {
    struct Case {
        const char* name;
        std::function<void(HistoryService&)> script;
        EvmHistoryFailure failure;
    };
    const std::vector<Case> cases = {
        {"address in another case",
         [](HistoryService& s) {
             s.pages[{QStringLiteral("normal"), QString()}][QStringLiteral("address")] =
                 kSelf.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"));
         },
         EvmHistoryFailure::unavailable},
        {"stale as text",
         [](HistoryService& s) {
             s.pages[{QStringLiteral("tokens"), QString()}][QStringLiteral("stale")] =
                 QStringLiteral("false");
         },
         EvmHistoryFailure::unavailable},
        {"upper-case cursor",
         [](HistoryService& s) { s.page(QStringLiteral("normal"), QString(), {}, cursor(1).toUpper()); },
         EvmHistoryFailure::unavailable},
        {"repeated cursor",
         [](HistoryService& s) {
             s.page(QStringLiteral("normal"), QString(), {}, cursor(1));
             s.page(QStringLiteral("normal"), cursor(1), {}, cursor(1));
         },
         EvmHistoryFailure::unavailable},
        {"an item of other addresses",
         [](HistoryService& s) {
             s.page(QStringLiteral("normal"), QString(), {item(hash(1), kOther, kThird, "1")}, std::nullopt);
         },
         EvmHistoryFailure::unavailable},
        {"a short hash",
         [](HistoryService& s) {
             s.page(QStringLiteral("normal"), QString(), {item(QStringLiteral("0x12"), kSelf, kOther, "1")},
                    std::nullopt);
         },
         EvmHistoryFailure::unavailable},
        {"another chain",
         [](HistoryService& s) {
             s.pages[{QStringLiteral("rewards"), QString()}][QStringLiteral("chainId")] = 1;
         },
         EvmHistoryFailure::unavailable},
        {"rate limited", [](HistoryService& s) { s.status = 429; }, EvmHistoryFailure::rateLimited},
        {"server error", [](HistoryService& s) { s.status = 500; }, EvmHistoryFailure::unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.empty();
        service.status = 200;
        c.script(service);
        EXPECT_EQ(failure(), c.failure);
    }
    // Without a backend host nothing is asked.
    service.status = 200;
    service.empty();
    EvmEndpoints endpoints = EvmEndpoints::current();
    endpoints.backendHost.clear();
    EvmEndpoints::replace(endpoints);
    const int asked = service.asked;
    EXPECT_EQ(failure(), EvmHistoryFailure::notConfigured);
    EXPECT_EQ(service.asked, asked);
}

TEST_F(CorvaneHistoryTest, JoinsRewardsAndNetsTokenTransfers) {
    auto reward = [](const QString& txHash, const char* logIndex, const char* value) {
        QJsonObject r = item(txHash, kReward, kSelf, value);
        r.insert(QStringLiteral("source"), QStringLiteral("corvaneReward"));
        r.insert(QStringLiteral("contractAddress"), QString());
        r.insert(QStringLiteral("logIndex"), QString::fromLatin1(logIndex));
        return r;
    };
    auto transfer = [](const QString& txHash, const QString& from, const QString& to, const char* value,
                       const char* logIndex) {
        QJsonObject t = item(txHash, from, to, value);
        t.insert(QStringLiteral("contractAddress"),
                 kToken.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")));
        t.insert(QStringLiteral("tokenSymbol"), QStringLiteral("CAKE"));
        t.insert(QStringLiteral("tokenDecimal"), QStringLiteral("18"));
        t.insert(QStringLiteral("logIndex"), QString::fromLatin1(logIndex));
        return t;
    };
    // Transaction 1: sent by the wallet, paying rewards twice (and once more, delivered again).
    service.page(QStringLiteral("normal"), QString(),
                 {item(hash(1), kSelf, kOther, "0"), item(hash(2), kOther, kSelf, "0")}, std::nullopt);
    service.page(QStringLiteral("rewards"), QString(),
                 {reward(hash(1), "1", "5"), reward(hash(1), "2", "7"), reward(hash(1), "2", "7"),
                  reward(hash(2), "1", "9")},
                 std::nullopt);
    service.page(QStringLiteral("tokens"), QString(),
                 {transfer(hash(3), kSelf, kOther, "10", "1"), transfer(hash(3), kOther, kSelf, "4", "2"),
                  transfer(hash(4), kSelf, kOther, "1", "1"), transfer(hash(4), kSelf, kThird, "2", "2"),
                  transfer(hash(5), kSelf, kSelf, "3", "1")},
                 std::nullopt);
    const CorvaneHistorySnapshot snapshot = fetch();
    ASSERT_EQ(snapshot.rows.size(), 2u);
    EXPECT_EQ(snapshot.rows[0].hash, hash(1));
    EXPECT_EQ(snapshot.rows[0].value, 12);
    EXPECT_EQ(snapshot.rows[0].evmSignatureName, QStringLiteral("corvaneReward"));
    EXPECT_EQ(snapshot.rows[0].gasUsed, 21000); // the wallet paid the fee
    EXPECT_EQ(snapshot.rows[1].value, 9);
    EXPECT_EQ(snapshot.rows[1].gasUsed, 0); // someone else's transaction
    EXPECT_EQ(snapshot.rows[1].gasPrice, 0);

    ASSERT_EQ(snapshot.tokenRows.size(), 2u); // the transfer to itself nets to nothing
    EXPECT_EQ(snapshot.tokenRows[0].value, 6);
    EXPECT_EQ(snapshot.tokenRows[0].from, kSelf);
    EXPECT_EQ(snapshot.tokenRows[0].to, kOther);
    EXPECT_EQ(snapshot.tokenRows[0].contractAddress, kToken);
    EXPECT_EQ(snapshot.tokenRows[0].tokenSymbol, QStringLiteral("CAKE"));
    EXPECT_EQ(snapshot.tokenRows[1].value, 3);
    EXPECT_EQ(snapshot.tokenRows[1].to, QString()); // two recipients

    // A reward that does not come from the distributor fails the snapshot.
    QJsonObject forged = reward(hash(6), "1", "1");
    forged.insert(QStringLiteral("from"), kOther);
    service.page(QStringLiteral("rewards"), QString(), {forged}, std::nullopt);
    EXPECT_EQ(failure(), EvmHistoryFailure::unavailable);
}

// On BNB Smart Chain the wallet reads the service: small incoming amounts from others are dropped unless
// they are rewards, and the status says the list is partial.
TEST_F(CorvaneHistoryTest, TheBscWalletKeepsRewardsAndDropsDust) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::useAppDirectory(dir.path()));
    initDb();
    {
        auto info = WalletInfo::external(WalletBase::idFor(QStringLiteral("bsc"), WalletType::bsc),
                                         QStringLiteral("bsc"), WalletType::bsc, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        EVMChainWallet wallet(
            info,
            {std::nullopt, QStringLiteral("4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318"),
             std::nullopt},
            QStringLiteral("pw"), encryptionFileUtilsFor(false), 56);
        runTask(wallet.init());
        const QString self = wallet.walletAddresses().address().toLower();
        service.address = self;
        QJsonObject reward = item(hash(3), kReward, self, "5");
        reward.insert(QStringLiteral("source"), QStringLiteral("corvaneReward"));
        reward.insert(QStringLiteral("contractAddress"), QString());
        reward.insert(QStringLiteral("logIndex"), QStringLiteral("0"));
        service.page(QStringLiteral("normal"), QString(),
                     {item(hash(1), kOther, self, "9999999999999"), item(hash(2), self, kOther, "1")},
                     std::nullopt);
        service.page(QStringLiteral("tokens"), QString(), {}, std::nullopt);
        service.page(QStringLiteral("rewards"), QString(), {reward}, cursor(1));
        service.page(QStringLiteral("rewards"), cursor(1), {}, std::nullopt, true);
        runTask(wallet.updateTransactionsHistory());
        EXPECT_EQ(wallet.historyStatus.get(), EvmHistoryStatus::stale);
        const auto& rows = wallet.transactionHistory().transactions;
        EXPECT_EQ(rows.size(), 2u);
        EXPECT_FALSE(rows.contains(hash(1)));
        EXPECT_TRUE(rows.contains(hash(2)));
        EXPECT_TRUE(rows.contains(hash(3)));
        EXPECT_EQ((*rows.get(hash(3)))->evmSignatureName(), QStringLiteral("corvaneReward"));

        service.page(QStringLiteral("rewards"), cursor(1), {}, std::nullopt, false);
        runTask(wallet.updateTransactionsHistory());
        EXPECT_EQ(wallet.historyStatus.get(), EvmHistoryStatus::partial);
        EXPECT_FALSE(wallet.historyHasMore.get());
    }
    closeAppDatabase();
    test::leaveAppDirectory();
}
