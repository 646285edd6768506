// The Ledger relay against a scripted device, driven from a thread that stands where the library's device
// layer does: it calls the registered entry with a command while holding its lock and waits for the reply,
// which reaches the real library's relay (read back through its exports).

#include "monero_engine_fixture.h"

#include "wait_until.h"
#include "wallets/monero/monero_ledger.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace qv;
using namespace qv::monero;

namespace {

using qvcommon::Bytes;

class ScriptedLedger : public LedgerConnection {
public:
    explicit ScriptedLedger(Bytes reply) : m_reply(std::move(reply)) {}
    std::vector<Bytes> requests;
    const char* failure = nullptr;

protected:
    QCoro::Task<Bytes> exchange(Bytes apdu) override {
        requests.push_back(std::move(apdu));
        if (failure)
            throw std::runtime_error(failure);
        co_return std::as_const(m_reply);
    }
    void close() override {}

private:
    Bytes m_reply;
};

// The library's side of the relay: the entry the application registered, and one command at a time sent
// through it from a thread of its own, waiting (as the library does) until the reply is handed back.
class LibrarySide {
public:
    LibrarySide() {
        ledger::RelayExports exports;
        exports.setLedgerCallback = [this](void (*entry)(unsigned char*, unsigned int)) {
            {
                std::lock_guard lock(m_mutex);
                m_entry = entry;
                ++registrations;
            }
            DRAZMEL(MONERO_Wallet_setLedgerCallback)(entry);
        };
        exports.setDeviceReceivedData = [this](unsigned char* data, std::size_t length) {
            DRAZMEL(MONERO_Wallet_setDeviceReceivedData)(data, length);
            std::lock_guard lock(m_mutex);
            m_answered = true;
            m_cv.notify_all();
        };
        m_previous = ledger::setRelayExports(std::move(exports));
    }
    ~LibrarySide() {
        if (m_thread.joinable())
            m_thread.join();
        ledger::disableLedgerExchange();
        ledger::setRelayExports(std::move(m_previous));
    }

    // Sends the command from the library's thread; `done` turns true once the thread has its reply.
    void send(Bytes command) {
        if (m_thread.joinable())
            m_thread.join();
        m_done = false;
        m_answered = false;
        m_thread = std::thread([this, command = std::move(command)]() mutable {
            std::unique_lock lock(m_mutex);
            ASSERT_NE(m_entry, nullptr);
            // The library holds its relay lock while it calls the entry: the entry must only hand it on.
            m_entry(command.data(), static_cast<unsigned int>(command.size()));
            command.assign(command.size(), 0); // the buffer is the library's, gone once it has its reply
            const bool answered = m_cv.wait_for(lock, std::chrono::minutes(2), [this] { return m_answered; });
            if (answered) {
                const unsigned char* stored = DRAZMEL(MONERO_Wallet_getReceivedFromDevice)();
                m_reply.assign(stored, stored + DRAZMEL(MONERO_Wallet_getReceivedFromDeviceLength)());
            }
            m_done = true;
        });
    }
    bool done() const { return m_done; }
    // What the library holds as the device's reply to the last command.
    Bytes reply() {
        m_thread.join();
        return m_reply;
    }

    int registrations = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    void (*m_entry)(unsigned char*, unsigned int) = nullptr;
    bool m_answered = false;
    std::atomic<bool> m_done{false};
    Bytes m_reply;
    std::thread m_thread;
    ledger::RelayExports m_previous;
};

const Bytes kFailed = {0x6F, 0x00};

class MoneroLedgerRelay : public monero_engine_test::MoneroEngineTest {
protected:
    Bytes exchangeOnce(LibrarySide& library, Bytes command) {
        library.send(std::move(command));
        EXPECT_TRUE(qv::test::waitUntil([&library] { return library.done(); }));
        return library.reply();
    }
};

TEST(MoneroLedgerInstructions, NamesComeFromTheInstructionByteAndUnlistedCodesHaveNone) {
    const std::vector<std::pair<std::uint8_t, std::optional<QString>>> cases = {
        {0x7F, QStringLiteral("INS_CLSAG")},
        {0x00, QStringLiteral("INS_NONE")},
        {0x3B, QStringLiteral("INS_DERIVE_VIEW_TAG")},
        {0x4C, QStringLiteral("INS_GET_SUBADDRESS_SECRET_KEY")},
        {0x80, QStringLiteral("INS_CLOSE_TX")},
        {0xC0, QStringLiteral("INS_GET_RESPONSE")},
        {0x01, std::nullopt},
        {0x7F + 2, std::nullopt},
        {0xFF, std::nullopt},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(ledger::instructionName(code), name) << int(code);
}

TEST_F(MoneroLedgerRelay, ACommandReachesTheDeviceItsReplyTheLibraryAndOnlyLengthsReachTheLog) {
    LibrarySide library;
    // A reply carrying a secret, as the device's key exports do.
    const Bytes reply = {0x5E, 0xC2, 0xE7, 0x5E, 0xC2, 0xE7, 0x5E, 0xC2, 0x90, 0x00};
    auto device = std::make_shared<ScriptedLedger>(reply);
    ledger::enableLedgerExchange(device);
    EXPECT_TRUE(ledger::relayRegistered());
    EXPECT_EQ(ledger::lastLedgerInstruction(), std::nullopt);

    const Bytes command = {0x03, 0x7F, 0x01, 0x02, 0xA1, 0xB2, 0xC3, 0xD4};
    testing::internal::CaptureStdout();
    const Bytes received = exchangeOnce(library, command);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(received, reply);
    ASSERT_EQ(device->requests.size(), 1u);
    EXPECT_EQ(device->requests[0], command);
    EXPECT_EQ(ledger::lastLedgerInstruction(), QStringLiteral("INS_CLSAG"));
    EXPECT_NE(log.find("> INS_CLSAG, 8 bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("< 10 bytes"), std::string::npos) << log;
    for (const char* bytes : {"5ec2e7", "5EC2E7", "a1b2c3", "A1B2C3", "0102"})
        EXPECT_EQ(log.find(bytes), std::string::npos) << bytes << " in " << log;
}

TEST_F(MoneroLedgerRelay, ASecondEnableReplacesTheFirstAndOnlyOneEntryIsEverRegistered) {
    LibrarySide library;
    auto first = std::make_shared<ScriptedLedger>(Bytes{0x01, 0x90, 0x00});
    auto second = std::make_shared<ScriptedLedger>(Bytes{0x02, 0x90, 0x00});
    ledger::enableLedgerExchange(first);
    ledger::enableLedgerExchange(second);
    EXPECT_EQ(library.registrations, 2);
    EXPECT_EQ(ledger::deviceConnection(), second);

    EXPECT_EQ(exchangeOnce(library, Bytes{0x03, 0x20, 0x00}), (Bytes{0x02, 0x90, 0x00}));
    EXPECT_TRUE(first->requests.empty());
    EXPECT_EQ(second->requests.size(), 1u);
    EXPECT_EQ(ledger::lastLedgerInstruction(), QStringLiteral("INS_GET_KEY"));
}

TEST_F(MoneroLedgerRelay, EveryCommandIsAnsweredAFailedExchangeWithAnErrorStatusWord) {
    LibrarySide library;
    auto device = std::make_shared<ScriptedLedger>(Bytes{0x90, 0x00});
    device->failure = "the link to the device dropped";
    ledger::enableLedgerExchange(device);
    testing::internal::CaptureStdout();
    EXPECT_EQ(exchangeOnce(library, Bytes{0x03, 0x70, 0x00, 0x00}), kFailed);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("the link to the device dropped"), std::string::npos) << log;

    // A connection closed under the relay is not asked at all.
    device->failure = nullptr;
    device->disconnect();
    EXPECT_EQ(exchangeOnce(library, Bytes{0x03, 0x70, 0x00, 0x00}), kFailed);
    EXPECT_EQ(device->requests.size(), 1u);

    // After the relay is closed the library still gets its answer; the device was disconnected and the
    // state cleared.
    auto next = std::make_shared<ScriptedLedger>(Bytes{0x90, 0x00});
    ledger::enableLedgerExchange(next);
    EXPECT_EQ(exchangeOnce(library, Bytes{0x03, 0x7F}), (Bytes{0x90, 0x00}));
    ledger::disableLedgerExchange();
    EXPECT_TRUE(next->isDisconnected());
    EXPECT_FALSE(ledger::relayRegistered());
    EXPECT_EQ(ledger::deviceConnection(), nullptr);
    EXPECT_EQ(ledger::lastLedgerInstruction(), std::nullopt);
    EXPECT_EQ(exchangeOnce(library, Bytes{0x03, 0x7F}), kFailed);
    EXPECT_EQ(next->requests.size(), 1u);
    EXPECT_EQ(ledger::lastLedgerInstruction(), std::nullopt);

    // Without a relay or a connection, closing only clears the state.
    ledger::disableLedgerExchange();
    EXPECT_FALSE(ledger::relayRegistered());
}

} // namespace
