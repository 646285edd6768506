// The background run over real Bitcoin wallets on a litecoind chain through the Electrum fake: two
// wallets that were paid while closed are opened, synced, announced on the desktop's notification
// service (a fake one on the test's own session bus) and closed again.

#include "lifecycle/background_wallet_sync.h"
#include "settings/preferences_key.h"

#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"
#include "private_session_bus.h"
#include "real_wallets_test.h"
#include "run_task.h"

#include <notifications/desktop_notifications.h>
#include <qvcommon/encoding.h>

#include <QCoroTimer>
#include <QDBusConnection>
#include <QJsonArray>

namespace qv {
namespace {

using test::runTask;

class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<std::pair<QString, QString>> shown;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown.append({summary, body});
        return static_cast<uint>(shown.size());
    }
};

// As the program opens them: with the stored password, so that a wallet that cannot be opened fails.
QCoro::Task<std::shared_ptr<WalletBase>> openWith(std::shared_ptr<WalletLoadingService> loading,
                                                  std::shared_ptr<KeyService> keys, WalletType type,
                                                  QString name) {
    auto reading = keys->getWalletPassword(name);
    const QString password = co_await std::move(reading);
    auto opening = loading->load(type, name, true, password);
    std::shared_ptr<WalletBase> wallet = co_await std::move(opening);
    co_return wallet;
}
QCoro::Task<QString> passwordWith(std::shared_ptr<KeyService> keys, QString name) {
    auto reading = keys->getWalletPassword(name);
    QString password = co_await std::move(reading);
    co_return password;
}
QCoro::Task<> noTor() {
    co_return;
}
QCoro::Task<bool> granted() {
    co_return true;
}
QCoro::Task<> pause(std::chrono::milliseconds step) {
    co_await QCoro::sleepFor(step);
}
QCoro::Task<bool> showWith(std::shared_ptr<qvnotifications::DesktopNotifications> notifications,
                           QString title, QString body) {
    auto showing = notifications->show(title, body);
    const std::optional<quint32> id = co_await std::move(showing);
    co_return id.has_value();
}

class BackgroundSyncLitecoindTest : public test::RealWalletsTest {
protected:
    static void SetUpTestSuite() {
        RealWalletsTest::SetUpTestSuite();
        test::startSuiteNode(node);
    }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RealWalletsTest::SetUp());
        ASSERT_TRUE(node && node->started());
        ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
        chain = std::make_unique<test::LitecoindChainSource>(*node, electrum);
        chain->sync();
    }
    void TearDown() override {
        RealWalletsTest::TearDown();
        chain.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("run-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("run-service"));
    }

    // A new Bitcoin wallet, closed again; answers its address on the node's network.
    QString createClosed(const QString& name) {
        const auto wallet = create(WalletType::bitcoin, name);
        EXPECT_NE(wallet, nullptr);
        const std::string address = wallet->walletAddresses().address().toStdString();
        runTask(wallet->close(true));
        reactive::runInAction([&] { appStore->wallet.set(nullptr); });
        const auto decoded = qvcommon::segwitAddressDecode("bc", address);
        return QString::fromStdString(
            qvcommon::segwitAddressEncode("rltc", decoded.witnessVersion, decoded.program));
    }
    void pay(const QString& address, double amount) {
        node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{address, amount}, QStringLiteral("fixture"));
    }

    BackgroundSyncServices services(std::shared_ptr<qvnotifications::DesktopNotifications> notifications) {
        BackgroundSyncServices s;
        s.wallets = [] {
            std::vector<WalletListItem> items(3);
            items[0].name = QStringLiteral("Broken");
            items[1].name = QStringLiteral("Savings");
            items[2].name = QStringLiteral("Spending");
            for (auto& item : items)
                item.type = WalletType::bitcoin;
            return items;
        };
        s.open = [loading = loadingService(), keys = keys](WalletType type, QString name) {
            return openWith(loading, keys, type, name);
        };
        s.currentNode = [settings = settings](const WalletBase& wallet) {
            return std::make_shared<Node>(settings->getCurrentNode(wallet.type()));
        };
        s.walletPassword = [keys = keys](QString name) { return passwordWith(keys, name); };
        s.preferences = preferences;
        s.builtinTor = [] { return false; };
        s.startTor = noTor;
        s.requestPermission = granted;
        s.showNotification = [notifications](QString title, QString body) {
            return showWith(notifications, std::move(title), std::move(body));
        };
        s.wait = pause;
        s.log = [this](const QString& text) { lines << text; };
        return s;
    }

    static inline test::LitecoindRegtest* node = nullptr;
    std::unique_ptr<test::LitecoindChainSource> chain;
    qvnotifications::test::PrivateSessionBus bus;
    QStringList lines;
};

TEST_F(BackgroundSyncLitecoindTest, WalletsPaidWhileClosedAreSyncedAnnouncedAndClosed) {
    const QString savings = createClosed(QStringLiteral("Savings"));
    const QString spending = createClosed(QStringLiteral("Spending"));
    // A wallet whose files were damaged comes first: it is logged and the others still run.
    createClosed(QStringLiteral("Broken"));
    const QDir broken(walletDir(QStringLiteral("Broken"), WalletType::bitcoin));
    for (const QFileInfo& file : broken.entryInfoList(QDir::Files)) {
        QFile damaged(file.absoluteFilePath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a wallet");
    }
    // The last foreground opening was before the payments.
    const QString before = QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODateWithMs);
    for (const char* name : {"Savings", "Spending"})
        preferences->setString(PreferencesKey::backgroundSyncLastTrigger(QString::fromLatin1(name)), before);
    preferences->setBool(QStringLiteral("background_sync_notifications_enabled"), true);
    pay(savings, 0.015);
    pay(spending, 0.025);
    node->mine(1);
    chain->sync();

    FakeNotificationService service;
    QDBusConnection serviceBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("run-service"));
    ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    const auto notifications = std::make_shared<qvnotifications::DesktopNotifications>(
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("run-client")));

    BackgroundSyncLimits limits;
    limits.poll = std::chrono::milliseconds(50);
    BackgroundSync run(services(notifications), limits);
    runTask(run.sync(nullptr));

    EXPECT_FALSE(lines.filter(QStringLiteral("Broken: opening failed: ")).isEmpty())
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("WALLET 1 SYNCED"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("WALLET 2 SYNCED"))) << lines.join(u'\n').toStdString();
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("Received Bitcoin in Savings"), QStringLiteral("0.015")},
        {QStringLiteral("Received Bitcoin in Spending"), QStringLiteral("0.025")}};
    EXPECT_EQ(service.shown, expected);
    for (const char* name : {"Savings", "Spending"})
        EXPECT_NE(
            preferences->getString(PreferencesKey::backgroundSyncLastTrigger(QString::fromLatin1(name))),
            std::optional<QString>(before))
            << name;

    // A second run finds nothing new: the triggers moved past the payments.
    BackgroundSync again(services(notifications), limits);
    runTask(again.sync(nullptr));
    EXPECT_EQ(service.shown, expected);
}

} // namespace
} // namespace qv

#include "background_sync_litecoind_test.moc"
