// The library's exports against a real gRPC client on loopback.
#include "daemon_log.h"
#include "mweb.h"
#include "mwebd.grpc.pb.h"
#include "standin_daemon.h"
#include "store_lock.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/mweb-test-XXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        if (m_path.is_absolute() && m_path.string().starts_with("/tmp/mweb-test-"))
            fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::unique_ptr<Rpc::Stub> stubFor(int port) {
    return Rpc::NewStub(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
}

grpc::Status status(int port, StatusResponse* reply) {
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + 5s);
    StatusRequest req;
    return stubFor(port)->Status(&ctx, req, reply);
}

// One unary call with an empty request.
template <class Request, class Response>
grpc::Status callEmpty(Rpc::Stub& stub,
                       grpc::Status (Rpc::Stub::*method)(grpc::ClientContext*, const Request&, Response*)) {
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + 5s);
    Response response;
    return (stub.*method)(&ctx, Request{}, &response);
}

struct Started {
    int port = 0;
    std::string error;
};

Started start(const std::string& chain, const fs::path& dir, const std::string& peer = {}) {
    char* error = nullptr;
    Started s;
    s.port = StartServer(chain.c_str(), dir.c_str(), peer.c_str(), &error);
    if (error != nullptr) {
        s.error = error;
        std::free(error); // the library hands its message over; it is the caller's to free
    }
    return s;
}

class MwebExports : public ::testing::Test {
protected:
    void TearDown() override { StopServer(); }
    TempDir m_dir;
};

TEST_F(MwebExports, StatusAnswersAllZeroOnLoopbackAndEmptyChainIsMainnet) {
    const Started s = start("", m_dir.path());
    ASSERT_GT(s.port, 0) << s.error;
    EXPECT_TRUE(s.error.empty());
    StatusResponse reply;
    reply.set_block_time(99);
    const grpc::Status st = status(s.port, &reply);
    ASSERT_TRUE(st.ok()) << st.error_message();
    EXPECT_EQ(reply.block_header_height(), 0);
    EXPECT_EQ(reply.mweb_header_height(), 0);
    EXPECT_EQ(reply.mweb_utxos_height(), 0);
    EXPECT_EQ(reply.block_time(), 0u);
    const std::string log = readFile(mweb::DaemonLog::pathIn(m_dir.path()));
    EXPECT_NE(log.find("chain=mainnet"), std::string::npos) << log;
    EXPECT_NE(log.find("[DBG] Status"), std::string::npos) << log;
}

TEST_F(MwebExports, ChainNamesAndPeerReachTheLog) {
    struct Case {
        const char* chain;
        const char* logged;
    };
    for (const Case c : {Case{"regtest", "chain=regtest"}, Case{"testnet", "chain=testnet"},
                         Case{"litecoin", "chain=mainnet"}}) {
        TempDir dir;
        const Started s = start(c.chain, dir.path(), "127.0.0.1:19444");
        ASSERT_GT(s.port, 0) << s.error;
        const std::string log = readFile(mweb::DaemonLog::pathIn(dir.path()));
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("peer=127.0.0.1:19444"), std::string::npos) << log;
        StopServer();
    }
}

TEST_F(MwebExports, EveryOtherMethodIsUnimplementedWithTheReason) {
    const Started s = start("regtest", m_dir.path());
    ASSERT_GT(s.port, 0) << s.error;
    auto stub = stubFor(s.port);
    std::vector<grpc::Status> results = {
        callEmpty(*stub, &Rpc::Stub::Spent),
        callEmpty(*stub, &Rpc::Stub::Create),
        callEmpty(*stub, &Rpc::Stub::Broadcast),
        callEmpty(*stub, &Rpc::Stub::PsbtCreate),
        callEmpty(*stub, &Rpc::Stub::PsbtExtract),
        callEmpty(*stub, &Rpc::Stub::PsbtAddInput),
        callEmpty(*stub, &Rpc::Stub::PsbtAddRecipient),
        callEmpty(*stub, &Rpc::Stub::PsbtGetRecipients),
    };
    {
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + 5s);
        auto reader = stub->Utxos(&ctx, UtxosRequest{});
        Utxo u;
        EXPECT_FALSE(reader->Read(&u));
        results.push_back(reader->Finish());
    }
    for (const grpc::Status& st : results) {
        EXPECT_EQ(st.error_code(), grpc::StatusCode::UNIMPLEMENTED);
        EXPECT_EQ(st.error_message(), "MWEB light-client sync is not available in this build");
    }
}

TEST_F(MwebExports, SecondStartLeavesOnlyTheSecondPortAnswering) {
    const Started first = start("", m_dir.path());
    ASSERT_GT(first.port, 0) << first.error;
    StatusResponse reply;
    ASSERT_TRUE(status(first.port, &reply).ok());

    // The same data directory: the first daemon's store must be released for the second.
    const Started second = start("", m_dir.path());
    ASSERT_GT(second.port, 0) << second.error;
    EXPECT_TRUE(status(second.port, &reply).ok());
    if (second.port != first.port) {
        EXPECT_EQ(status(first.port, &reply).error_code(), grpc::StatusCode::UNAVAILABLE);
    }
}

TEST_F(MwebExports, StopTwiceIsHarmlessAndClosesThePort) {
    const Started s = start("", m_dir.path());
    ASSERT_GT(s.port, 0) << s.error;
    StopServer();
    StopServer();
    StatusResponse reply;
    EXPECT_EQ(status(s.port, &reply).error_code(), grpc::StatusCode::UNAVAILABLE);
    // The store lock is free again.
    EXPECT_NO_THROW(mweb::StoreLock(m_dir.path(), 0ms));
}

TEST_F(MwebExports, UnusableDataDirectoryGivesZeroAndTheMessage) {
    const fs::path file = m_dir.path() / "plain-file";
    std::ofstream(file) << "x";
    const Started s = start("", file / "data");
    EXPECT_EQ(s.port, 0);
    EXPECT_NE(s.error.find("cannot create data directory"), std::string::npos) << s.error;
    EXPECT_NE(s.error.find("Not a directory"), std::string::npos) << s.error;

    const Started empty = start("", "");
    EXPECT_EQ(empty.port, 0);
    EXPECT_EQ(empty.error, "no data directory given");
}

TEST_F(MwebExports, NullErrorCellOnFailureWritesNothing) {
    EXPECT_EQ(StartServer("", "", "", nullptr), 0);
}

// The store lock is waited for (the export waits 60 s), then the start fails with the reason.
TEST(StandInDaemon, StoreLockHeldElsewhereFailsAfterTheWait) {
    TempDir dir;
    const int fd = ::open(mweb::StoreLock::pathIn(dir.path()).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const auto begun = std::chrono::steady_clock::now();
    mweb::StandInDaemon::Options options;
    options.storeLockWait = 300ms;
    try {
        mweb::StandInDaemon daemon(mweb::DaemonConfig{mweb::Chain::mainnet, dir.path().string(), {}, {}},
                                   options);
        ADD_FAILURE() << "the daemon opened a store that another holds";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("is locked by another daemon"), std::string::npos) << e.what();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - begun, 300ms);

    // Released within the wait: the daemon opens its store.
    options.storeLockWait = 5s;
    std::thread release([fd] {
        std::this_thread::sleep_for(200ms);
        ::close(fd);
    });
    EXPECT_NO_THROW(
        mweb::StandInDaemon(mweb::DaemonConfig{mweb::Chain::mainnet, dir.path().string(), {}, {}}, options));
    release.join();
}

std::string gunzip(const fs::path& p) {
    gzFile f = gzopen(p.c_str(), "rb");
    if (f == nullptr)
        return {};
    std::string out;
    char buf[4096];
    int n = 0;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    gzclose(f);
    return out;
}

TEST(DaemonLog, RotatesIntoCompressedFilesAndKeepsTheNewest) {
    TempDir dir;
    {
        mweb::DaemonLog log(dir.path(), 1000, 3);
        for (int i = 0; i < 200; ++i)
            log.debug("line " + std::to_string(i) + std::string(40, '.'));
    }
    std::vector<fs::path> rotated;
    for (const auto& e : fs::directory_iterator(dir.path() / "logs"))
        if (e.path().extension() == ".gz")
            rotated.push_back(e.path());
    ASSERT_EQ(rotated.size(), 3u);
    std::sort(rotated.begin(), rotated.end());
    for (const auto& p : rotated) {
        const std::string text = gunzip(p);
        EXPECT_GE(text.size(), 1000u) << p;
        EXPECT_NE(text.find("[DBG] line "), std::string::npos) << p;
    }
    // The newest lines are kept; the oldest rotated files are gone.
    const std::string newest = gunzip(rotated.back()) + readFile(mweb::DaemonLog::pathIn(dir.path()));
    EXPECT_NE(newest.find("line 199"), std::string::npos);
    EXPECT_EQ(gunzip(rotated.front()).find("line 0."), std::string::npos);
}

} // namespace
