// The library's process-wide helpers and its daemon HTTP client, behind the seam.

#include "library_errors.h"
#include "monero_engine.h"

#include "common/base58.h"
#include "common/dns_utils.h"
#include "common/updates.h"
#include "common/util.h"
#include "cryptonote_basic/cryptonote_basic_impl.h"
#include "cryptonote_basic/cryptonote_format_utils.h"
#include "device/device.hpp"
#include "memwipe.h"
#include "misc_log_ex.h"
#include "mnemonics/electrum-words.h"
#include "net/http.h"
#include "wallet/wallet2.h"

#include <boost/filesystem.hpp>

#include <cstring>
#include <mutex>

namespace monero_wallet {
namespace library {
namespace {

cryptonote::network_type toLibrary(NetworkType nettype) {
    return static_cast<cryptonote::network_type>(nettype);
}

template <typename Pod> Key keyOf(const Pod& pod) {
    static_assert(sizeof(Pod) == 32);
    Key key;
    std::memcpy(key.data(), &pod, key.size());
    return key;
}

} // namespace

unsigned decimalPoint() {
    return cryptonote::get_default_decimal_point();
}

void randomBytes(unsigned char* out, std::size_t size) {
    crypto::rand(size, out);
}

std::optional<ParsedAddress> parseAddress(const std::string& text, NetworkType nettype) {
    try {
        cryptonote::address_parse_info info;
        if (!cryptonote::get_account_address_from_str(info, toLibrary(nettype), text))
            return std::nullopt;
        ParsedAddress parsed;
        parsed.spendPublicKey = keyOf(info.address.m_spend_public_key);
        parsed.viewPublicKey = keyOf(info.address.m_view_public_key);
        parsed.isSubaddress = info.is_subaddress;
        if (info.has_payment_id) {
            std::array<unsigned char, 8> id;
            std::memcpy(id.data(), info.payment_id.data, id.size());
            parsed.paymentId = id;
        }
        return parsed;
    } catch (...) {
        return std::nullopt;
    }
}

std::string base58(const Key& bytes) {
    return tools::base58::encode(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<Key> publicKeyOf(const Key& secretBytes) {
    crypto::secret_key secret;
    std::memcpy(secret.data, secretBytes.data(), secretBytes.size());
    crypto::public_key pub;
    const bool ok = crypto::secret_key_to_public_key(secret, pub);
    memwipe(&secret, sizeof secret);
    if (!ok)
        return std::nullopt;
    return keyOf(pub);
}

std::optional<LegacySeed> decodeLegacySeed(const std::string& words) {
    try {
        crypto::secret_key key;
        std::string language;
        const bool ok = crypto::ElectrumWords::words_to_bytes(
            epee::wipeable_string(words.data(), words.size()), key, language);
        if (!ok) {
            memwipe(&key, sizeof key);
            return std::nullopt;
        }
        LegacySeed seed;
        std::memcpy(seed.key.data(), key.data, seed.key.size());
        memwipe(&key, sizeof key);
        seed.language = language;
        return seed;
    } catch (...) {
        return std::nullopt;
    }
}

Key decryptSeedKey(const Key& keyBytes, const std::string& offset) {
    crypto::secret_key key;
    std::memcpy(key.data, keyBytes.data(), keyBytes.size());
    crypto::secret_key plain =
        cryptonote::decrypt_key(key, epee::wipeable_string(offset.data(), offset.size()));
    Key out;
    std::memcpy(out.data(), plain.data, out.size());
    memwipe(&key, sizeof key);
    memwipe(&plain, sizeof plain);
    return out;
}

Key passwordKey(const std::string& password, std::uint64_t kdfRounds) {
    crypto::chacha_key key;
    crypto::generate_chacha_key(password.data(), password.size(), key, kdfRounds);
    Key out;
    std::memcpy(out.data(), key.data(), out.size());
    memwipe(&key, sizeof key);
    return out;
}

std::string addressText(NetworkType nettype, const Key& spendPublicKey, const Key& viewPublicKey,
                        bool isSubaddress, const std::optional<std::array<unsigned char, 8>>& paymentId) {
    cryptonote::account_public_address address;
    std::memcpy(address.m_spend_public_key.data, spendPublicKey.data(), spendPublicKey.size());
    std::memcpy(address.m_view_public_key.data, viewPublicKey.data(), viewPublicKey.size());
    const auto type = static_cast<cryptonote::network_type>(nettype);
    if (paymentId) {
        crypto::hash8 id;
        std::memcpy(id.data, paymentId->data(), paymentId->size());
        return cryptonote::get_account_integrated_address_as_str(type, address, id);
    }
    return cryptonote::get_account_address_as_str(type, isSubaddress, address);
}

std::string defaultDataDir() {
    return tools::get_default_data_dir();
}

std::optional<std::string> loadFile(const std::string& path, std::size_t maxSize) {
    try {
        std::string content;
        if (!tools::wallet2::load_from_file(path, content, maxSize))
            return std::nullopt;
        return content;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string englishLanguageName() {
    return crypto::ElectrumWords::get_english_name_for("English");
}

WalletFiles walletFiles(const std::string& path) {
    WalletFiles files;
    try {
        tools::wallet2::wallet_exists(path, files.keysFileExists, files.walletFileExists);
    } catch (...) {
    }
    return files;
}

std::string sharedRingDatabase(NetworkType nettype) {
    boost::filesystem::path dir = tools::get_default_data_dir();
    dir = dir.remove_filename();
    dir /= ".shared-ringdb";
    if (nettype == NetworkType::Testnet)
        dir /= "testnet";
    else if (nettype == NetworkType::Stagenet)
        dir /= "stagenet";
    return dir.string();
}

bool verifyPassword(const std::string& keysFile, const std::string& password, bool noSpendKey,
                    std::uint64_t kdfRounds) {
    try {
        const epee::wipeable_string secret(password.data(), password.size());
        return tools::wallet2::verify_password(keysFile, secret, noSpendKey, hw::get_device("default"),
                                               kdfRounds);
    } catch (...) {
        return false;
    }
}

std::optional<DeviceQuery> queryDevice(const std::string& keysFile, const std::string& password,
                                       std::uint64_t kdfRounds) {
    try {
        hw::device::device_type type = hw::device::device_type::SOFTWARE;
        const epee::wipeable_string secret(password.data(), password.size());
        const bool opened = tools::wallet2::query_device(type, keysFile, secret, kdfRounds);
        return DeviceQuery{opened, static_cast<DeviceType>(type)};
    } catch (...) {
        return std::nullopt;
    }
}

void setStrictFilePermissions() {
    tools::set_strict_default_file_permissions(true);
}

void initLogging(const char* argv0, const char* defaultLogBaseName, const std::string& logPath, bool console,
                 std::size_t maxFileSize, std::size_t maxFiles) {
    try {
        epee::string_tools::set_module_name_and_folder(argv0 ? argv0 : "");
        const std::string file = logPath.empty()
                                     ? mlog_get_default_log_path(defaultLogBaseName ? defaultLogBaseName : "")
                                     : logPath;
        mlog_configure(file, console, maxFileSize, maxFiles);
    } catch (...) {
    }
}

void log(LogLevel level, const std::string& category, const std::string& message) {
    const char* cat = category.c_str();
    switch (level) {
    case LogLevel::Trace:
        MCLOG(el::Level::Trace, cat, el::Color::Default, message);
        break;
    case LogLevel::Debug:
        MCLOG(el::Level::Debug, cat, el::Color::Default, message);
        break;
    case LogLevel::Info:
        MCLOG(el::Level::Info, cat, el::Color::Default, message);
        break;
    case LogLevel::Warning:
        MCLOG(el::Level::Warning, cat, el::Color::Default, message);
        break;
    case LogLevel::Error:
        MCLOG(el::Level::Error, cat, el::Color::Default, message);
        break;
    }
}

void setLogLevel(int level) {
    mlog_set_log_level(level);
}
void setLogCategories(const std::string& categories) {
    mlog_set_log(categories.c_str());
}

bool isLocalAddress(const std::string& address) {
    try {
        return tools::is_local_address(address);
    } catch (const std::exception& e) {
        log(LogLevel::Error, "WalletAPI", std::string("error: ") + e.what());
        return false;
    }
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parseSubaddressLookahead(const std::string& text) {
    try {
        const auto parsed = tools::parse_subaddress_lookahead(text);
        if (!parsed)
            return std::nullopt;
        return std::make_pair(parsed->first, parsed->second);
    } catch (...) {
        return std::nullopt;
    }
}

void onStartup() {
    tools::on_startup();
    tools::disable_core_dumps();
}

OpenAliasAnswer resolveOpenAlias(const std::string& name) {
    OpenAliasAnswer answer;
    try {
        answer.addresses = tools::dns_utils::addresses_from_url(name, answer.dnssecValid);
    } catch (...) {
        answer = {};
    }
    return answer;
}

std::optional<UpdateInfo> checkUpdates(const std::string& software, const std::string& buildTag) {
    try {
        UpdateInfo info;
        if (!tools::check_updates(software, buildTag, info.version, info.hash))
            return std::nullopt;
        return info;
    } catch (...) {
        return std::nullopt;
    }
}

int compareVersions(const std::string& a, const std::string& b) {
    return tools::vercmp(a.c_str(), b.c_str());
}

std::string updateUrl(const std::string& software, const std::string& subdir, const std::string& buildTag,
                      const std::string& version, bool user) {
    return tools::get_update_url(software, subdir, buildTag, version, user);
}

} // namespace library

struct DaemonClient::State {
    std::mutex lock;
    net::http::client client;
};

DaemonClient::DaemonClient() : m_state(std::make_unique<State>()) {}
DaemonClient::~DaemonClient() = default;

void DaemonClient::setServer(const std::string& address) {
    std::lock_guard guard(m_state->lock);
    try {
        m_state->client.set_server(
            address, boost::none,
            epee::net_utils::ssl_options_t(epee::net_utils::ssl_support_t::e_ssl_support_autodetect));
    } catch (...) {
    }
}

void DaemonClient::setProxy(const std::string& address) {
    std::lock_guard guard(m_state->lock);
    try {
        m_state->client.disconnect();
        m_state->client.set_proxy(address);
    } catch (...) {
    }
}

std::optional<DaemonClient::Answer> DaemonClient::post(const std::string& path, const std::string& body,
                                                       int timeoutMs) {
    std::lock_guard guard(m_state->lock);
    try {
        const epee::net_utils::http::http_response_info* response = nullptr;
        if (!m_state->client.invoke_post(path, body, std::chrono::milliseconds(timeoutMs), &response) ||
            !response)
            return std::nullopt;
        return Answer{response->m_response_code, response->m_body};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace monero_wallet
