// The key vault through the bridge, as the application drives it: a callback port that receives each new
// entry and answers through bridge_callback_result, the log kept by the caller, and recovery from it.

#include "bridge_harness.h"
#include "qvcommon/bip39.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

extern "C" {
std::int32_t bridge_callback_result(std::uint64_t call, std::int32_t ok, const std::uint8_t* text,
                                    std::int32_t length);
void bridge_release_KeyVault(void* handle);
void bridge_retain_KeyVault(void* handle);
}

using namespace zenvik::test;
using namespace zenvik::wire;

namespace {

constexpr std::int32_t kRecover = 1, kRecoverWithPrf = 2, kRegisterDevice = 3, kSetMasterPassword = 4,
                       kStoreAccount = 5, kTest = 6, kInitVault = 92;

struct CallbackCall {
    std::uint64_t id = 0;
    Bytes bytes;
};

// What the engine posted to a callback port: a call, or the note that the engine let the callback go.
std::optional<CallbackCall> read_call(const Message& m) {
    Reader r(m.data(), m.size());
    if (read(r, Tag<std::uint8_t>{}) != 0)
        return std::nullopt;
    CallbackCall c;
    c.id = read(r, Tag<std::uint64_t>{});
    c.bytes = read(r, Tag<Bytes>{});
    EXPECT_EQ(r.remaining(), 0u);
    return c;
}

void answer(std::uint64_t call, const std::optional<std::string>& failure = std::nullopt) {
    const std::string text = failure.value_or("");
    ASSERT_EQ(bridge_callback_result(call, failure ? 0 : 1,
                                     reinterpret_cast<const std::uint8_t*>(text.data()),
                                     static_cast<std::int32_t>(text.size())),
              1);
}

// An application side: the vault handle, its callback port and the log it keeps. `auto_answer` answers
// every call at once, on a thread of its own, appending the entry to the log in the order received.
class VaultApp {
public:
    explicit VaultApp(bool auto_answer = true) {
        callback_port = Ports::get().open();
        handle = handle_of(call_async(kInitVault, Args() << callback_port));
        if (auto_answer)
            m_answering = std::thread([this] { answer_loop(); });
    }
    ~VaultApp() {
        m_stop = true;
        if (m_answering.joinable())
            m_answering.join();
        if (handle != 0)
            bridge_release_KeyVault(reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)));
        Ports::get().close(callback_port);
    }

    // The handle for one call: the call's own reference, which the engine lets go.
    std::uint64_t for_call() const {
        bridge_retain_KeyVault(reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)));
        return handle;
    }
    Bytes log_copy() {
        std::lock_guard lock(m_mutex);
        return log;
    }
    std::size_t calls_seen() const { return m_calls; }
    std::mutex& mutex() { return m_mutex; }
    void fail_next_with(std::string text) {
        std::lock_guard lock(m_mutex);
        m_fail_next = std::move(text);
    }

    std::uint64_t handle = 0;
    std::int64_t callback_port = 0;
    Bytes log;

private:
    static std::uint64_t handle_of(const Message& reply) {
        Reader r(reply.data(), reply.size());
        EXPECT_EQ(read(r, Tag<std::uint8_t>{}), 0);
        const auto h = read(r, Tag<std::uint64_t>{});
        read(r, Tag<std::int32_t>{}); // size hint
        return h;
    }
    void answer_loop() {
        while (!m_stop) {
            const Message m = Ports::get().next(callback_port, std::chrono::milliseconds(50));
            if (m.empty())
                continue;
            const auto c = read_call(m);
            if (!c)
                continue;
            std::optional<std::string> failure;
            {
                std::lock_guard lock(m_mutex);
                failure = std::exchange(m_fail_next, std::nullopt);
                if (!failure)
                    log.insert(log.end(), c->bytes.begin(), c->bytes.end());
            }
            ++m_calls;
            answer(c->id, failure);
        }
    }
    std::thread m_answering;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_calls{0};
    std::mutex m_mutex;
    std::optional<std::string> m_fail_next;
};

std::string phrase_of(std::uint8_t fill, std::size_t entropy_bytes = 32) {
    Bytes entropy(entropy_bytes);
    for (std::size_t i = 0; i < entropy.size(); ++i)
        entropy[i] = static_cast<std::uint8_t>(fill + i * 7);
    const auto words = qvcommon::bip39::entropyToMnemonic(entropy);
    return std::string(words.begin(), words.end());
}

Bytes new_log(VaultApp& app, const std::string& password) {
    const Bytes init =
        success<Bytes>(call_async(kSetMasterPassword, Args() << app.for_call() << std::optional<std::string>()
                                                             << password << std::optional<Bytes>()));
    EXPECT_EQ(init.size(), 109u);
    return init;
}

Bytes pk_of(const Bytes& init) {
    return Bytes(init.begin() + 1, init.begin() + 33);
}

Message store(VaultApp& app, std::uint32_t revision, const std::string& name, const std::string& seed,
              std::uint32_t aindex, bool use_internal, std::uint32_t birth, const Bytes& pk) {
    return call_async(kStoreAccount, Args() << app.for_call() << revision << name << seed << aindex
                                            << use_internal << birth << pk);
}

std::vector<RestoredAccount> sorted(std::vector<RestoredAccount> v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return std::tie(a.name, a.aindex) < std::tie(b.name, b.aindex);
    });
    return v;
}

std::string error_text(const Message& reply) {
    const auto [action, text] = failure(reply);
    EXPECT_EQ(action, 1) << text;
    return text;
}

TEST(VaultOnTheBridge, ALogOfTheInitEntryAndTheCallbacksEntriesRecoversEveryAccountByPasswordAndDevice) {
    VaultApp app;
    const std::string password = "correct horse";
    const Bytes init = new_log(app, password);
    EXPECT_EQ(init[0], 0);
    EXPECT_EQ(app.calls_seen(), 0u) << "the Init entry is returned, not appended";
    {
        std::lock_guard lock(app.mutex());
        app.log = init; // the application keeps the returned entry first
    }

    const Bytes prf_a(32, 0xA1), prf_b(32, 0xB2);
    // One device given only the Init entry, the other the whole log so far.
    success_void(call_async(kRegisterDevice,
                            Args() << app.for_call() << init << password << std::string("laptop") << prf_a));
    EXPECT_EQ(app.log_copy().size(), 109u + 81u);
    EXPECT_EQ(app.log_copy()[109], 1) << "a Device entry follows";
    success_void(call_async(kRegisterDevice, Args() << app.for_call() << app.log_copy() << password
                                                    << std::string("phone") << prf_b));

    const Bytes pk = pk_of(init);
    const std::string seed_a = phrase_of(1), seed_b = phrase_of(90);
    success_void(store(app, 1, "Savings", seed_a, 0, true, 2'000'000, pk));
    success_void(store(app, 1, "", seed_a, 1, false, 0, pk)); // same seed, another index, empty name
    success_void(store(app, 3, "Spending", seed_b, 0, false, 1'700'000, pk));
    success_void(store(app, 2, "Spending (old)", seed_b, 0, true, 1'600'000, pk)); // a lower revision loses
    EXPECT_EQ(app.calls_seen(), 6u);

    const std::vector<RestoredAccount> expected = sorted({
        {1, "", seed_a, 1, false, 0},
        {1, "Savings", seed_a, 0, true, 2'000'000},
        {3, "Spending", seed_b, 0, false, 1'700'000},
    });
    const Bytes log = app.log_copy();
    EXPECT_EQ(sorted(success<std::vector<RestoredAccount>>(
                  call_async(kRecover, Args() << app.for_call() << log << password))),
              expected);
    EXPECT_EQ(sorted(success<std::vector<RestoredAccount>>(call_async(
                  kRecoverWithPrf, Args() << app.for_call() << log << std::string("laptop") << prf_a))),
              expected);
    EXPECT_EQ(sorted(success<std::vector<RestoredAccount>>(call_async(
                  kRecoverWithPrf, Args() << app.for_call() << log << std::string("phone") << prf_b))),
              expected);

    // The log is the caller's: a second vault object reads it just as well.
    VaultApp other;
    EXPECT_EQ(sorted(success<std::vector<RestoredAccount>>(
                  call_async(kRecover, Args() << other.for_call() << log << password))),
              expected);
    EXPECT_EQ(error_text(call_async(kRecover, Args() << other.for_call() << log << std::string("wrong")))
                  .rfind("Decryption failed: ", 0),
              0u);
    EXPECT_EQ(error_text(call_async(kRecoverWithPrf,
                                    Args() << other.for_call() << log << std::string("phone") << prf_a)),
              "No matching device entry found");
}

// Each case fails before anything reaches the callback, with the text the caller sees.
TEST(VaultOnTheBridge, RefusedCallsHandNothingToTheCallback) {
    VaultApp app;
    const Bytes init = new_log(app, "pw");
    const Bytes pk = pk_of(init);
    const std::string seed24 = phrase_of(5);
    std::string misspelt = seed24;
    misspelt.replace(0, misspelt.find(' '), "abandonn");

    struct Case {
        const char* what;
        Message reply;
        std::string expected; // the whole text, or its beginning when it ends in ": "
    };
    const Case cases[] = {
        {"12 words", store(app, 1, "a", phrase_of(5, 16), 0, false, 0, pk),
         "Only 24-word seed phrases can be stored in the vault"},
        {"21 words", store(app, 1, "a", phrase_of(5, 28), 0, false, 0, pk),
         "Only 24-word seed phrases can be stored in the vault"},
        {"31-byte pk", store(app, 1, "a", seed24, 0, false, 0, Bytes(pk.begin(), pk.end() - 1)),
         "Invalid pk length"},
        {"a misspelt word", store(app, 1, "a", misspelt, 0, false, 0, pk), ""},
        {"a name too long", store(app, 1, std::string(65'429, 'n'), seed24, 0, false, 0, pk),
         "Account name too long"},
        // The PRF length is checked before the log is even read: an empty log would fail otherwise.
        {"16-byte prf, register",
         call_async(kRegisterDevice, Args() << app.for_call() << Bytes{} << std::string("pw")
                                            << std::string("d") << Bytes(16, 1)),
         "Invalid PRF output length, expected 32 bytes"},
        {"16-byte prf, recover",
         call_async(kRecoverWithPrf, Args() << app.for_call() << Bytes{} << std::string("d") << Bytes(16, 1)),
         "Invalid PRF output length, expected 32 bytes"},
        {"wrong password, register",
         call_async(kRegisterDevice, Args() << app.for_call() << init << std::string("not pw")
                                            << std::string("d") << Bytes(32, 1)),
         "Wrong vault password: "},
        {"a log that starts with tag 5",
         call_async(kRegisterDevice, Args() << app.for_call() << Bytes{5} << std::string("pw")
                                            << std::string("d") << Bytes(32, 1)),
         "Invalid LogEntry tag: 5"},
        {"an old password without the log",
         call_async(kSetMasterPassword, Args() << app.for_call() << std::optional<std::string>("pw")
                                               << std::string("new") << std::optional<Bytes>()),
         "set_master_password takes both the old password and the log, or neither"},
        {"the log without the old password",
         call_async(kSetMasterPassword, Args() << app.for_call() << std::optional<std::string>()
                                               << std::string("new") << std::optional<Bytes>(init)),
         "set_master_password takes both the old password and the log, or neither"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = error_text(c.reply);
        if (c.expected.empty())
            EXPECT_NE(text.find("word"), std::string::npos) << "the parser names the fault: " << text;
        else if (c.expected.back() == ' ')
            EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
        else
            EXPECT_EQ(text, c.expected);
        EXPECT_EQ(text.find("abandonn"), std::string::npos) << "no word of a phrase in an error";
    }
    EXPECT_EQ(app.calls_seen(), 0u);
    EXPECT_TRUE(app.log_copy().empty());

    // Both the old password and the log: an empty result, nothing changed, nothing appended.
    EXPECT_EQ(success<Bytes>(
                  call_async(kSetMasterPassword, Args() << app.for_call() << std::optional<std::string>("pw")
                                                        << std::string("new") << std::optional<Bytes>(init))),
              Bytes{});
    // A valid 12-word phrase is refused as a whole, not dropped in silence: recovery finds no account.
    EXPECT_TRUE(success<std::vector<RestoredAccount>>(
                    call_async(kRecover, Args() << app.for_call() << init << std::string("pw")))
                    .empty());
    EXPECT_EQ(app.calls_seen(), 0u);
}

TEST(VaultOnTheBridge, TheTestCallHandsOverThreeBytesAndFailsWithTheCallback) {
    VaultApp app;
    success_void(call_async(kTest, Args() << app.for_call()));
    EXPECT_EQ(app.log_copy(), (Bytes{0x01, 0x02, 0x03}));

    app.fail_next_with("the disk is full");
    EXPECT_EQ(error_text(call_async(kTest, Args() << app.for_call())), "the disk is full");
    // The callback's failure of a real entry is the failure of the operation that appended it.
    const Bytes init = new_log(app, "pw");
    app.fail_next_with("not kept");
    EXPECT_EQ(error_text(store(app, 1, "a", phrase_of(9), 0, false, 0, pk_of(init))), "not kept");
    EXPECT_EQ(app.log_copy(), (Bytes{0x01, 0x02, 0x03}));
}

// The runtime has two threads. Operations waiting for the application must hold neither: while more
// of them wait than there are threads, other operations still run, and each ends when it is answered.
TEST(VaultOnTheBridge, OperationsAwaitingTheApplicationHoldNoThread) {
    VaultApp held(false);
    constexpr int kWaiting = 5;
    std::vector<std::int64_t> reply_ports;
    for (int i = 0; i < kWaiting; ++i) {
        const std::int64_t port = Ports::get().open();
        Args args;
        write(args.writer(), held.for_call());
        auto& w = args.writer();
        const std::int32_t cap = w.capacity(), len = w.length();
        bridge_dispatch_async(kTest, port, w.release(), cap, len);
        reply_ports.push_back(port);
    }
    std::vector<CallbackCall> calls;
    for (int i = 0; i < kWaiting; ++i) {
        const auto c = read_call(Ports::get().next(held.callback_port));
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->bytes, (Bytes{1, 2, 3}));
        calls.push_back(*c);
    }

    VaultApp prompt;
    success_void(call_async(kTest, Args() << prompt.for_call()));
    EXPECT_EQ(new_log(prompt, "still served").size(), 109u);
    for (auto port : reply_ports)
        EXPECT_EQ(Ports::get().pending(port), 0u) << "nothing answered yet";

    // Answered in another order than they were made, one with a failure.
    for (int i = kWaiting - 1; i >= 0; --i)
        answer(calls[static_cast<std::size_t>(i)].id,
               i == 2 ? std::optional<std::string>("refused") : std::nullopt);
    EXPECT_EQ(bridge_callback_result(calls[0].id, 1, nullptr, 0), 0) << "a second answer is not taken";
    // The operations reach the callback in no set order: exactly one of them carries the failure.
    int refused = 0;
    for (const auto port : reply_ports) {
        const Message reply = Ports::get().next(port);
        if (failure(reply) == std::make_pair(1, std::string("refused")))
            ++refused;
        else
            EXPECT_NO_THROW(success_void(reply));
        Ports::get().close(port);
    }
    EXPECT_EQ(refused, 1);
}

TEST(VaultOnTheBridge, TheCallbackPortIsToldWhenTheLastHandleGoes) {
    const std::int64_t port = Ports::get().open();
    const Message reply = call_async(kInitVault, Args() << port);
    Reader r(reply.data(), reply.size());
    ASSERT_EQ(read(r, Tag<std::uint8_t>{}), 0);
    void* handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(read(r, Tag<std::uint64_t>{})));
    bridge_retain_KeyVault(handle);
    bridge_release_KeyVault(handle);
    EXPECT_EQ(Ports::get().pending(port), 0u) << "one reference is still held";
    bridge_release_KeyVault(handle);
    EXPECT_EQ(Ports::get().next(port), (Message{2}));
    // A callback nobody listens on fails the call at once instead of waiting for ever.
    Ports::get().close(port);
    VaultApp app(false);
    Ports::get().close(app.callback_port);
    EXPECT_EQ(error_text(call_async(kTest, Args() << app.for_call())),
              "the application's callback is not listening");
}

} // namespace
