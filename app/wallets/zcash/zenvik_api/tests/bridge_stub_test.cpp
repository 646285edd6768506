// The application's side of the engine bridge against the scripted stand-in engine. Each test runs in a
// process of its own, so each starts with an uninitialised bridge.

#include "run_task.h"
#include "wait_until.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include <gtest/gtest.h>

#include <QDir>

#include <dlfcn.h>

using namespace qv::zenvik;
using qv::test::runTask;
using qv::test::waitUntil;

namespace {

const QString kStubDir = QStringLiteral(QV_ZENVIK_STUB_DIR);

// The stub's control exports, from the same loaded object the bridge opened.
struct Stub {
    Stub() {
        handle =
            dlopen(QDir(kStubDir).filePath("libzenvik.so").toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error(dlerror());
    }
    ~Stub() { dlclose(handle); }
    template <class F> F fn(const char* name) const {
        void* sym = dlsym(handle, name);
        if (sym == nullptr)
            throw std::runtime_error(std::string("stub has no ") + name);
        return reinterpret_cast<F>(sym);
    }
    std::vector<std::int32_t> calls() const {
        std::int32_t ids[256];
        const auto n = fn<std::int32_t (*)(std::int32_t*, std::int32_t)>("zenvik_stub_calls")(ids, 256);
        return std::vector<std::int32_t>(ids, ids + std::min(n, 256));
    }
    std::vector<std::uint8_t> args(std::size_t index) const {
        std::uint8_t bytes[4096];
        const auto n = fn<std::int32_t (*)(std::int32_t, std::uint8_t*, std::int32_t)>(
            "zenvik_stub_call_args")(static_cast<std::int32_t>(index), bytes, sizeof bytes);
        return std::vector<std::uint8_t>(bytes, bytes + n);
    }
    // The arguments of the last call of `id`.
    std::vector<std::uint8_t> argsOf(std::int32_t id) const {
        const auto all = calls();
        for (std::size_t i = all.size(); i-- > 0;)
            if (all[i] == id)
                return args(i);
        throw std::runtime_error("no call of " + std::to_string(id));
    }
    int unfreedReplies() const { return fn<std::int32_t (*)()>("zenvik_stub_unfreed_replies")(); }
    int liveObjects() const { return fn<std::int32_t (*)()>("zenvik_stub_live_objects")(); }
    void* handle;
};

template <class T> std::vector<std::uint8_t> bytesOf(const T& value) {
    Writer w;
    write(w, value);
    return std::vector<std::uint8_t>(w.data(), w.data() + w.length());
}
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void initStub() {
    runTask(ZenvikLib::instance().init(kStubDir));
}

TEST(BridgeLoading, EveryWrapperFailsBeforeInitWithoutCallingTheEngine) {
    EXPECT_THROW(api::network::initDatadir("/tmp"), BridgeStateError);
    EXPECT_THROW(api::coin::newCoin(std::nullopt), BridgeStateError);
    EXPECT_THROW(MempoolImpl::create(), BridgeStateError);
    try {
        (void)api::account::listAccounts(Coin{});
        FAIL() << "no state error";
    } catch (const BridgeStateError& e) {
        EXPECT_NE(std::string(e.what()).find("has not been initialised"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Stub().calls().empty());
}

TEST(BridgeLoading, InitRunsTheStartUpOperationsInOrderAndRefusesASecondInit) {
    initStub();
    const Stub stub;
    EXPECT_EQ(stub.calls(), (std::vector<std::int32_t>{85, 86}));
    try {
        initStub();
        FAIL() << "a second init passed";
    } catch (const BridgeStateError& e) {
        EXPECT_NE(std::string(e.what()).find("must not be initialised twice"), std::string::npos) << e.what();
    }
    const PoolBalance balance = runTask(api::sync::balance(Coin{}));
    EXPECT_EQ(balance.balances, (std::vector<std::uint64_t>{1, 2, 3})) << "the bridge still works";
}

TEST(BridgeLoading, AnEngineOfAnotherDefinitionIsRefusedWithBothHashesAndMayBeRetried) {
    const Stub stub;
    stub.fn<void (*)(std::int32_t)>("zenvik_stub_set_content_hash")(12345);
    try {
        initStub();
        FAIL() << "init passed";
    } catch (const BridgeStateError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("12345"), std::string::npos) << text;
        EXPECT_NE(text.find(std::to_string(kBridgeContentHash)), std::string::npos) << text;
        EXPECT_NE(text.find("out of sync"), std::string::npos) << text;
    }
    EXPECT_FALSE(ZenvikLib::instance().isInitialised());
    EXPECT_TRUE(stub.calls().empty()) << "no operation ran";
    stub.fn<void (*)(std::int32_t)>("zenvik_stub_set_content_hash")(kBridgeContentHash);
    initStub();
    EXPECT_TRUE(ZenvikLib::instance().isInitialised());
}

TEST(BridgeLoading, AMissingLibraryNamesThePathTried) {
    const QString dir = QDir::temp().filePath("no-engine-here");
    try {
        runTask(ZenvikLib::instance().init(dir));
        FAIL() << "init passed";
    } catch (const qv::NativeLibraryError& e) {
        EXPECT_NE(std::string(e.what()).find(QDir(dir).filePath("libzenvik.so").toStdString()),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(ZenvikLib::instance().isInitialised());
}

TEST(BridgeLoading, ALibraryWithoutTheBridgeExportsIsRefusedWithHowItWasOpened) {
    // Another library of ours, beside the engine: it has none of the bridge's exports.
    const auto other =
        qv::NativeLibrary::open(QStringLiteral("spekra.framework/spekra"), QStringLiteral(QV_ZENVIK_DIR));
    try {
        (void)EngineExports::bind(other, QStringLiteral("/the/paths/tried"));
        FAIL() << "bound a library without the exports";
    } catch (const std::invalid_argument& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("bridge_content_hash"), std::string::npos) << text;
        EXPECT_NE(text.find("libspekra.so"), std::string::npos) << text;
        EXPECT_NE(text.find("/the/paths/tried"), std::string::npos) << text;
    }
}

TEST(BridgeCalls, RepliesOfEveryActionBecomeTheirValueOrException) {
    initStub();
    const Stub stub;
    const struct {
        const char* what;
        std::function<void()> call;
        std::string expected; // type: text
    } cases[] = {
        {"sync error reply without a decoder", [] { (void)api::coin::newCoin(std::nullopt); },
         "BridgeReplyError: an error reply arrived for an operation without an error decoder: 01 0b 00 00 00 "
         "62 61 64"},
        {"sync action 4", [] { (void)api::coin::setLwd(Coin{}, 0, "u"); },
         "BridgeReplyError: unsupported bridge action 4"},
        {"async action 4", [] { (void)runTask(api::coin::setAccount(Coin{}, 1)); },
         "BridgeReplyError: unsupported bridge action 4"},
        {"async error reply", [] { (void)runTask(api::network::getCurrentHeight(Coin{})); },
         "EngineException(no server reachable)"},
        {"engine fault", [] { (void)runTask(api::sync::getDbHeight(Coin{})); },
         "EnginePanicException(engine fault: index out of range)"},
        {"a reply too short", [] { (void)runTask(api::pay::broadcastTransaction(1, {}, Coin{})); },
         "RangeError"},
        {"a sync id the stub leaves out", [] { (void)api::account::receiversFromUa("u1", Coin{}); },
         "EnginePanicException(not implemented: 129)"},
    };
    for (const auto& c : cases) {
        std::string got = "no exception";
        try {
            c.call();
        } catch (const EngineException& e) {
            got = e.toString();
        } catch (const EnginePanicException& e) {
            got = e.toString();
        } catch (const BridgeReplyError& e) {
            got = std::string("BridgeReplyError: ") + e.what();
        } catch (const ::zenvik::wire::RangeError&) {
            got = "RangeError";
        }
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.what;
    }
    EXPECT_EQ(stub.unfreedReplies(), 0) << "every synchronous reply went back to the engine";
}

TEST(BridgeCalls, ArgumentsGoInTheOperationsOrder) {
    initStub();
    const Stub stub;
    Coin ctx;
    ctx.account = 3;
    ctx.dbFilepath = "/w/zec.v2.db";
    const auto ctxBytes = bytesOf(ctx);
    auto attempt = [](auto&& call) {
        try {
            call();
        } catch (const std::exception&) {
            // the stub faults most of these; only the arguments matter here
        }
    };
    attempt([&] { runTask(api::account::getAccountSeed(7, ctx)); });
    attempt([&] { runTask(api::account::getAccountUfvk(7, 7, ctx)); });
    attempt([&] { runTask(api::account::getTxDetails(9, ctx)); });
    attempt([&] { runTask(api::account::resetSync(7, ctx)); });
    attempt([&] { runTask(api::coin::setAccount(ctx, 7)); });
    attempt([&] { runTask(api::coin::setUseTor(ctx, true)); });
    attempt([&] { api::coin::setLwd(ctx, 0, "http://127.0.0.1:1"); });
    attempt([&] { api::coin::newCoin(std::nullopt); });
    attempt([&] { runTask(api::sync::cancelSync()); });
    attempt([&] { MempoolImpl::create(); });
    attempt([&] { runTask(TransparentScannerImpl::newInstance()); });

    EXPECT_EQ(stub.argsOf(61), concat({bytesOf(std::uint32_t{7}), ctxBytes}));
    EXPECT_EQ(stub.argsOf(62), concat({bytesOf(std::uint32_t{7}), bytesOf(std::uint8_t{7}), ctxBytes}));
    EXPECT_EQ(stub.argsOf(79), concat({bytesOf(std::uint32_t{9}), ctxBytes}));
    EXPECT_EQ(stub.argsOf(136), concat({bytesOf(std::uint32_t{7}), ctxBytes}));
    EXPECT_EQ(stub.argsOf(25), concat({ctxBytes, bytesOf(std::uint32_t{7})}));
    EXPECT_EQ(stub.argsOf(28), concat({ctxBytes, bytesOf(true)}));
    EXPECT_EQ(stub.argsOf(26),
              concat({ctxBytes, bytesOf(std::uint8_t{0}), bytesOf(std::string("http://127.0.0.1:1"))}));
    EXPECT_EQ(stub.argsOf(23), (std::vector<std::uint8_t>{0})) << "new of Coin sends one byte";
    EXPECT_TRUE(stub.argsOf(18).empty());
    EXPECT_TRUE(stub.argsOf(8).empty());
    EXPECT_TRUE(stub.argsOf(11).empty());

    auto stream = api::sync::synchronize({4}, 2000000, 10000, 100, 200, false, ctx);
    waitUntil([&] { return stream.isEnded(); });
    const auto sync = stub.argsOf(159);
    ::zenvik::wire::Reader r(sync.data(), sync.size());
    EXPECT_FALSE(read(r, Tag<std::string>{}).empty()) << "the sink comes first";
    EXPECT_EQ(read(r, Tag<std::vector<std::uint32_t>>{}), std::vector<std::uint32_t>{4});
    for (std::uint32_t expected : {2000000u, 10000u, 100u, 200u})
        EXPECT_EQ(read(r, Tag<std::uint32_t>{}), expected);
    EXPECT_FALSE(read(r, Tag<bool>{}));
    EXPECT_EQ(read(r, Tag<Coin>{}), ctx) << "ctx comes last";
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(BridgeStreams, AnErrorFirstIsEmittedAndEndsTheStream) {
    initStub();
    auto stream = api::sync::synchronize({1}, 100, 10000, 100, 200, false, Coin{});
    std::vector<SyncProgress> items;
    std::vector<std::string> errors;
    bool done = false;
    auto sub = stream.listen([&](const SyncProgress& p) { items.push_back(p); },
                             [&](std::exception_ptr e) {
                                 try {
                                     std::rethrow_exception(e);
                                 } catch (const EngineException& x) {
                                     errors.push_back(x.toString());
                                 }
                             },
                             [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(errors, (std::vector<std::string>{"EngineException(sync failed: server unreachable)"}));
}

TEST(BridgeStreams, AStreamThatEndsEmptyEndsWithNoItemAndTheMempoolGoesWithItsLastOwner) {
    initStub();
    const Stub stub;
    auto mempool = MempoolImpl::create();
    EXPECT_EQ(mempool->sizeHint(), 128);
    EXPECT_EQ(stub.liveObjects(), 1);
    auto stream = mempool->run(Coin{});
    int items = 0;
    bool done = false;
    auto sub = stream.listen([&](const MempoolMsg&) { ++items; }, {}, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(items, 0);
    EXPECT_EQ(stub.liveObjects(), 1) << "the application still holds it";
    mempool.reset();
    EXPECT_EQ(stub.liveObjects(), 0);
}

TEST(BridgeStreams, ItemsWaitForTheListenerAndNothingArrivesAfterCancelling) {
    initStub();
    const Stub stub;
    auto scanner = runTask(TransparentScannerImpl::newInstance());
    EXPECT_EQ(scanner->sizeHint(), 4096);
    auto stream = scanner->run(3000000, 26, Coin{});
    ASSERT_TRUE(waitUntil([&] { return stream.bufferedCount() == 2; }));

    std::vector<std::string> lines;
    auto sub = stream.listen([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"})) << "buffered items come in their order";

    scanner.reset();
    EXPECT_EQ(stub.liveObjects(), 1) << "the running scan holds its own reference";
    sub.cancel();
    EXPECT_FALSE(stub.fn<bool (*)()>("zenvik_stub_post_late")()) << "the closed port refuses the post";
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.size(), 2u);
    stub.fn<void (*)()>("zenvik_stub_finish_scan")();
    ASSERT_TRUE(waitUntil([&] { return stub.liveObjects() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.size(), 2u);
}

} // namespace
