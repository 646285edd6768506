#pragma once
// Real Monero peers for the tests, Qt-free: Debian's monerod in regtest (offline, fixed difficulty 1) and
// monero-wallet-rpc as the independent wallet. Each runs on free 127.0.0.1 ports with its data, HOME and
// XDG folders inside the folder the test gives it; a child that dies is reported at once.

#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>
#include <vector>

namespace qv::test {

// A folder of its own below TMPDIR, removed with everything in it when the object goes away.
class MoneroTempDir {
public:
    MoneroTempDir();
    ~MoneroTempDir();
    MoneroTempDir(const MoneroTempDir&) = delete;
    MoneroTempDir& operator=(const MoneroTempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// One HTTP/1.1 POST to 127.0.0.1:port; code 0 when nothing answered.
struct LoopbackAnswer {
    int code = 0;
    std::string body;
};
LoopbackAnswer loopbackPost(int port, const std::string& path, const std::string& body,
                            int timeoutMs = 60000);
int freeLoopbackPort();

// A child program with its output in a log file; killed and reaped when the object goes away.
class MoneroChild {
public:
    MoneroChild() = default;
    ~MoneroChild();
    MoneroChild(const MoneroChild&) = delete;
    MoneroChild& operator=(const MoneroChild&) = delete;

    // Starts the program with HOME and the XDG folders below `home`. False when it could not be started.
    bool start(const std::string& program, const std::vector<std::string>& args, const std::string& home,
               const std::string& logFile);
    // Empty while it runs; otherwise how it ended and the last lines of its log.
    std::string exitReport();
    void stop();

private:
    pid_t m_pid = -1;
    std::string m_log;
};

// The certificate and key files (PEM) a node answers TLS with.
struct MoneroTls {
    std::string certificateFile;
    std::string keyFile;
};

class MoneroRegtest {
public:
    // Starts monerod with its data in `folder` (which must exist and stay for the node's life). With
    // `fromPremined`, the node starts on a copy of the chain made once per build tree (see
    // premined_chain.h): 100 blocks mined to the test wallet, so its first spend can come at once.
    // With `tls`, the node's RPC speaks TLS only; it is then reached by the wallet under test alone, and
    // `rpc` and `call` do not work on it.
    explicit MoneroRegtest(const std::string& folder, bool fromPremined = false,
                           const MoneroTls* tls = nullptr);
    // Stops the node cleanly, so that its chain is complete on disk.
    void stop();
    ~MoneroRegtest();

    bool started() const { return m_started; }
    const std::string& error() const { return m_error; }
    int rpcPort() const { return m_rpcPort; }
    std::string rpcAddress() const { return "127.0.0.1:" + std::to_string(m_rpcPort); }

    // A JSON-RPC call on /json_rpc: its "result"; throws std::runtime_error for an error or no answer.
    nlohmann::json rpc(const std::string& method,
                       const nlohmann::json& params = nlohmann::json::object()) const;
    // A plain JSON call such as "/getinfo".
    nlohmann::json call(const std::string& path, const nlohmann::json& body = nlohmann::json::object()) const;
    void generateBlocks(int count, const std::string& address) const;
    // Mines one block at a time until `txid` is in one: the pool may hold a new transaction back from
    // the next block for a while. False when it is still not mined after `maxBlocks`.
    bool mineTransaction(const std::string& txid, const std::string& address, int maxBlocks = 10) const;

private:
    MoneroChild m_child;
    int m_rpcPort = 0;
    bool m_started = false;
    std::string m_error;
};

class MoneroWalletRpc {
public:
    // Starts monero-wallet-rpc (mainnet-style addresses) with its wallets in `folder`: offline, or on the
    // daemon at `daemonAddress`, trusted.
    explicit MoneroWalletRpc(const std::string& folder, const std::string& daemonAddress = {});

    bool started() const { return m_started; }
    const std::string& error() const { return m_error; }
    nlohmann::json rpc(const std::string& method,
                       const nlohmann::json& params = nlohmann::json::object()) const;

private:
    MoneroChild m_child;
    int m_rpcPort = 0;
    bool m_started = false;
    std::string m_error;
};

} // namespace qv::test
