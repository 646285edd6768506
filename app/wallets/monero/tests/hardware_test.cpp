// The Trezor side of the engine without a chain: the key-image request as the device gets it, the device
// lock, the refusals without a device; and background sync, which this library refuses.

#include "monero_engine_fixture.h"

#include "core/sync_status.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_trezor.h"
#include "wallets/monero/monero_wallet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv;
using namespace qv::monero;

namespace {

const QString kKeyA = QString(64, QLatin1Char('a'));
const QString kKeyB = QString(64, QLatin1Char('b'));
const QString kKeyC = QString(64, QLatin1Char('c'));

TEST(MoneroTrezorRequest, EachTransferBecomesAnEntryAndAMissingOrNullAdditionalKeyListAnEmptyOne) {
    const QString request =
        QStringLiteral(R"({"tdis":[{"out_key":"%1","tx_pub_key":"%2","internal_output_index":0,)"
                       R"("sub_addr_major":0,"sub_addr_minor":0},)"
                       R"({"out_key":"%2","tx_pub_key":"%1","additional_tx_pub_keys":["%3"],)"
                       R"("internal_output_index":3,"sub_addr_major":2,"sub_addr_minor":7},)"
                       R"({"out_key":"%3","tx_pub_key":"%1","additional_tx_pub_keys":null,)"
                       R"("internal_output_index":1,"sub_addr_major":4294967295,"sub_addr_minor":1}]})")
            .arg(kKeyA, kKeyB, kKeyC);
    const std::vector<MoneroKeyImageTxData> entries = Trezor::keyImageRequest(request);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].outKey, kKeyA);
    EXPECT_EQ(entries[0].txPubKey, kKeyB);
    EXPECT_TRUE(entries[0].additionalTxPubKeys.empty());
    EXPECT_EQ(entries[1].additionalTxPubKeys, std::vector<QString>{kKeyC});
    EXPECT_EQ(entries[1].internalOutputIndex, 3u);
    EXPECT_EQ(entries[1].subAddrMajor, 2u);
    EXPECT_EQ(entries[1].subAddrMinor, 7u);
    EXPECT_TRUE(entries[2].additionalTxPubKeys.empty());
    EXPECT_EQ(entries[2].subAddrMajor, 4294967295u);
    EXPECT_TRUE(Trezor::keyImageRequest(QStringLiteral(R"({"tdis":[]})")).empty());
}

TEST(MoneroTrezorRequest, AMemberOfAnotherTypeFailsTheSync) {
    const QString entry =
        QStringLiteral(R"({"tdis":[{"out_key":"%1","tx_pub_key":"%1","internal_output_index":0,)"
                       R"("sub_addr_major":0,"sub_addr_minor":0%2}]})");
    const std::vector<std::pair<QString, const char*>> cases = {
        {QStringLiteral("not json"), "not a JSON object"},
        {QStringLiteral("[]"), "not a JSON object"},
        {QStringLiteral(R"({"tdis":{}})"), "\"tdis\" is not a list"},
        {QStringLiteral(R"({"tdis":[7]})"), "an entry is not an object"},
        {QString(entry)
             .replace(QStringLiteral("\"out_key\":\"%1\""), QStringLiteral("\"out_key\":5"))
             .arg(kKeyA, QString()),
         "\"out_key\" is not a text"},
        {entry.arg(kKeyA, QStringLiteral(R"(,"additional_tx_pub_keys":"%1")").arg(kKeyB)),
         "\"additional_tx_pub_keys\" is not a list"},
        {entry.arg(kKeyA, QStringLiteral(R"(,"additional_tx_pub_keys":[1])")),
         "\"additional_tx_pub_keys\" holds something other than text"},
        {QString(entry)
             .replace(QStringLiteral("\"sub_addr_major\":0"), QStringLiteral("\"sub_addr_major\":-1"))
             .arg(kKeyA, QString()),
         "\"sub_addr_major\" is not an index"},
        {QString(entry)
             .replace(QStringLiteral("\"sub_addr_minor\":0"), QStringLiteral("\"sub_addr_minor\":1.5"))
             .arg(kKeyA, QString()),
         "\"sub_addr_minor\" is not an index"},
        {QString(entry)
             .replace(QStringLiteral("\"sub_addr_major\":0"), QStringLiteral("\"sub_addr_major\":4294967296"))
             .arg(kKeyA, QString()),
         "\"sub_addr_major\" is not an index"},
        {QString(entry)
             .replace(QStringLiteral(",\"internal_output_index\":0"), QString())
             .arg(kKeyA, QString()),
         "\"internal_output_index\" is not an index"},
    };
    for (const auto& [request, reason] : cases) {
        try {
            Trezor::keyImageRequest(request);
            ADD_FAILURE() << "accepted " << request.toStdString();
        } catch (const MoneroWalletException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Trezor key-image request: ") + QString::fromUtf8(reason))
                << request.toStdString();
        }
    }
}

// A device that answers once released, so that overlapping operations would show.
class HeldTrezor : public TrezorMonero {
public:
    QCoro::Task<MoneroWatchCredentials> getWatchCredentials() override {
        co_await started("watch");
        if (failWatch)
            throw std::runtime_error("the device refused");
        co_return MoneroWatchCredentials{kKeyA, QStringLiteral("4address")};
    }
    QCoro::Task<MoneroKeyImageResponse> syncKeyImages(std::vector<MoneroKeyImageTxData> entries) override {
        synced = entries.size();
        co_await started("sync");
        co_return MoneroKeyImageResponse{{{QStringLiteral("00ff"), QStringLiteral("abcd")}}, kKeyC};
    }
    QCoro::Task<QString> signTransaction(QJsonObject commit) override {
        signedCommit = commit;
        co_await started("sign");
        co_return QStringLiteral("0200");
    }

    // Each operation waits here until the test lets it go.
    struct Gate {
        HeldTrezor* device;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> handle) { device->waiting.push_back(handle); }
        void await_resume() const {}
    };
    Gate started(const char* what) {
        order.push_back(what);
        ++running;
        maxRunning = std::max(maxRunning, running);
        return Gate{this};
    }
    void releaseOne() {
        auto handle = waiting.front();
        waiting.erase(waiting.begin());
        --running;
        handle.resume();
    }

    std::vector<std::coroutine_handle<>> waiting;
    std::vector<std::string> order;
    int running = 0;
    int maxRunning = 0;
    bool failWatch = false;
    std::size_t synced = 0;
    QJsonObject signedCommit;
};

TEST(MoneroTrezorLock, DeviceOperationsNeverOverlapAndAFailureReleasesTheLock) {
    auto device = std::make_shared<HeldTrezor>();
    device->failWatch = true;
    auto service = std::make_shared<MoneroTrezorService>(device);
    // A second service of another device still waits: the lock belongs to the class.
    auto other = std::make_shared<MoneroTrezorService>(device);
    Trezor trezor(service);

    auto watch = trezor.getWatchCredentials();
    auto sync = Trezor(other).keyImageSync(
        QStringLiteral(R"({"tdis":[{"out_key":"%1","tx_pub_key":"%1","internal_output_index":0,)"
                       R"("sub_addr_major":0,"sub_addr_minor":0}]})")
            .arg(kKeyA));
    auto sign = trezor.signTransaction(QStringLiteral(R"({"tsx_data":{"fee":1},"inputs":[]})"));
    EXPECT_EQ(device->order, std::vector<std::string>{"watch"});
    device->releaseOne();
    EXPECT_THROW(qv::test::runTask(std::move(watch)), std::runtime_error);
    EXPECT_EQ(device->order, (std::vector<std::string>{"watch", "sync"}));
    device->releaseOne();
    const QJsonObject answer = QJsonDocument::fromJson(qv::test::runTask(std::move(sync)).toUtf8()).object();
    EXPECT_EQ(device->synced, 1u);
    EXPECT_EQ(answer.value(QStringLiteral("signature")).toString(), kKeyC);
    EXPECT_EQ(
        QJsonDocument(answer.value(QStringLiteral("key_images")).toArray()).toJson(QJsonDocument::Compact),
        QByteArray(R"([{"iv":"00ff","key_image":"abcd"}])"));
    device->releaseOne();
    EXPECT_EQ(qv::test::runTask(std::move(sign)), QStringLiteral("0200"));
    EXPECT_EQ(device->signedCommit.value(QStringLiteral("tsx_data"))
                  .toObject()
                  .value(QStringLiteral("fee"))
                  .toInt(),
              1);
    EXPECT_EQ(device->maxRunning, 1);
}

class MoneroHardwareEngine : public monero_engine_test::MoneroEngineTest {
protected:
    std::unique_ptr<MoneroWallet> engine(const QString& name) {
        createWallet(name);
        // A wallet being restored: sync starts at its height instead of asking a daemon for an estimate.
        return std::make_unique<MoneroWallet>(info(name, true), nullptr, QStringLiteral("pw"),
                                              std::make_shared<DerivationInfo>());
    }
};

TEST_F(MoneroHardwareEngine, TrezorOperationsWithoutADeviceFailAsNotConnected) {
    auto wallet = engine(QStringLiteral("plain"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                qv::test::runTask(wallet->syncTrezor());
            else
                qv::test::runTask(wallet->signTrezorTransaction(QStringLiteral("{}")));
            ADD_FAILURE() << "attempt " << attempt << " went through";
        } catch (const HardwareWalletNotConnectedException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Trezor not connected"));
        }
    }
}

TEST_F(MoneroHardwareEngine, AFullWalletNeverNeedsAnOutputExportWhateverTheAmount) {
    auto wallet = engine(QStringLiteral("full"));
    const auto xmr = walletTypeToCryptoCurrency(WalletType::monero);
    for (const char* amount : {"0", "1", "18446744073709551615", "99999999999999999999999"})
        EXPECT_FALSE(wallet->needExportOutputs(Money::fromInt(BigInt(amount), xmr))) << amount;
}

TEST_F(MoneroHardwareEngine, BackgroundSyncRefusedByTheLibraryIsLoggedAndNormalSyncGoesOn) {
    auto wallet = engine(QStringLiteral("background"));
    qv::test::runTask(wallet->init());
    testing::internal::CaptureStdout();
    // A second start while the first is still saving only says so.
    auto first = wallet->startBackgroundSync();
    EXPECT_TRUE(wallet->isBackgroundSyncRunning());
    qv::test::runTask(wallet->startBackgroundSync());
    qv::test::runTask(std::move(first));
    qv::test::runTask(wallet->stopBackgroundSync(QStringLiteral("pw")));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Background sync already running"), std::string::npos) << log;
    const std::size_t refusal = log.find("startBackgroundSync: ");
    ASSERT_NE(refusal, std::string::npos) << log;
    EXPECT_NE(log.substr(refusal, log.find('\n', refusal) - refusal), "startBackgroundSync: ") << log;
    EXPECT_FALSE(wallet->isBackgroundSyncRunning());
    // Stopping what never ran does nothing.
    EXPECT_EQ(log.find("Stopping background sync"), std::string::npos) << log;
    // Normal sync was started again.
    EXPECT_TRUE(isSyncStatus<AttemptingSyncStatus>(wallet->syncStatus.get()))
        << wallet->syncStatus.get()->toString().toStdString();
}

} // namespace
