// The USB connection manager over a scripted "trezor_usb_transport" handler with a version-1 Trezor and
// a THP-only one: listings probe and classify, each close done before the next device is opened, answers
// read in 64-byte packets and merged, one acknowledgement skipped, and handler errors turned into
// Trezor errors while a missing handler's error passes unchanged.

#include "usb_scripted_handler.h"

#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/operations/trezor_v1_operation.h"
#include "hardware/trezor_host/usb/trezor_usb_manager.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace qvtrezor {
namespace {

using qv::test::runTask;
using qv::trezor_usb::MethodChannelTrezorUsb;
using qv::trezor_usb::TrezorUsbPlatform;
using qvcommon::Bytes;
using usbtest::ScriptedUsbTrezors;

// The frame it is given, and what the manager hands it after the transformer.
class RecordingOperation final : public TrezorRawOperation {
public:
    RecordingOperation(Bytes frame, bool answers = true) : m_frame(std::move(frame)), m_answers(answers) {}
    Bytes write() override { return m_frame; }
    bool awaitsAnswer() const override { return m_answers; }
    void read(qvcommon::ByteView checked) override { this->checked = Bytes(checked.begin(), checked.end()); }
    std::optional<Bytes> checked;

private:
    Bytes m_frame;
    bool m_answers;
};

// Writes down the chunks it is given, then checks them as `inner` does.
class RecordingTransformer final : public TrezorTransformer {
public:
    explicit RecordingTransformer(const TrezorTransformer& inner) : m_inner(inner) {}
    Bytes onTransform(const std::vector<Bytes>& chunks) const override {
        seen.push_back(chunks);
        return m_inner.onTransform(chunks);
    }
    mutable std::vector<std::vector<Bytes>> seen;

private:
    const TrezorTransformer& m_inner;
};

Bytes v1Frame(std::uint16_t type, const Bytes& payload) {
    ByteWriter writer;
    return TrezorV1Operation(type, payload).write(writer);
}

std::vector<Bytes> concat(std::vector<Bytes> a, const std::vector<Bytes>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class UsbManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TrezorUsbPlatform::setInstance(std::make_shared<MethodChannelTrezorUsb>(&messenger));
    }
    void TearDown() override { TrezorUsbPlatform::setInstance(nullptr); }

    void attach(const QString& id, ScriptedUsbTrezors::Kind kind, std::string model = "T2T1") {
        handler.attached.push_back(
            {usbtest::usbDeviceMap(id, QStringLiteral("Device ") + id), kind, std::move(model)});
    }
    std::size_t callsOf(const char* method) const {
        return std::size_t(std::count_if(handler.calls.begin(), handler.calls.end(), [&](const auto& call) {
            return call.method == QLatin1String(method);
        }));
    }
    void openFirstDevice() {
        attach(QStringLiteral("usb-1"), ScriptedUsbTrezors::Kind::versionOne);
        runTask(manager.connect(TrezorDevice{"usb-1", "", ConnectionType::usb, TrezorDeviceType::modelT}));
    }

    qv::channels::LocalMessenger messenger;
    ScriptedUsbTrezors handler{messenger};
    TrezorUsbManager manager;
};

std::vector<std::string> probeOf(const std::string& id) {
    return {"requestPermission " + id, "open " + id, "request " + id + " 0", "closed " + id};
}

TEST_F(UsbManagerTest, AListingProbesEachDeviceAndClassifiesItByItsAnswer) {
    attach(QStringLiteral("usb-1"), ScriptedUsbTrezors::Kind::versionOne, "T2T1");
    attach(QStringLiteral("usb-2"), ScriptedUsbTrezors::Kind::thpOnly);
    attach(QStringLiteral("usb-3"), ScriptedUsbTrezors::Kind::versionOne, "T2B1");

    const std::vector<TrezorDevice> devices = runTask(manager.listDevices());

    ASSERT_EQ(devices.size(), 3u);
    const struct {
        const char* id;
        const char* name;
        TrezorDeviceType type;
    } expected[] = {{"usb-1", "Device usb-1", TrezorDeviceType::modelT},
                    {"usb-2", "Device usb-2", TrezorDeviceType::safe7},
                    {"usb-3", "Device usb-3", TrezorDeviceType::safe3}};
    for (std::size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(devices[i].deviceId, expected[i].id);
        EXPECT_EQ(devices[i].name, expected[i].name);
        EXPECT_EQ(devices[i].connectionType, ConnectionType::usb);
        EXPECT_EQ(devices[i].deviceType, expected[i].type) << expected[i].id;
    }
    EXPECT_EQ(manager.devices().size(), 3u);
    // Each device is closed, naming it, before the next one is asked for: a close left running would
    // still be under way when the next device opens, and would close that one.
    std::vector<std::string> order = probeOf("usb-1");
    for (const char* id : {"usb-2", "usb-3"})
        for (const std::string& step : probeOf(id))
            order.push_back(step);
    EXPECT_EQ(handler.record, order);
    // The probe is `Initialize` as a version-1 message with an empty body.
    ASSERT_FALSE(handler.written.empty());
    EXPECT_EQ(handler.written[0], v1Frame(0, Initialize{}.toBuffer()));
    // Permission and opening name the device by its identifier alone.
    EXPECT_EQ(handler.calls[1].arguments,
              qv::trezor_usb::UsbDevice::fromIdentifier(QStringLiteral("usb-1")).toMap());
}

TEST_F(UsbManagerTest, ASecondListingProbesOnlyNewDevicesAndKeepsUnpluggedOnes) {
    attach(QStringLiteral("usb-1"), ScriptedUsbTrezors::Kind::versionOne);
    attach(QStringLiteral("usb-2"), ScriptedUsbTrezors::Kind::thpOnly);
    runTask(manager.listDevices());

    handler.record.clear();
    handler.attached.erase(handler.attached.begin()); // usb-1 unplugged
    attach(QStringLiteral("usb-3"), ScriptedUsbTrezors::Kind::versionOne, "T1B1");
    const std::vector<TrezorDevice> devices = runTask(manager.listDevices());

    EXPECT_EQ(handler.record, probeOf("usb-3"));
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].deviceId, "usb-1");
    EXPECT_EQ(devices[1].deviceId, "usb-2");
    EXPECT_EQ(devices[2].deviceId, "usb-3");
    EXPECT_EQ(devices[2].deviceType, TrezorDeviceType::modelOne);
}

TEST_F(UsbManagerTest, ANullDeviceListGivesNoDevices) {
    handler.replies[QStringLiteral("getDevices")] = QVariant();
    EXPECT_TRUE(runTask(manager.listDevices()).empty());
    EXPECT_TRUE(handler.record.empty());
}

TEST_F(UsbManagerTest, AnotherFailureAnswerLeavesTheDeviceToTheNextListing) {
    attach(QStringLiteral("usb-1"), ScriptedUsbTrezors::Kind::versionOne);
    attach(QStringLiteral("usb-2"), ScriptedUsbTrezors::Kind::versionOne, "T3T1");
    handler.scriptedAnswers.push_back(usbtest::v1Reports(3, usbtest::failureBody(4, "Action cancelled")));

    std::vector<TrezorDevice> devices = runTask(manager.listDevices());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].deviceId, "usb-2");
    EXPECT_EQ(devices[0].deviceType, TrezorDeviceType::safe5);
    EXPECT_EQ(handler.record[3], "closed usb-1");

    handler.record.clear();
    devices = runTask(manager.listDevices());
    EXPECT_EQ(handler.record, probeOf("usb-1"));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].deviceId, "usb-1");
    EXPECT_EQ(devices[1].deviceType, TrezorDeviceType::modelT);
}

TEST_F(UsbManagerTest, AnyOtherProbeErrorClosesTheDeviceAndEndsTheListing) {
    attach(QStringLiteral("usb-1"), ScriptedUsbTrezors::Kind::versionOne);
    attach(QStringLiteral("usb-2"), ScriptedUsbTrezors::Kind::versionOne);
    attach(QStringLiteral("usb-3"), ScriptedUsbTrezors::Kind::versionOne);
    handler.scriptedAnswers.push_back(usbtest::v1Reports(17, usbtest::featuresBody("T2T1")));
    // The second device's answer stops after its first packet.
    std::vector<Bytes> cut = usbtest::v1Reports(17, Bytes(100, 0x55));
    cut.pop_back();
    handler.scriptedAnswers.push_back(cut);

    EXPECT_THROW(runTask(manager.listDevices()), UsbNoAnswerError);
    EXPECT_EQ(handler.record.back(), "closed usb-2");
    EXPECT_EQ(std::count(handler.record.begin(), handler.record.end(), "open usb-3"), 0);
    ASSERT_EQ(manager.devices().size(), 1u);
    EXPECT_EQ(manager.devices()[0].deviceId, "usb-1");
}

TEST_F(UsbManagerTest, AVersionOneAnswerOfMorePacketsIsMergedBeforeTheTransformerSeesIt) {
    openFirstDevice();
    Bytes payload(100);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = std::uint8_t(i + 1);
    handler.scriptedAnswers.push_back(usbtest::v1Reports(17, payload));
    const V1Transformer v1;
    const RecordingTransformer transformer(v1);
    RecordingOperation operation(v1Frame(55, GetFeatures{}.toBuffer()));

    runTask(manager.sendRawOperation(TrezorDevice{}, operation, transformer));

    EXPECT_EQ(callsOf("transferIn"), 2u);
    ASSERT_EQ(transformer.seen.size(), 1u);
    ASSERT_EQ(transformer.seen[0].size(), 1u);
    ASSERT_TRUE(operation.checked);
    ByteReader reader(*operation.checked);
    const TrezorResponse response = TrezorV1Operation(55, {}).read(reader);
    EXPECT_EQ(response.messageType, 17);
    EXPECT_EQ(response.payload, payload);
    // The whole request went out in one write.
    EXPECT_EQ(handler.written.back(), v1Frame(55, GetFeatures{}.toBuffer()));
}

TEST_F(UsbManagerTest, AFailureAnswerReachesTheCallerThroughTheTransformer) {
    openFirstDevice();
    handler.scriptedAnswers.push_back(usbtest::v1Reports(3, usbtest::failureBody(99, std::string(80, 'x'))));
    const V1Transformer v1;
    RecordingOperation operation(v1Frame(55, {}));
    try {
        runTask(manager.sendRawOperation(TrezorDevice{}, operation, v1));
        FAIL() << "no failure";
    } catch (const TrezorFailureException& failure) {
        EXPECT_EQ(failure.code(), 99);
        EXPECT_EQ(failure.message(), std::string(80, 'x'));
    }
    EXPECT_FALSE(operation.checked);
}

TEST_F(UsbManagerTest, OneAcknowledgementBeforeATHPAnswerIsSkipped) {
    const Bytes ack = usbtest::thpFrame(0x28, 0x1234, {});
    Bytes body(80);
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = std::uint8_t(0xA0 + i);
    const Bytes answer = usbtest::thpFrame(0x04, 0x1234, body);
    const struct {
        const char* name;
        std::vector<Bytes> reports;
        Bytes expected;
        int ignored;
    } rows[] = {
        {"answer alone", usbtest::thpReports(answer), answer, 0},
        {"ack, then answer", concat(usbtest::thpReports(ack), usbtest::thpReports(answer)), answer, 1},
        {"two acks",
         concat(concat(usbtest::thpReports(ack), usbtest::thpReports(ack)), usbtest::thpReports(answer)), ack,
         1},
    };
    openFirstDevice();
    const CrcValidator crc;
    for (const auto& row : rows) {
        handler.scriptedAnswers.clear();
        handler.scriptedAnswers.push_back(row.reports);
        RecordingOperation operation(usbtest::thpFrame(0x04, 0x1234, {1, 2, 3}));
        testing::internal::CaptureStdout();
        runTask(manager.sendRawOperation(TrezorDevice{}, operation, crc));
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(operation.checked) << row.name;
        EXPECT_EQ(*operation.checked, row.expected) << row.name;
        int ignored = 0;
        for (std::size_t at = out.find("AckMessage ignored"); at != std::string::npos;
             at = out.find("AckMessage ignored", at + 1))
            ++ignored;
        EXPECT_EQ(ignored, row.ignored) << row.name;
        // Drop what a row left unread, so that the next row starts clean.
        while (handler.pendingReports() > 0)
            runTask(qv::trezor_usb::TrezorUsbTransport().transferIn());
    }
}

TEST_F(UsbManagerTest, AnAcknowledgementIsCompleteOnceWritten) {
    openFirstDevice();
    RecordingOperation ack(usbtest::thpFrame(0x28, 0x1234, {}), false);
    const CrcValidator crc;
    runTask(manager.sendRawOperation(TrezorDevice{}, ack, crc));
    EXPECT_EQ(callsOf("transferOut"), 1u);
    EXPECT_EQ(callsOf("transferIn"), 0u);
    EXPECT_EQ(ack.checked, Bytes{});
}

TEST_F(UsbManagerTest, AWriteWithoutCountStillReadsAndAReadOfNothingFails) {
    openFirstDevice();
    handler.replies[QStringLiteral("transferOut")] = QVariant();
    const V1Transformer v1;
    RecordingOperation operation(v1Frame(55, {}));
    runTask(manager.sendRawOperation(TrezorDevice{}, operation, v1));
    EXPECT_TRUE(operation.checked);

    std::vector<Bytes> cut = usbtest::v1Reports(17, Bytes(100, 1));
    cut.pop_back();
    handler.scriptedAnswers.push_back(cut);
    RecordingOperation dropped(v1Frame(55, {}));
    EXPECT_THROW(runTask(manager.sendRawOperation(TrezorDevice{}, dropped, v1)), UsbNoAnswerError);
    EXPECT_FALSE(dropped.checked);
}

// Each manager entry, so that every row of the error table runs through the same calls.
struct EntryRow {
    const char* name;
    const char* method; // the handler call that fails
    std::function<QCoro::Task<void>(TrezorUsbManager&)> run;
};

QCoro::Task<void> listed(TrezorUsbManager& manager) {
    co_await manager.listDevices();
}

std::vector<EntryRow> entryRows() {
    static const V1Transformer v1;
    static RecordingOperation operation(v1Frame(55, {}));
    return {
        {"listing", "getDevices", [](TrezorUsbManager& m) { return listed(m); }},
        {"connect permission", "requestPermission",
         [](TrezorUsbManager& m) {
             return m.connect(TrezorDevice{"usb-1", "", ConnectionType::usb, {}});
         }},
        {"connect open", "open",
         [](TrezorUsbManager& m) {
             return m.connect(TrezorDevice{"usb-1", "", ConnectionType::usb, {}});
         }},
        {"send write", "transferOut",
         [](TrezorUsbManager& m) { return m.sendRawOperation(TrezorDevice{}, operation, v1); }},
        {"send read", "transferIn",
         [](TrezorUsbManager& m) { return m.sendRawOperation(TrezorDevice{}, operation, v1); }},
        {"disconnect", "close", [](TrezorUsbManager& m) { return m.disconnect("usb-1"); }},
    };
}

TEST_F(UsbManagerTest, HandlerErrorsBecomeTrezorErrors) {
    openFirstDevice();
    for (const EntryRow& row : entryRows()) {
        handler.errors.clear();
        handler.errors[QString::fromLatin1(row.method)] = {QStringLiteral("7"), QStringLiteral("busy")};
        try {
            runTask(row.run(manager));
            ADD_FAILURE() << row.name << ": no error";
        } catch (const TrezorDeviceException& error) {
            EXPECT_EQ(error.message(), "busy") << row.name;
            EXPECT_EQ(error.code(), 7) << row.name;
            EXPECT_EQ(error.connectionType(), ConnectionType::usb) << row.name;
        }
        handler.errors[QString::fromLatin1(row.method)] = {QStringLiteral("0"),
                                                           QStringLiteral("connectionLost")};
        EXPECT_THROW(runTask(row.run(manager)), ConnectionLostException) << row.name;
    }
}

TEST(UsbManagerWithoutHandler, TheMissingImplementationErrorPassesUnchanged) {
    qv::channels::LocalMessenger messenger;
    TrezorUsbPlatform::setInstance(std::make_shared<MethodChannelTrezorUsb>(&messenger));
    TrezorUsbManager manager;
    EXPECT_EQ(manager.connectionType(), ConnectionType::usb);
    for (const EntryRow& row : entryRows())
        EXPECT_THROW(runTask(row.run(manager)), qv::channels::MissingPluginException) << row.name;
    EXPECT_TRUE(manager.devices().empty());
    TrezorUsbPlatform::setInstance(nullptr);
}

} // namespace
} // namespace qvtrezor
