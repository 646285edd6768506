// The MWEB and silent-payment settings and log pages over the real settings store and view models, a
// Bitcoin proxy that keeps the wallet flags, and log files in the test's own directory.

#include "ui/classic/settings/feature_settings_pages.h"

#include "app_core/exception_handler.h"
#include "settings/mweb_settings_view_model.h"
#include "settings/silent_payments_settings_view_model.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/settings/settings_cells.h"

#include "bitcoin_proxy_base.h"
#include "kit_themed_test.h"
#include "page_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

class FlagsProxy : public test::UnusedBitcoinProxy {
public:
    bool getMwebEnabled(WalletBase&) override { return mweb; }
    std::optional<QString> getMwebUnavailableReason() override { return std::nullopt; }
    QCoro::Task<> setMwebEnabled(WalletBase&, bool value) override {
        mweb = value;
        co_return;
    }
    QString getMwebNodeUri() { return {}; }
    bool getIsAlwaysScanningSP(WalletBase&) override { return alwaysScan.get(); }
    QCoro::Task<> setIsAlwaysScanningSP(WalletBase&, bool value) override {
        alwaysScan.set(value);
        co_return;
    }
    QCoro::Task<> setScanningActive(WalletBase&, bool value) override {
        scanning << value;
        co_return;
    }
    bool mweb = true;
    reactive::Observable<bool> alwaysScan{false};
    QList<bool> scanning;
};

class FeatureSettingsPagesTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));
        dialogs = std::make_shared<kit::ScriptedFileDialogs>();
        kit::setFileDialogs(dialogs);
        appDir = dir.filePath(QStringLiteral("app"));
        ASSERT_TRUE(QDir().mkpath(appDir + QStringLiteral("/logs")));
        store = std::shared_ptr<SettingsStore>(harness.load());
        litecoin = std::make_shared<test::StubWallet>(nullptr, nullptr, WalletType::litecoin, std::nullopt);
        bitcoinWallet = std::make_shared<test::StubWallet>(nullptr, nullptr, WalletType::bitcoin, std::nullopt);
        mweb = std::make_shared<MwebSettingsViewModel>(*store, litecoin, appDir, &proxy);
        silent = std::make_shared<SilentPaymentsSettingsViewModel>(*store, bitcoinWallet, appDir, &proxy);

        std::vector<RouteEntry> routes;
        for (const char* name : {"/rescan", "/mweb_node", "/mweb_logs", "/silent_payments_logs"})
            routes.push_back(recording(QString::fromLatin1(name)));
        routes.push_back(page("/mweb_settings", [this](QWidget* p) { return new MwebSettingsPage(mweb, p); }));
        routes.push_back(page("/silent_payments_settings",
                              [this](QWidget* p) { return new SilentPaymentsSettingsPage(silent, p); }));
        routes.push_back(page("/mweb_log_page", [this](QWidget* p) { return new MwebLogsPage(mweb, logFile(), p); }));
        routes.push_back(page("/silent_log_page",
                              [this](QWidget* p) { return new SilentPaymentsLogPage(silent, logFile(), p); }));
        routes.push_back(test::blankPageRoute(QStringLiteral("/first")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {420, 820}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        kit::setFileDialogs(nullptr);
        ExceptionHandler::install({});
    }
    QString logFile() const { return appDir + QStringLiteral("/logs/debug.log"); }
    RouteEntry recording(const QString& name) {
        return {name, PageRouteKind::standard, route_flags::none,
                [this, name](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                    opened << name;
                    return handleRouteWithPlatformAwareness([name](QWidget* parent) {
                        auto* blank = new QWidget(parent);
                        blank->setObjectName(name);
                        return blank;
                    });
                }};
    }
    static RouteEntry page(const char* name, std::function<QWidget*(QWidget*)> make) {
        return {QString::fromLatin1(name), PageRouteKind::standard, route_flags::none,
                [make](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                    return handleRouteWithPlatformAwareness(make);
                }};
    }
    template <class P> P* open(const char* route) {
        navigator->pushNamed(QString::fromLatin1(route));
        P* found = nullptr;
        waitUntil([&] {
            QWidget* top = navigator->currentPage();
            found = top ? (qobject_cast<P*>(top) ? qobject_cast<P*>(top) : top->findChild<P*>()) : nullptr;
            return found && found->isVisible();
        });
        return found;
    }
    QString errorRecord() const {
        QFile file(dir.filePath(QStringLiteral("error.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QString emptyText(QWidget* page) {
        auto* label = page->findChild<QLabel*>(QStringLiteral("log_empty"));
        return label && label->isVisible() ? label->text() : QString();
    }

    QTemporaryDir dir;
    QString appDir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> store;
    FlagsProxy proxy;
    std::shared_ptr<test::StubWallet> litecoin;
    std::shared_ptr<test::StubWallet> bitcoinWallet;
    std::shared_ptr<MwebSettingsViewModel> mweb;
    std::shared_ptr<SilentPaymentsSettingsViewModel> silent;
    std::shared_ptr<kit::ScriptedFileDialogs> dialogs;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    QStringList opened;
};

TEST_F(FeatureSettingsPagesTest, SettingsRowsSwitchTheFeatureAndOpenTheirPages) {
    auto* mwebPage = open<MwebSettingsPage>("/mweb_settings");
    ASSERT_TRUE(mwebPage);
    ASSERT_TRUE(mwebPage->enableCell());
    EXPECT_TRUE(mwebPage->enableCell()->value()) << "the switch starts from the wallet's own flag";
    EXPECT_TRUE(store->mwebAlwaysScan.get());
    QTest::mouseClick(mwebPage->enableCell(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !proxy.mweb; }));
    EXPECT_FALSE(mwebPage->enableCell()->value());
    EXPECT_FALSE(store->mwebAlwaysScan.get()) << "turning MWEB off stops always scanning too";

    const struct {
        const char* page;
        const char* row;
        const char* route;
    } rows[] = {
        {"/mweb_settings", "mweb_scanning", "/rescan"},
        {"/mweb_settings", "mweb_logs", "/mweb_logs"},
        {"/mweb_settings", "mweb_node", "/mweb_node"},
        {"/silent_payments_settings", "silent_payments_scanning", "/rescan"},
        {"/silent_payments_settings", "silent_payments_logs", "/silent_payments_logs"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        navigator->pushNamed(QString::fromLatin1(r.page));
        QWidget* row = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            QWidget* top = navigator->currentPage();
            row = top ? top->findChild<QWidget*>(QString::fromLatin1(r.row)) : nullptr;
            return row && row->isVisible();
        }));
        opened.clear();
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return opened == QStringList{QString::fromLatin1(r.route)}; })) << opened.join(',').toStdString();
    }

    auto* silentPage = open<SilentPaymentsSettingsPage>("/silent_payments_settings");
    ASSERT_TRUE(silentPage);
    EXPECT_FALSE(silentPage->alwaysScanCell()->value());
    QTest::mouseClick(silentPage->alwaysScanCell(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return proxy.alwaysScan.get(); }));
    EXPECT_EQ(proxy.scanning, QList<bool>{true});
    EXPECT_TRUE(silentPage->alwaysScanCell()->value());
    reactive::runInAction([&] { proxy.alwaysScan.set(false); });
    EXPECT_FALSE(silentPage->alwaysScanCell()->value()) << "the switch follows the wallet's flag";
}

TEST_F(FeatureSettingsPagesTest, LogPagesShowTheEndOfTheLogOrSayThereIsNone) {
    const QString head = QString(15000, QLatin1Char('a'));
    const QString tail = QString(9999, QLatin1Char('b')) + QLatin1Char('Z');
    const struct {
        const char* name;
        std::optional<QString> log; // none: no file
        QString shown;
    } cases[] = {
        {"missing", std::nullopt, QString()},
        {"empty", QString(), QString()},
        {"exactly 10,000", tail, tail},
        {"25,000", head + tail, tail},
    };
    for (const char* route : {"/mweb_log_page", "/silent_log_page"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(route) + " " + c.name);
            QFile::remove(logFile());
            if (c.log)
                qvfile::writeFileAtomically(logFile(), c.log->toUtf8());
            auto* page = open<FeatureLogPage>(route);
            ASSERT_TRUE(page);
            ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
            EXPECT_EQ(page->shownText(), c.shown);
            EXPECT_EQ(emptyText(page), c.shown.isEmpty() ? QStringLiteral("No logs found") : QString());
            navigator->pop();
        }
    }
}

TEST_F(FeatureSettingsPagesTest, ExportCopiesTheWholeLogOrReportsWhyNot) {
    const QByteArray whole = QByteArray(25000, 'x') + "end\n";
    const QString target = dir.filePath(QStringLiteral("saved.log"));
    for (const char* route : {"/mweb_log_page", "/silent_log_page"}) {
        SCOPED_TRACE(route);
        QFile::remove(target);
        qvfile::writeFileAtomically(logFile(), whole);
        auto* page = open<FeatureLogPage>(route);
        ASSERT_TRUE(page);
        dialogs->requests.clear();

        dialogs->answers = {std::nullopt};
        auto* button = page->findChild<kit::PrimaryButton*>(QStringLiteral("export_logs_button"));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(dialogs->requests.size(), 1u);
        EXPECT_TRUE(dialogs->requests[0].save);
        EXPECT_EQ(dialogs->requests[0].title, "Save Your File to desired location");
        EXPECT_EQ(dialogs->requests[0].suggestedName, "debug.log");
        EXPECT_FALSE(QFile::exists(target)) << "a cancelled dialog copies nothing";
        EXPECT_TRUE(errorRecord().isEmpty()) << "and reports nothing";

        dialogs->answers = {target};
        page->exportLogs();
        EXPECT_EQ(qvfile::readWholeFile(target), whole) << "the copy is the whole file, not what is shown";
        navigator->pop();
    }

    // No log to copy: the failure goes to the exception handler under the export's name.
    QFile::remove(logFile());
    auto* page = open<FeatureLogPage>("/silent_log_page");
    ASSERT_TRUE(page);
    dialogs->answers = {dir.filePath(QStringLiteral("none.log"))};
    page->exportLogs();
    EXPECT_TRUE(waitUntil([&] { return errorRecord().contains(QStringLiteral("Export Logs")); })) << errorRecord().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.log"))));
}

} // namespace
} // namespace qv
