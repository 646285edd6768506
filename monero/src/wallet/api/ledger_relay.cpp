#include "ledger_relay.h"

#include "wallet2_api.h"

#include "monero_wallet/monero_engine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace hw::io {

namespace {

namespace lib = monero_wallet::library;

void trace(const std::string& line) {
    lib::log(lib::LogLevel::Debug, "device.io_dummy", line);
}

// All of it shared by every relay object. The values the host polls are atomics so that a host may
// read them at any time, also from inside its callback while an exchange holds the lock.
struct Relay {
    std::mutex mutex;
    std::condition_variable cvSend;
    std::condition_variable cvReceive;
    // One exchange at a time in the process; the waits release `mutex`, never this.
    std::mutex turn;
    std::atomic<bool> connected{false};
    std::atomic<unsigned char*> sendToDevice{nullptr};
    std::atomic<size_t> sendToDeviceLength{0};
    std::unique_ptr<unsigned char[]> sentCopy;
    std::atomic<unsigned char*> receivedFromDevice{nullptr};
    std::atomic<size_t> receivedFromDeviceLength{0};
    std::unique_ptr<unsigned char[]> receivedCopy;
    std::atomic<bool> waitsForSend{false};
    std::atomic<bool> waitsForReceive{false};
    std::atomic<LedgerCallback> callback{nullptr};
    std::chrono::milliseconds timeout{device_io_dummy::defaultExchangeTimeout};
};

Relay& relay() {
    static Relay r;
    return r;
}

std::unique_ptr<unsigned char[]> copyOf(const unsigned char* data, size_t length) {
    auto copy = std::make_unique<unsigned char[]>(std::max<size_t>(length, 1));
    if (data && length)
        std::memcpy(copy.get(), data, length);
    return copy;
}

} // namespace

device_io_dummy::device_io_dummy(int a, int b, int c, int d) {
    std::ostringstream line;
    line << "device_io_dummy(a: " << a << ", b: " << b << ", c: " << c << ", d: " << d << ")";
    trace(line.str());
}

void device_io_dummy::init() {
    trace("init()");
}

void device_io_dummy::release() {
    trace("release()");
}

void device_io_dummy::connect(void* params) {
    std::ostringstream line;
    line << "connect(" << params << ")";
    trace(line.str());
    relay().connected = true;
}

void device_io_dummy::connect(const std::vector<hid_conn_params>& devices) {
    trace("connect([");
    for (const hid_conn_params& d : devices) {
        trace("{   interface_number: " + std::to_string(d.interface_number));
        trace("    pid             : " + std::to_string(d.pid));
        trace("    usage_page      : " + std::to_string(d.usage_page));
        trace("    vid             : " + std::to_string(d.vid) + " },");
    }
    trace("])");
    relay().connected = true;
}

void device_io_dummy::disconnect() {
    trace("disconnect()");
}

bool device_io_dummy::connected() const {
    trace("connected()");
    return relay().connected;
}

int device_io_dummy::exchange(unsigned char* command, unsigned int commandLength, unsigned char* answer,
                              unsigned int maxAnswerLength, bool /*waitForInput*/) {
    Relay& r = relay();
    std::lock_guard turn(r.turn);
    trace("exchange(): locking mutex");
    std::unique_lock lock(r.mutex);
    r.sentCopy.reset();
    r.sendToDevice = command;
    r.sendToDeviceLength = commandLength;
    r.waitsForSend = true;
    r.waitsForReceive = true;
    if (const LedgerCallback callback = r.callback.load()) {
        trace("exchange(): calling sendToLedgerDeviceCallback");
        callback(command, commandLength);
    }
    const auto deadline = std::chrono::steady_clock::now() + r.timeout;
    bool answered = true;
    trace("exchange(): waitsForDeviceSend");
    while (answered && r.waitsForSend) {
        answered = r.cvSend.wait_until(lock, deadline) == std::cv_status::no_timeout;
        trace("exchange(): waitsForDeviceSend notified");
    }
    if (answered) {
        trace("exchange(): waitsForDeviceReceive");
        while (answered && r.waitsForReceive) {
            answered = r.cvReceive.wait_until(lock, deadline) == std::cv_status::no_timeout;
            trace("exchange(): waitsForDeviceReceive notified");
        }
    }
    // A wake-up at the deadline may still find the answer delivered.
    answered = !r.waitsForSend && !r.waitsForReceive;
    if (!answered) {
        // The command buffer is the caller's and goes away with this call: the host must not read it.
        r.waitsForSend = false;
        r.waitsForReceive = false;
        r.sendToDevice = nullptr;
        r.sendToDeviceLength = 0;
        trace("exchange(): no answer from the device in time");
        return 0;
    }
    const size_t length = r.receivedFromDeviceLength;
    if (length > maxAnswerLength) {
        trace("exchange(): receivedFromDeviceLength (" + std::to_string(length) +
              ") is larger than max_resp_len (" + std::to_string(maxAnswerLength) + ")");
        return 1;
    }
    std::memset(answer, 0, maxAnswerLength);
    if (length)
        std::memcpy(answer, r.receivedFromDevice.load(), length);
    return static_cast<int>(length);
}

void device_io_dummy::setLedgerCallback(LedgerCallback callback) {
    trace("setLedgerCallback()");
    relay().callback = callback;
}

void device_io_dummy::setDeviceReceivedData(const unsigned char* data, size_t length) {
    trace("setDeviceReceivedData(len: " + std::to_string(length) + ")");
    Relay& r = relay();
    {
        std::lock_guard lock(r.mutex);
        r.receivedCopy = copyOf(data, length);
        r.receivedFromDevice = r.receivedCopy.get();
        r.receivedFromDeviceLength = length;
        r.waitsForReceive = false;
        r.waitsForSend = false;
    }
    r.cvSend.notify_all();
    r.cvReceive.notify_all();
}

void device_io_dummy::setDeviceSendData(const unsigned char* data, size_t length) {
    Relay& r = relay();
    {
        std::lock_guard lock(r.mutex);
        r.sentCopy = copyOf(data, length);
        r.sendToDevice = r.sentCopy.get();
        r.sendToDeviceLength = length;
        r.waitsForSend = false;
    }
    r.cvSend.notify_all();
}

bool device_io_dummy::stateIsConnected() {
    return relay().connected;
}
unsigned char* device_io_dummy::sendToDevice() {
    return relay().sendToDevice;
}
size_t device_io_dummy::sendToDeviceLength() {
    return relay().sendToDeviceLength;
}
unsigned char* device_io_dummy::receivedFromDevice() {
    return relay().receivedFromDevice;
}
size_t device_io_dummy::receivedFromDeviceLength() {
    return relay().receivedFromDeviceLength;
}
bool device_io_dummy::waitsForDeviceSend() {
    return relay().waitsForSend;
}
bool device_io_dummy::waitsForDeviceReceive() {
    return relay().waitsForReceive;
}

void device_io_dummy::setExchangeTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(relay().mutex);
    relay().timeout = timeout;
}

} // namespace hw::io

namespace Monero {

using Relay = hw::io::device_io_dummy;

void Wallet::setLedgerCallback(void (*sendToLedgerDevice)(unsigned char* command, unsigned int length)) {
    Relay::setLedgerCallback(sendToLedgerDevice);
}
void Wallet::setDeviceReceivedData(unsigned char* data, size_t length) {
    Relay::setDeviceReceivedData(data, length);
}
void Wallet::setDeviceSendData(unsigned char* data, size_t length) {
    Relay::setDeviceSendData(data, length);
}
bool Wallet::getStateIsConnected() {
    return Relay::stateIsConnected();
}
unsigned char* Wallet::getSendToDevice() {
    return Relay::sendToDevice();
}
size_t Wallet::getSendToDeviceLength() {
    return Relay::sendToDeviceLength();
}
unsigned char* Wallet::getReceivedFromDevice() {
    return Relay::receivedFromDevice();
}
size_t Wallet::getReceivedFromDeviceLength() {
    return Relay::receivedFromDeviceLength();
}
bool Wallet::getWaitsForDeviceSend() {
    return Relay::waitsForDeviceSend();
}
bool Wallet::getWaitsForDeviceReceive() {
    return Relay::waitsForDeviceReceive();
}

} // namespace Monero
