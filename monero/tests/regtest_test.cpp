// The layer against real peers: monerod in regtest for the manager's daemon queries, and
// monero-wallet-rpc restoring the same material as the independent wallet.

#include "material.h"
#include "monero_regtest.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

using Monero::Wallet;
using Monero::WalletManagerFactory;
using namespace drazmel_test;

namespace {

// A daemon that answers every request with one fixed reply, on a loopback port of its own.
class FixedReplyServer {
public:
    explicit FixedReplyServer(std::string reply) : m_reply(std::move(reply)) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        listen(m_fd, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~FixedReplyServer() {
        m_done = true;
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }
    int requests() const { return m_requests; }

private:
    void serve() {
        while (!m_done) {
            const int client = accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[8192];
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
                // The client tries TLS first; a plain server hangs up on the handshake at once.
                if (request[0] == 0x16)
                    break;
            }
            if (!request.empty() && request[0] == 0x16) {
                close(client);
                continue;
            }
            ++m_requests;
            send(client, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    std::string m_reply;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

std::string reply(int code, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(code) +
           " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

class MoneroPeers : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (m_dir.path() + "/home").c_str(), 1);
        m_manager = WalletManagerFactory::getWalletManager();
    }
    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }

    qv::test::MoneroTempDir m_dir;
    Monero::WalletManager* m_manager = nullptr;
};

TEST_F(MoneroPeers, ManagerReadsTheDaemonAsItAnswers) {
    qv::test::MoneroRegtest node(m_dir.path());
    ASSERT_TRUE(node.started()) << node.error();
    node.generateBlocks(3, kAddress);
    m_manager->setDaemonAddress(node.rpcAddress());

    const auto info = node.call("/getinfo");
    EXPECT_EQ(m_manager->blockchainHeight(), info["height"].get<uint64_t>());
    EXPECT_EQ(m_manager->blockchainHeight(), 4u);
    EXPECT_EQ(m_manager->blockchainTargetHeight(),
              std::max(info["height"].get<uint64_t>(), info["target_height"].get<uint64_t>()));
    EXPECT_EQ(m_manager->networkDifficulty(), info["difficulty"].get<uint64_t>());
    EXPECT_EQ(m_manager->blockTarget(), info["target"].get<uint64_t>());
    uint32_t version = 0;
    EXPECT_TRUE(m_manager->connected(&version));
    EXPECT_EQ(version, node.rpc("get_version")["version"].get<uint32_t>());
    EXPECT_TRUE(m_manager->connected(nullptr));
    EXPECT_FALSE(m_manager->isMining());
    EXPECT_EQ(m_manager->miningHashRate(), 0.0);
}

TEST_F(MoneroPeers, ThePreMinedChainStartsPastTheFirstSpendHeight) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    m_manager->setDaemonAddress(node.rpcAddress());
    EXPECT_EQ(m_manager->blockchainHeight(), 101u);
    // Its blocks pay the test wallet.
    const auto header = node.rpc("get_block_header_by_height", {{"height", 100}})["block_header"];
    EXPECT_GT(header["reward"].get<uint64_t>(), 0u);
    const auto block = node.rpc("get_block", {{"height", 100}});
    EXPECT_FALSE(block["miner_tx_hash"].get<std::string>().empty());
}

TEST_F(MoneroPeers, ManagerGivesNothingForAFailingDaemon) {
    for (const std::string& answer :
         {reply(500, R"({"height": 7, "status": "OK"})"), reply(200, "not json"), reply(200, "[1, 2]")}) {
        FixedReplyServer server(answer);
        m_manager->setDaemonAddress("127.0.0.1:" + std::to_string(server.port()));
        uint32_t version = 99;
        EXPECT_FALSE(m_manager->connected(&version)) << answer;
        EXPECT_EQ(version, 99u);
        EXPECT_EQ(m_manager->blockchainHeight(), 0u) << answer;
        EXPECT_EQ(m_manager->blockchainTargetHeight(), 0u);
        EXPECT_EQ(m_manager->networkDifficulty(), 0u);
        EXPECT_EQ(m_manager->blockTarget(), 0u);
        EXPECT_FALSE(m_manager->isMining());
        EXPECT_FALSE(m_manager->startMining(kAddress));
        EXPECT_FALSE(m_manager->stopMining());
        EXPECT_GE(server.requests(), 1);
    }
    m_manager->setDaemonAddress("127.0.0.1:" + std::to_string(qv::test::freeLoopbackPort()));
    EXPECT_EQ(m_manager->blockchainHeight(), 0u);
    EXPECT_FALSE(m_manager->connected());
}

TEST_F(MoneroPeers, RestoresTheSameWalletsAsTheIndependentWallet) {
    qv::test::MoneroWalletRpc rpc(m_dir.path());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    struct Restored {
        std::string address, spendKey, viewKey;
    };
    auto restoreThere = [&](const std::string& name, const std::string& offset) {
        rpc.rpc("restore_deterministic_wallet", {{"filename", name},
                                                 {"password", ""},
                                                 {"seed", kWords},
                                                 {"seed_offset", offset},
                                                 {"restore_height", 0}});
        return Restored{rpc.rpc("get_address")["address"],
                        rpc.rpc("query_key", {{"key_type", "spend_key"}})["key"],
                        rpc.rpc("query_key", {{"key_type", "view_key"}})["key"]};
    };
    const Restored plain = restoreThere("plain", "");
    const Restored peppered = restoreThere("peppered", "pepper");
    EXPECT_EQ(plain.address, kAddress);
    EXPECT_NE(peppered.address, plain.address);

    auto expectSame = [&](Wallet* wallet, const Restored& there, bool viewOnly, const char* what) {
        EXPECT_EQ(wallet->status(), Wallet::Status_Ok) << what << ": " << wallet->errorString();
        EXPECT_EQ(wallet->address(), there.address) << what;
        EXPECT_EQ(wallet->secretViewKey(), there.viewKey) << what;
        EXPECT_EQ(wallet->secretSpendKey(), viewOnly ? std::string(64, '0') : there.spendKey) << what;
        EXPECT_EQ(wallet->watchOnly(), viewOnly) << what;
        EXPECT_TRUE(m_manager->closeWallet(wallet, false));
    };
    expectSame(m_manager->recoveryWallet(at("words"), "", kWords, Monero::MAINNET, 0, 1, ""), plain, false,
               "words");
    expectSame(m_manager->recoveryWallet(at("offset"), "", kWords, Monero::MAINNET, 0, 1, "pepper"), peppered,
               false, "words with an offset");
    expectSame(m_manager->createWalletFromKeys(at("full"), "", "English", Monero::MAINNET, 0,
                                               peppered.address, peppered.viewKey, peppered.spendKey),
               peppered, false, "full keys");
    expectSame(m_manager->createWalletFromKeys(at("view"), "", "English", Monero::MAINNET, 0,
                                               peppered.address, peppered.viewKey, ""),
               peppered, true, "view key");
    expectSame(m_manager->createDeterministicWalletFromSpendKey(at("spend"), "", "English", Monero::MAINNET,
                                                                0, plain.spendKey),
               plain, false, "spend key");
    expectSame(m_manager->createWalletFromKeys(at("spend-only"), "", "English", Monero::MAINNET, 0,
                                               plain.address, "", plain.spendKey),
               plain, false, "spend key with its address");

    // The same view-only wallet in the independent wallet answers the same address.
    rpc.rpc("generate_from_keys", {{"filename", "viewonly"},
                                   {"password", ""},
                                   {"address", peppered.address},
                                   {"viewkey", peppered.viewKey}});
    EXPECT_EQ(rpc.rpc("get_address")["address"], peppered.address);
}

TEST_F(MoneroPeers, AStoredWalletReopensWithItsAddressKeysAndRestoreHeight) {
    Wallet* wallet = m_manager->recoveryWallet(at("w"), "pw", kWords, Monero::MAINNET, 1234, 1, "");
    ASSERT_EQ(wallet->status(), Wallet::Status_Ok) << wallet->errorString();
    EXPECT_EQ(wallet->getRefreshFromBlockHeight(), 1234u);
    EXPECT_EQ(wallet->getSeedLanguage(), "English");
    ASSERT_TRUE(wallet->store("")) << wallet->errorString();
    ASSERT_TRUE(m_manager->closeWallet(wallet, true));

    Wallet* reopened = m_manager->openWallet(at("w"), "pw", Monero::MAINNET);
    ASSERT_EQ(reopened->status(), Wallet::Status_Ok) << reopened->errorString();
    EXPECT_EQ(reopened->address(), kAddress);
    EXPECT_EQ(reopened->secretSpendKey(), kSpendKey);
    EXPECT_EQ(reopened->secretViewKey(), kViewKey);
    EXPECT_EQ(reopened->getRefreshFromBlockHeight(), 1234u);
    EXPECT_TRUE(m_manager->closeWallet(reopened, false));

    // Restoring at height 0 leaves the start where the library puts it.
    Wallet* fromStart = m_manager->recoveryWallet(at("z"), "", kWords, Monero::MAINNET, 0, 1, "");
    EXPECT_EQ(fromStart->getRefreshFromBlockHeight(), 0u);
    EXPECT_TRUE(m_manager->closeWallet(fromStart, false));
}

} // namespace
