#pragma once
// The process-wide Ledger transport: each device command goes to the host application, which owns the
// connection to the device, and the calling thread waits for the answer the host hands back. The wallet
// library of this build has no Ledger layer that reaches it: no wallet sends commands through it yet.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hw::io {

// What the library's device layer would accept over USB; only logged here.
struct hid_conn_params {
    unsigned int vid;
    unsigned int pid;
    int interface_number;
    unsigned short usage_page;
};

using LedgerCallback = void (*)(unsigned char* command, unsigned int length);

class device_io_dummy {
public:
    device_io_dummy() = default;
    device_io_dummy(int a, int b, int c, int d);
    virtual ~device_io_dummy() = default;

    virtual void init();
    virtual void release();
    virtual void connect(void* params);
    virtual void disconnect();
    virtual bool connected() const;
    // Relays one command and returns the answer's length; 1 when the answer does not fit, 0 when the
    // host gave none in time (both read by the device layer as a communication error).
    virtual int exchange(unsigned char* command, unsigned int commandLength, unsigned char* answer,
                         unsigned int maxAnswerLength, bool waitForInput);
    void connect(const std::vector<hid_conn_params>& devices);

    // Host side, process-wide.
    static void setLedgerCallback(LedgerCallback callback);
    static void setDeviceReceivedData(const unsigned char* data, size_t length);
    static void setDeviceSendData(const unsigned char* data, size_t length);
    static bool stateIsConnected();
    static unsigned char* sendToDevice();
    static size_t sendToDeviceLength();
    static unsigned char* receivedFromDevice();
    static size_t receivedFromDeviceLength();
    static bool waitsForDeviceSend();
    static bool waitsForDeviceReceive();

    // How long an exchange waits for the host before it gives up; long enough for a person to confirm
    // on the device.
    static void setExchangeTimeout(std::chrono::milliseconds timeout);
    static constexpr std::chrono::milliseconds defaultExchangeTimeout{std::chrono::minutes(5)};
};

} // namespace hw::io
