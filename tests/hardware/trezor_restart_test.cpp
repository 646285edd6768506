// A Trezor paired by the code it shows, in one run of the application, is reconnected in the next run
// (a new process over the same folder) by autoconnect: no code, no new credential. Each run is a child
// process of this test over the scripted Bluetooth central with the fake Safe 7 behind it; the device is
// made again in each run with the secrets a device keeps across restarts, and the key store is kept in
// a file of the test's folder as the platform's keychain keeps it.
#include "hardware/view_models/trezor_connect_view_model.h"

#include "hardware/trezor_host/tests/ble_test_support.h"

#include "child_process.h"
#include "child_test.h"

#include "fake_ble_trezor.h"
#include "fake_trezor_device.h"

#include <securestore/secure_store.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using bletest::Started;
using Kind = TrezorParingState::Kind;

constexpr const char* kFolderVariable = "QV_TREZOR_RESTART_DIR";

const qvtrezor::TrezorDevice kSafe7{"C0:FF:EE", "Trezor Safe 7", qvtrezor::ConnectionType::ble,
                                    qvtrezor::TrezorDeviceType::safe7};

// Stand-in for the platform keychain: the entries in a JSON file, read and written at each call.
class FileSecureStore final : public qvsecure::SecureStore {
public:
    explicit FileSecureStore(QString path) : m_path(std::move(path)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override {
        const QJsonObject entries = load();
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key).toString();
    }
    QCoro::Task<> write(QString key, QString value) override {
        QJsonObject entries = load();
        entries.insert(key, value);
        save(entries);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        QJsonObject entries = load();
        entries.remove(key);
        save(entries);
        co_return;
    }
    QCoro::Task<QMap<QString, QString>> readAll() override {
        QMap<QString, QString> all;
        const QJsonObject entries = load();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            all.insert(it.key(), it.value().toString());
        co_return all;
    }
    QCoro::Task<> removeAll() override {
        save(QJsonObject());
        co_return;
    }

private:
    QJsonObject load() const {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void save(const QJsonObject& entries) const {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw qvsecure::SecureStoreError(qvsecure::SecureStoreError::Kind::failed, QStringLiteral("not writable"));
        file.write(QJsonDocument(entries).toJson());
    }
    QString m_path;
};

// The same device in every run: its static key and credential key, as it keeps them.
qvfaketrezor::ThpDeviceOptions sameDevice() {
    const QByteArray secrets = QCryptographicHash::hash("the test's Trezor", QCryptographicHash::Sha512);
    qvfaketrezor::ThpDeviceOptions options;
    options.identity = qvfaketrezor::Bytes(secrets.begin(), secrets.end());
    return options;
}

struct ClockInstalled {
    explicit ClockInstalled(reactive::Scheduler* clock) : previous(reactive::setDefaultScheduler(clock)) {}
    ~ClockInstalled() { reactive::setDefaultScheduler(previous); }
    reactive::Scheduler* previous;
};

// One run of the application over the folder the parent names.
struct AppRun {
    AppRun() {
        const QString folder = qEnvironmentVariable(kFolderVariable);
        central->add(qvfakeble::safe7Peripheral(kSafe7.deviceId, &trezor));
        TrezorConnectViewModel::Options options;
        options.secureStorage = std::make_shared<FileSecureStore>(folder + QStringLiteral("/keychain.json"));
        options.central = central;
        options.scheduler = &clock;
        options.appDir = [folder] { return QDir(folder); };
        vm = std::make_unique<TrezorConnectViewModel>(std::move(options));
        Started<void> ble(vm->updateBleState());
        waitUntil([&] { return ble.done(); });
        watching = reactive::autorun([this] { seen.push_back(vm->paringState.get()->kind()); });
    }

    bool waitUntil(const std::function<bool()>& condition) {
        for (int step = 0; step < 20'000 && !condition(); ++step) {
            bletest::settle();
            if (!condition())
                clock.advance(std::chrono::milliseconds(1));
        }
        return condition();
    }
    // Connects, entering the code the device shows when asked and answering the settings screen.
    bool connect(const TrezorDeviceSettings& settings) {
        Started<bool> attempt(
            vm->connectDevice(std::make_shared<TrezorHardwareWalletDevice>(kSafe7), WalletType::bitcoin));
        const auto at = [&](Kind kind) { return vm->paringState.get()->kind() == kind; };
        waitUntil([&] { return attempt.done() || at(Kind::enterPin) || at(Kind::awaitingSettings); });
        if (at(Kind::enterPin)) {
            vm->setParingPin(QString::fromStdString(trezor.shownCode().value_or("")));
            waitUntil([&] { return attempt.done() || at(Kind::awaitingSettings); });
        }
        if (at(Kind::awaitingSettings)) {
            offeredAutoconnect = vm->paringState.get()->canAutoconnect();
            vm->setDeviceSettings(settings);
        }
        EXPECT_TRUE(waitUntil([&] { return attempt.done(); }));
        EXPECT_EQ(attempt.error(), nullptr) << bletest::errorText(attempt.error());
        return attempt.done() && !attempt.error() && attempt.value();
    }
    bool saw(Kind kind) const { return std::find(seen.begin(), seen.end(), kind) != seen.end(); }

    reactive::ManualScheduler clock;
    ClockInstalled installed{&clock};
    qvfaketrezor::FakeTrezorThpDevice trezor{sameDevice()};
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    std::unique_ptr<TrezorConnectViewModel> vm;
    std::vector<Kind> seen;
    std::optional<bool> offeredAutoconnect;
    reactive::Disposer watching;
};

TEST(TrezorRestartTest, APairedTrezorReconnectsByAutoconnectWhenTheAppIsStartedAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const test::ScopedHome home(dir.path());
    const test::ChildEnvironment folder{{kFolderVariable, dir.path()}};
    ASSERT_TRUE(test::runChildTest(QStringLiteral("TrezorRestartTest.DISABLED_FirstRunPairsByTheShownCode"), folder));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("thp_state.json.enc"))));
    ASSERT_TRUE(test::runChildTest(QStringLiteral("TrezorRestartTest.DISABLED_NextRunReconnectsWithoutACode"), folder));
}

TEST(TrezorRestartTest, DISABLED_FirstRunPairsByTheShownCode) {
    ASSERT_TRUE(test::hasChildFolder(kFolderVariable));
    AppRun run;
    ASSERT_TRUE(run.connect(TrezorDeviceSettings{std::nullopt, false, true}));
    EXPECT_TRUE(run.saw(Kind::enterPin));
    EXPECT_EQ(run.offeredAutoconnect, std::optional<bool>(true));
    ASSERT_FALSE(run.trezor.credentialRequests().empty());
    EXPECT_EQ(run.trezor.credentialRequests().back().autoconnect, std::optional<bool>(true));
    EXPECT_TRUE(run.trezor.credentialRequests().back().issued);
}

TEST(TrezorRestartTest, DISABLED_NextRunReconnectsWithoutACode) {
    ASSERT_TRUE(test::hasChildFolder(kFolderVariable));
    AppRun run;
    ASSERT_TRUE(run.connect(TrezorDeviceSettings{}));
    EXPECT_FALSE(run.saw(Kind::enterPin));
    EXPECT_EQ(run.trezor.lastPairingState(), std::optional<std::uint8_t>(2)) << "the host is known for autoconnect";
    // The saved credential already autoconnects: the settings screen offers nothing new and the device
    // is asked for no new credential.
    EXPECT_EQ(run.offeredAutoconnect, std::optional<bool>(false));
    EXPECT_TRUE(run.trezor.credentialRequests().empty());
    EXPECT_EQ(run.vm->paringState.get(), TrezorParingState::success());
    EXPECT_TRUE(run.vm->isConnected(WalletType::bitcoin));
}

} // namespace
} // namespace qv
