#include "wallet_manager.h"

#include "utils.h"
#include "wallet.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <regex>

namespace Monero {

namespace lib = monero_wallet::library;
using detail::logLine;
using lib::LogLevel;

namespace {

constexpr int daemonTimeoutMs = 15000;

// One POST to the daemon with a JSON body; the answer's JSON only when it came with code 200 and parsed.
std::optional<nlohmann::json> ask(monero_wallet::DaemonClient& daemon, const std::string& path,
                                  const nlohmann::json& request) {
    const auto answer = daemon.post(path, request.dump(), daemonTimeoutMs);
    if (!answer || answer->httpCode != 200)
        return std::nullopt;
    auto body = nlohmann::json::parse(answer->body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}

template <typename T> std::optional<T> field(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<nlohmann::json> getInfo(monero_wallet::DaemonClient& daemon) {
    return ask(daemon, "/getinfo", nlohmann::json::object());
}

} // namespace

WalletManagerImpl::WalletManagerImpl() {}

WalletManager* WalletManagerFactory::getWalletManager() {
    static WalletManagerImpl* manager = [] {
        // From here on every file and folder the process makes is its owner's alone.
        lib::setStrictFilePermissions();
        return new WalletManagerImpl();
    }();
    return manager;
}

void WalletManagerFactory::setLogLevel(int level) {
    lib::setLogLevel(level);
}
void WalletManagerFactory::setLogCategories(const std::string& categories) {
    lib::setLogCategories(categories);
}

// ---- creating ----

Wallet* WalletManagerImpl::createWallet(const std::string& path, const std::string& password,
                                        const std::string& language, NetworkType nettype,
                                        uint64_t kdfRounds) {
    auto* wallet = new WalletImpl(nettype, kdfRounds);
    wallet->create(path, password, language);
    return wallet;
}

Wallet* WalletManagerImpl::openWallet(const std::string& path, const std::string& password,
                                      NetworkType nettype, uint64_t kdfRounds, WalletListener* listener) {
    auto* wallet = new WalletImpl(nettype, kdfRounds);
    wallet->setListener(listener);
    if (listener)
        listener->onSetWallet(wallet);
    wallet->open(path, password);
    try {
        wallet->addressBook()->refresh();
    } catch (const std::exception&) {
        // A wallet that did not open has no book to show; its status already says why.
    }
    return wallet;
}

Wallet* WalletManagerImpl::recoveryWallet(const std::string& path, const std::string& password,
                                          const std::string& mnemonic, NetworkType nettype,
                                          uint64_t restoreHeight, uint64_t kdfRounds,
                                          const std::string& seedOffset) {
    auto* wallet = new WalletImpl(nettype, kdfRounds);
    if (restoreHeight > 0)
        wallet->setRefreshFromBlockHeight(restoreHeight);
    wallet->recover(path, password, mnemonic, seedOffset);
    return wallet;
}

Wallet* WalletManagerImpl::recoveryWallet(const std::string& path, const std::string& mnemonic,
                                          NetworkType nettype, uint64_t restoreHeight) {
    return recoveryWallet(path, "", mnemonic, nettype, restoreHeight, 1, "");
}

Wallet* WalletManagerImpl::createWalletFromKeys(const std::string& path, const std::string& password,
                                                const std::string& language, NetworkType nettype,
                                                uint64_t restoreHeight, const std::string& addressString,
                                                const std::string& viewKeyString,
                                                const std::string& spendKeyString, uint64_t kdfRounds) {
    auto* wallet = new WalletImpl(nettype, kdfRounds);
    if (restoreHeight > 0)
        wallet->setRefreshFromBlockHeight(restoreHeight);
    wallet->recoverFromKeysWithPassword(path, password, language, addressString, viewKeyString,
                                        spendKeyString);
    return wallet;
}

Wallet* WalletManagerImpl::createDeterministicWalletFromSpendKey(
    const std::string& path, const std::string& password, const std::string& language, NetworkType nettype,
    uint64_t restoreHeight, const std::string& spendKeyString, uint64_t kdfRounds) {
    auto* wallet = new WalletImpl(nettype, kdfRounds);
    if (restoreHeight > 0)
        wallet->setRefreshFromBlockHeight(restoreHeight);
    wallet->recoverDeterministicWalletFromSpendKey(path, password, language, spendKeyString);
    return wallet;
}

Wallet* WalletManagerImpl::createWalletFromPolyseed(const std::string& path, const std::string& password,
                                                    NetworkType nettype, const std::string& mnemonic,
                                                    const std::string& passphrase, bool newWallet,
                                                    uint64_t restoreHeight, uint64_t kdfRounds) {
    auto* wallet = new WalletImpl(nettype, kdfRounds);
    wallet->createFromPolyseed(path, password, mnemonic, passphrase, newWallet, restoreHeight);
    return wallet;
}

Wallet* WalletManagerImpl::createWalletFromKeys(const std::string& path, const std::string& language,
                                                NetworkType nettype, uint64_t restoreHeight,
                                                const std::string& addressString,
                                                const std::string& viewKeyString,
                                                const std::string& spendKeyString) {
    return createWalletFromKeys(path, "", language, nettype, restoreHeight, addressString, viewKeyString,
                                spendKeyString, 1);
}

Wallet* WalletManagerImpl::createWalletFromDevice(const std::string& path, const std::string& password,
                                                  NetworkType nettype, const std::string& deviceName,
                                                  uint64_t restoreHeight,
                                                  const std::string& subaddressLookahead, uint64_t kdfRounds,
                                                  WalletListener* listener) {
    auto* wallet = new WalletImpl(nettype, kdfRounds);
    wallet->setListener(listener);
    if (listener)
        listener->onSetWallet(wallet);
    wallet->setRefreshFromBlockHeight(restoreHeight > 0 ? restoreHeight : wallet->estimateBlockChainHeight());
    if (const auto lookahead = lib::parseSubaddressLookahead(subaddressLookahead))
        wallet->setSubaddressLookahead(lookahead->first, lookahead->second);
    wallet->recoverFromDevice(path, password, deviceName);
    return wallet;
}

bool WalletManagerImpl::closeWallet(Wallet* wallet, bool store) {
    auto* impl = dynamic_cast<WalletImpl*>(wallet);
    if (!impl)
        return false;
    if (!impl->close(store)) {
        m_errorString = impl->errorString();
        return false;
    }
    delete impl;
    return true;
}

// ---- wallet files ----

bool WalletManagerImpl::walletExists(const std::string& path) {
    return lib::walletFiles(path).keysFileExists;
}

bool WalletManagerImpl::verifyWalletPassword(const std::string& keysFileName, const std::string& password,
                                             bool noSpendKey, uint64_t kdfRounds) const {
    return lib::verifyPassword(keysFileName, password, noSpendKey, kdfRounds);
}

bool WalletManagerImpl::queryWalletDevice(Wallet::Device& deviceType, const std::string& keysFileName,
                                          const std::string& password, uint64_t kdfRounds) const {
    const auto answer = lib::queryDevice(keysFileName, password, kdfRounds);
    if (!answer)
        return false;
    deviceType = static_cast<Wallet::Device>(answer->device);
    return answer->opened;
}

namespace {

// Walks one folder and, depth first, the folders below it, without following links to folders. A folder
// that cannot be read is logged and skipped; the walk goes on with the rest.
void findWalletsIn(const std::filesystem::path& folder, std::vector<std::string>& result) {
    namespace fs = std::filesystem;
    static const std::regex keysName("(.*)\\.(keys)$");
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        logLine(LogLevel::Error, "findWallets: cannot read " + folder.string() + ": " + error.message());
        return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const fs::directory_entry& entry = *it;
        std::error_code statError;
        if (entry.is_symlink(statError) == false && entry.is_directory(statError)) {
            findWalletsIn(entry.path(), result);
            continue;
        }
        if (!entry.is_regular_file(statError))
            continue;
        const std::string name = entry.path().filename().string();
        logLine(LogLevel::Trace, "Checking filename: " + name);
        std::smatch match;
        if (!std::regex_match(name, match, keysName))
            continue;
        const fs::path candidate = entry.path().parent_path() / match[1].str();
        std::error_code existsError;
        if (fs::exists(fs::symlink_status(candidate, existsError))) {
            logLine(LogLevel::Trace, "Found wallet: " + candidate.string());
            result.push_back(candidate.string());
        }
    }
    if (error)
        logLine(LogLevel::Error, "findWallets: cannot read " + folder.string() + ": " + error.message());
}

} // namespace

std::vector<std::string> WalletManagerImpl::findWallets(const std::string& path) {
    std::vector<std::string> result;
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        findWalletsIn(path, result);
    return result;
}

std::string WalletManagerImpl::errorString() const {
    return m_errorString;
}

// ---- daemon queries ----

void WalletManagerImpl::setDaemonAddress(const std::string& address) {
    m_daemon.setServer(address);
}

bool WalletManagerImpl::setProxy(const std::string& address) {
    m_daemon.setProxy(address);
    return true;
}

bool WalletManagerImpl::connected(uint32_t* version) {
    const auto answer =
        ask(m_daemon, "/json_rpc", {{"jsonrpc", "2.0"}, {"id", 0}, {"method", "get_version"}});
    if (!answer)
        return false;
    const auto result = answer->find("result");
    if (result == answer->end() || !result->is_object())
        return false;
    const auto found = field<uint32_t>(*result, "version");
    if (!found)
        return false;
    if (version)
        *version = *found;
    return true;
}

uint64_t WalletManagerImpl::blockchainHeight() {
    const auto info = getInfo(m_daemon);
    return info ? field<uint64_t>(*info, "height").value_or(0) : 0;
}

uint64_t WalletManagerImpl::blockchainTargetHeight() {
    const auto info = getInfo(m_daemon);
    if (!info)
        return 0;
    const auto height = field<uint64_t>(*info, "height");
    const auto target = field<uint64_t>(*info, "target_height");
    if (!height || !target)
        return 0;
    return std::max(*height, *target);
}

uint64_t WalletManagerImpl::networkDifficulty() {
    const auto info = getInfo(m_daemon);
    return info ? field<uint64_t>(*info, "difficulty").value_or(0) : 0;
}

uint64_t WalletManagerImpl::blockTarget() {
    const auto info = getInfo(m_daemon);
    return info ? field<uint64_t>(*info, "target").value_or(0) : 0;
}

double WalletManagerImpl::miningHashRate() {
    const auto status = ask(m_daemon, "/mining_status", nlohmann::json::object());
    if (!status || !field<bool>(*status, "active").value_or(false))
        return 0.0;
    return field<double>(*status, "speed").value_or(0.0);
}

bool WalletManagerImpl::isMining() {
    const auto status = ask(m_daemon, "/mining_status", nlohmann::json::object());
    return status && field<bool>(*status, "active").value_or(false);
}

bool WalletManagerImpl::startMining(const std::string& address, uint32_t threads, bool backgroundMining,
                                    bool ignoreBattery) {
    const auto answer = ask(m_daemon, "/start_mining",
                            {{"miner_address", address},
                             {"threads_count", threads},
                             {"do_background_mining", backgroundMining},
                             {"ignore_battery", ignoreBattery}});
    return answer && field<std::string>(*answer, "status") == "OK";
}

bool WalletManagerImpl::stopMining() {
    const auto answer = ask(m_daemon, "/stop_mining", nlohmann::json::object());
    return answer && field<std::string>(*answer, "status") == "OK";
}

std::string WalletManagerImpl::resolveOpenAlias(const std::string& address, bool& dnssecValid) const {
    const auto answer = lib::resolveOpenAlias(address);
    dnssecValid = answer.dnssecValid;
    return answer.addresses.empty() ? std::string() : answer.addresses.front();
}

std::tuple<bool, std::string, std::string, std::string, std::string>
WalletManager::checkUpdates(const std::string& software, std::string subdir, const char* buildtag,
                            const char* currentVersion) {
    std::string buildTag = buildtag ? buildtag : "";
    if (!buildtag) {
        buildTag = "source";
        subdir = "source";
    }
    logLine(LogLevel::Debug, "Checking for a new " + software + " version for " + buildTag);
    const auto found = lib::checkUpdates(software, buildTag);
    if (!found)
        return {false, "", "", "", ""};
    // The library this layer runs on; a caller that names no version is compared with it.
    const std::string current = currentVersion ? currentVersion : "0.18.0.0";
    if (lib::compareVersions(current, found->version) >= 0)
        return {false, "", "", "", ""};
    const std::string userUrl = lib::updateUrl(software, subdir, buildTag, found->version, true);
    const std::string autoUrl = lib::updateUrl(software, subdir, buildTag, found->version, false);
    lib::log(LogLevel::Info, "global",
             "Version " + found->version + " of " + software + " for " + buildTag +
                 " is available: " + userUrl + ", SHA256 hash " + found->hash);
    return {true, found->version, found->hash, userUrl, autoUrl};
}

} // namespace Monero
