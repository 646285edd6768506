// The Ledger relay between a library thread and a host thread that plays the device.

#include "ledger_relay.h"
#include "wallet2_api.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using hw::io::device_io_dummy;
using Monero::Wallet;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<unsigned char>;

// What the host's callback was handed, for the host thread to pick up; the callback only queues.
struct Handed {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Bytes> commands;
};
Handed handed;

void hostCallback(unsigned char* command, unsigned int length) {
    {
        std::lock_guard lock(handed.lock);
        handed.commands.emplace_back(command, command + length);
    }
    handed.changed.notify_all();
}

Bytes waitForCommand(size_t index) {
    std::unique_lock lock(handed.lock);
    handed.changed.wait(lock, [&] { return handed.commands.size() > index; });
    return handed.commands[index];
}

template <typename F> bool eventually(F condition) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class MoneroLedgerRelay : public ::testing::Test {
protected:
    void SetUp() override {
        device_io_dummy::setExchangeTimeout(60s);
        std::lock_guard lock(handed.lock);
        handed.commands.clear();
    }
    void TearDown() override {
        Wallet::setLedgerCallback(nullptr);
        device_io_dummy::setExchangeTimeout(device_io_dummy::defaultExchangeTimeout);
    }

    // One exchange on a thread of its own, as the library's device layer makes it.
    struct Exchange {
        Bytes answer;
        std::future<int> result;
    };
    static std::unique_ptr<Exchange> start(Bytes command, unsigned int maxAnswer) {
        auto e = std::make_unique<Exchange>();
        e->answer.assign(maxAnswer, 0xAA);
        auto* answer = e->answer.data();
        e->result = std::async(std::launch::async, [command, answer, maxAnswer]() mutable {
            device_io_dummy io(257, 5, 64, 2000);
            return io.exchange(command.data(), static_cast<unsigned int>(command.size()), answer, maxAnswer,
                               false);
        });
        return e;
    }
};

TEST_F(MoneroLedgerRelay, TheHostAnswersThroughItsCallbackAndTheAnswerIsCopiedWithinTheMaximum) {
    Wallet::setLedgerCallback(&hostCallback);
    const struct {
        size_t answerLength;
        int result;
    } cases[] = {{2, 2}, {10, 10}, {16, 16}, {17, 1}};
    const unsigned int maximum = 16;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Bytes command = {0xE0, 0x02, static_cast<unsigned char>(i), 0x00};
        auto e = start(command, maximum);
        EXPECT_EQ(waitForCommand(i), command);
        // The command stays readable to a polling host for as long as the exchange waits.
        ASSERT_TRUE(eventually([] { return Wallet::getWaitsForDeviceReceive(); }));
        ASSERT_EQ(Wallet::getSendToDeviceLength(), command.size());
        EXPECT_EQ(Bytes(Wallet::getSendToDevice(), Wallet::getSendToDevice() + command.size()), command);

        Bytes answer(cases[i].answerLength);
        for (size_t b = 0; b < answer.size(); ++b)
            answer[b] = static_cast<unsigned char>(b + 1);
        std::thread([&] { Wallet::setDeviceReceivedData(answer.data(), answer.size()); }).join();
        ASSERT_EQ(e->result.get(), cases[i].result) << cases[i].answerLength;
        if (cases[i].result == 1) {
            EXPECT_EQ(e->answer, Bytes(maximum, 0xAA)) << "a refused answer leaves the buffer untouched";
        } else {
            Bytes expected = answer;
            expected.resize(maximum, 0);
            EXPECT_EQ(e->answer, expected) << cases[i].answerLength;
        }
        EXPECT_FALSE(Wallet::getWaitsForDeviceSend());
        EXPECT_FALSE(Wallet::getWaitsForDeviceReceive());
        EXPECT_EQ(Bytes(Wallet::getReceivedFromDevice(), Wallet::getReceivedFromDevice() + answer.size()),
                  answer);
    }
}

TEST_F(MoneroLedgerRelay, APollingHostTakesTheCommandThenAnswers) {
    const Bytes command = {0xE0, 0x04, 0x00, 0x00, 0x01, 0x7F};
    auto e = start(command, 262);
    ASSERT_TRUE(eventually([] { return Wallet::getWaitsForDeviceSend(); }));
    const Bytes seen(Wallet::getSendToDevice(), Wallet::getSendToDevice() + Wallet::getSendToDeviceLength());
    EXPECT_EQ(seen, command);
    Bytes taken = seen;
    Wallet::setDeviceSendData(taken.data(), taken.size());
    EXPECT_FALSE(Wallet::getWaitsForDeviceSend());
    EXPECT_TRUE(Wallet::getWaitsForDeviceReceive()) << "taking the command is not answering it";
    EXPECT_EQ(e->result.wait_for(0s), std::future_status::timeout);
    Bytes answer = {0x90, 0x00};
    Wallet::setDeviceReceivedData(answer.data(), answer.size());
    EXPECT_EQ(e->result.get(), 2);
    EXPECT_EQ(e->answer[0], 0x90);
    EXPECT_EQ(e->answer[1], 0x00);
    EXPECT_EQ(e->answer[2], 0x00);
}

TEST_F(MoneroLedgerRelay, AnAnswerWithNoExchangeIsKeptAndTheNextExchangeWaitsForItsOwn) {
    Bytes early = {0x6A, 0x82};
    Wallet::setDeviceReceivedData(early.data(), early.size());
    EXPECT_EQ(Wallet::getReceivedFromDeviceLength(), 2u);
    EXPECT_EQ(Bytes(Wallet::getReceivedFromDevice(), Wallet::getReceivedFromDevice() + 2), early);
    EXPECT_FALSE(Wallet::getWaitsForDeviceSend());
    EXPECT_FALSE(Wallet::getWaitsForDeviceReceive());

    Wallet::setLedgerCallback(&hostCallback);
    auto e = start({0xE0, 0x01}, 32);
    waitForCommand(0);
    ASSERT_TRUE(eventually([] { return Wallet::getWaitsForDeviceReceive(); }));
    EXPECT_TRUE(Wallet::getWaitsForDeviceSend());
    EXPECT_EQ(e->result.wait_for(0s), std::future_status::timeout);
    Bytes answer = {0x01, 0x02, 0x90, 0x00};
    Wallet::setDeviceReceivedData(answer.data(), answer.size());
    EXPECT_EQ(e->result.get(), 4);
    EXPECT_EQ(Bytes(e->answer.begin(), e->answer.begin() + 4), answer);
}

TEST_F(MoneroLedgerRelay, ASilentHostTimesOutAsACommunicationErrorAndFreesTheRelay) {
    device_io_dummy::setExchangeTimeout(200ms);
    Wallet::setLedgerCallback(&hostCallback);
    auto silent = start({0xE0, 0x10}, 32);
    waitForCommand(0);
    EXPECT_EQ(silent->result.get(), 0) << "fewer than two bytes: the device layer's communication error";
    EXPECT_EQ(silent->answer, Bytes(32, 0xAA));
    EXPECT_FALSE(Wallet::getWaitsForDeviceSend());
    EXPECT_FALSE(Wallet::getWaitsForDeviceReceive());
    EXPECT_EQ(Wallet::getSendToDevice(), nullptr) << "the command buffer is gone with the exchange";

    // The next exchange, from any wallet, is relayed as usual.
    device_io_dummy::setExchangeTimeout(60s);
    auto next = start({0xE0, 0x11}, 32);
    EXPECT_EQ(waitForCommand(1), (Bytes{0xE0, 0x11}));
    Bytes answer = {0x90, 0x00};
    Wallet::setDeviceReceivedData(answer.data(), answer.size());
    EXPECT_EQ(next->result.get(), 2);
}

TEST_F(MoneroLedgerRelay, ExchangesFromTwoThreadsAreRelayedOneAfterTheOther) {
    Wallet::setLedgerCallback(&hostCallback);
    auto first = start({0x01}, 8);
    waitForCommand(0);
    auto second = start({0x02}, 8);
    // The second is not handed over while the first waits.
    EXPECT_EQ(second->result.wait_for(100ms), std::future_status::timeout);
    {
        std::lock_guard lock(handed.lock);
        EXPECT_EQ(handed.commands.size(), 1u);
    }
    Bytes a1 = {0xA1, 0x90, 0x00};
    Wallet::setDeviceReceivedData(a1.data(), a1.size());
    EXPECT_EQ(first->result.get(), 3);
    waitForCommand(1);
    Bytes a2 = {0xA2, 0x90, 0x00};
    Wallet::setDeviceReceivedData(a2.data(), a2.size());
    EXPECT_EQ(second->result.get(), 3);
    EXPECT_EQ(first->answer[0], 0xA1);
    EXPECT_EQ(second->answer[0], 0xA2);
    {
        std::lock_guard lock(handed.lock);
        EXPECT_EQ(handed.commands[1], Bytes{0x02});
    }
}

TEST_F(MoneroLedgerRelay, ConnectedFromTheFirstConnectOnAndNeverCleared) {
    device_io_dummy io(257, 5, 64, 2000);
    io.connect(std::vector<hw::io::hid_conn_params>{{0x2c97, 0x0001, 0, 0xffa0}});
    EXPECT_TRUE(io.connected());
    io.disconnect();
    io.release();
    EXPECT_TRUE(io.connected());
    EXPECT_TRUE(Wallet::getStateIsConnected());
}

} // namespace
