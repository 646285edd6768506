#pragma once
// A Ledger transport backend for the tests: devices with installed apps answering APDUs in software,
// and scripted faults (a status word, silence, unplugging). No Bluetooth or USB is involved.
//
// Apps plug in through FakeLedgerDevice::installApp: a device app is any FakeLedgerApp, wherever it is
// written; the one opened answers every APDU, as on a device.

#include <ledger_transport/ledger_transport.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class FakeLedgerApp {
public:
    virtual ~FakeLedgerApp() = default;
    // The reply to one APDU, status word included.
    virtual qvcommon::Bytes answer(qvcommon::ByteView apdu) = 0;
};

// The reply of a bare status word.
qvcommon::Bytes ledgerStatus(std::uint16_t statusWord);

struct FakeLedgerFault {
    enum class Kind { status, silence, unplug };
    Kind kind = Kind::status;
    std::uint16_t statusWord = 0;

    static FakeLedgerFault status(std::uint16_t sw) { return {Kind::status, sw}; }
    // The device takes the APDU and answers nothing.
    static FakeLedgerFault silence() { return {Kind::silence, 0}; }
    // The device goes away while the APDU is on its way.
    static FakeLedgerFault unplug() { return {Kind::unplug, 0}; }
};

struct FakeLedgerExchange {
    qvcommon::Bytes apdu;
    qvcommon::Bytes reply;
};

class FakeLedgerBackend;

class FakeLedgerDevice {
public:
    explicit FakeLedgerDevice(LedgerDevice record) : m_record(std::move(record)) {}

    const LedgerDevice& record() const { return m_record; }

    void installApp(const std::string& name, std::shared_ptr<FakeLedgerApp> app);
    // With no app open the device's dashboard answers 6E01 (the APDU's class is not served).
    void openApp(const std::string& name);
    void closeApp() { m_open.reset(); }

    // The fault answers the first APDU for which `when` holds (every APDU when empty), once; faults
    // apply in the order scripted.
    void script(FakeLedgerFault fault, std::function<bool()> when = {});
    // Takes the device away now: its connection closes and reports the disconnected state.
    void unplug();
    bool plugged() const { return m_plugged; }

    // Every APDU that reached the device, with what it answered (empty for silence or unplugging).
    const std::vector<FakeLedgerExchange>& exchanges() const { return m_exchanges; }
    void clearExchanges() { m_exchanges.clear(); }

    // What the connection does; tests use the transport, not this.
    enum class Outcome { reply, unplugged };
    Outcome handle(const qvcommon::Bytes& apdu, qvcommon::Bytes& reply);
    void setConnected(bool connected);
    bool connected() const { return m_connected; }
    LedgerSubscription onState(std::function<void(LedgerDeviceState)> listener);

private:
    struct Scripted {
        FakeLedgerFault fault;
        std::function<bool()> when;
    };
    void notifyState(LedgerDeviceState state);

    LedgerDevice m_record;
    std::map<std::string, std::shared_ptr<FakeLedgerApp>> m_apps;
    std::shared_ptr<FakeLedgerApp> m_open;
    std::deque<Scripted> m_script;
    std::vector<FakeLedgerExchange> m_exchanges;
    bool m_plugged = true;
    bool m_connected = false;
    std::map<int, std::function<void(LedgerDeviceState)>> m_listeners;
    int m_nextListener = 0;
    std::vector<std::function<void()>> m_onUnplug;
    friend class FakeLedgerConnection;
};

class FakeLedgerBackend final : public LedgerTransportBackend {
public:
    std::shared_ptr<FakeLedgerDevice> addDevice(LedgerDevice record);

    std::unique_ptr<LedgerInterface> createUsb() override;
    std::unique_ptr<LedgerInterface> createBle(LedgerBleOptions options,
                                               LedgerPermissionCallback permission) override;

    const std::vector<std::shared_ptr<FakeLedgerDevice>>& devices() const { return m_devices; }
    std::shared_ptr<FakeLedgerDevice> find(const std::string& id) const;
    // The options of the last Bluetooth interface made.
    LedgerBleOptions lastBleOptions;
    int bleInterfacesMade = 0;

private:
    std::vector<std::shared_ptr<FakeLedgerDevice>> m_devices;
};

} // namespace qv::test
