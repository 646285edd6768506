#include "wallet.h"

#include "polyseed.h"
#include "polyseed_record.h"
#include "trezor_key_images.h"
#include "utils.h"

#include <nlohmann/json.hpp>

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>

namespace Monero {

namespace lib = monero_wallet::library;
using detail::fromHex;
using detail::LockedKey;
using detail::logLine;
using detail::toHex;
using lib::LogLevel;
using monero_wallet::EngineError;
using monero_wallet::Key;

namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

void logFiles(const std::string& path, const monero_wallet::WalletFiles& files) {
    logLine(LogLevel::Trace, "wallet_path: " + path);
    logLine(LogLevel::Trace, std::string("keys_file_exists: ") + boolText(files.keysFileExists) +
                                 "  wallet_file_exists: " + boolText(files.walletFileExists));
}

bool parseKey(const std::string& text, LockedKey& key) {
    return fromHex(text, key.get().data(), key.get().size());
}

} // namespace

WalletListener::~WalletListener() = default;
Wallet::~Wallet() = default;

// ---- statics ----

std::string Wallet::displayAmount(uint64_t amount) {
    const unsigned point = lib::decimalPoint();
    std::string digits = std::to_string(amount);
    if (point == 0)
        return digits;
    if (digits.size() < point + 1)
        digits.insert(0, point + 1 - digits.size(), '0');
    digits.insert(digits.size() - point, 1, '.');
    return digits;
}

uint64_t Wallet::amountFromString(const std::string& amount) {
    const unsigned point = lib::decimalPoint();
    const auto first = amount.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos)
        return 0;
    std::string text = amount.substr(first, amount.find_last_not_of(" \t\n\r\f\v") - first + 1);
    std::size_t fraction = 0;
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
        fraction = text.size() - dot - 1;
        while (fraction > point && text.back() == '0') {
            text.pop_back();
            --fraction;
        }
        if (fraction > point)
            return 0;
        text.erase(dot, 1);
    }
    if (text.empty())
        return 0;
    text.append(point - fraction, '0');
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

uint64_t Wallet::amountFromDouble(double amount) {
    // 18446744.073709551616 is the first amount past the largest one.
    if (!std::isfinite(amount) || amount < 0 || amount >= 18446744.073709551616)
        return 0;
    char text[64];
    const int written =
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(lib::decimalPoint()), amount);
    if (written <= 0 || written >= static_cast<int>(sizeof text))
        return 0;
    return amountFromString(text);
}

std::string Wallet::genPaymentId() {
    std::array<unsigned char, 8> id{};
    lib::randomBytes(id.data(), id.size());
    return toHex(id);
}

bool Wallet::paymentIdValid(const std::string& paymentId) {
    std::array<unsigned char, 32> bytes{};
    return fromHex(paymentId, bytes.data(), 8) || fromHex(paymentId, bytes.data(), 32);
}

bool Wallet::addressValid(const std::string& address, NetworkType nettype) {
    return lib::parseAddress(address, static_cast<monero_wallet::NetworkType>(nettype)).has_value();
}

bool Wallet::keyValid(const std::string& secretKey, const std::string& address, bool isViewKey,
                      NetworkType nettype, std::string& error) {
    const auto parsed = lib::parseAddress(address, static_cast<monero_wallet::NetworkType>(nettype));
    if (!parsed) {
        error = "Failed to parse address";
        return false;
    }
    LockedKey key;
    if (!parseKey(secretKey, key)) {
        error = "Failed to parse key";
        return false;
    }
    const auto pub = lib::publicKeyOf(key.get());
    if (!pub) {
        error = "failed to verify key";
        return false;
    }
    if (*pub != (isViewKey ? parsed->viewPublicKey : parsed->spendPublicKey)) {
        error = "key does not match address";
        return false;
    }
    return true;
}

std::string Wallet::paymentIdFromAddress(const std::string& address, NetworkType nettype) {
    const auto parsed = lib::parseAddress(address, static_cast<monero_wallet::NetworkType>(nettype));
    if (!parsed || !parsed->paymentId)
        return {};
    return toHex(*parsed->paymentId);
}

uint64_t Wallet::maximumAllowedAmount() {
    return std::numeric_limits<uint64_t>::max();
}

bool Wallet::createPolyseed(std::string& mnemonic, std::string& error, const std::string& language) {
    try {
        polyseed::data seed;
        seed.create(0);
        qvcommon::SecureString words;
        seed.encode(polyseed::get_lang_by_name(language), words);
        mnemonic.assign(words.begin(), words.end());
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::vector<std::pair<std::string, std::string>> Wallet::getPolyseedLanguages() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const polyseed::language lang : polyseed::get_langs())
        out.emplace_back(lang->englishName, lang->nativeName);
    return out;
}

void Wallet::init(const char* argv0, const char* defaultLogBaseName, const std::string& logPath,
                  bool console) {
    // Bounded as the application's other logs are: a new file every 10 MiB, ten old ones kept.
    constexpr std::size_t kRotateBytes = 10 * 1024 * 1024;
    constexpr std::size_t kKeptFiles = 10;
    lib::initLogging(argv0, defaultLogBaseName, logPath, console, kRotateBytes, kKeptFiles);
}

namespace {
void logIn(LogLevel level, const std::string& category, const std::string& message) {
    lib::log(level, category.empty() ? "WalletAPI" : category, message);
}
} // namespace

void Wallet::debug(const std::string& category, const std::string& message) {
    logIn(LogLevel::Debug, category, message);
}
void Wallet::info(const std::string& category, const std::string& message) {
    logIn(LogLevel::Info, category, message);
}
void Wallet::warning(const std::string& category, const std::string& message) {
    logIn(LogLevel::Warning, category, message);
}
void Wallet::error(const std::string& category, const std::string& message) {
    logIn(LogLevel::Error, category, message);
}

// ---- construction and destruction ----

WalletImpl::WalletImpl(NetworkType nettype, uint64_t kdfRounds)
    : WalletImpl(monero_wallet::makeEngine(static_cast<monero_wallet::NetworkType>(nettype), kdfRounds, true),
                 nettype, kdfRounds) {}

WalletImpl::WalletImpl(std::unique_ptr<monero_wallet::Engine> engine, NetworkType, uint64_t kdfRounds)
    : m_wallet(std::move(engine)), m_kdfRounds(kdfRounds),
      m_history(std::make_unique<TransactionHistoryImpl>(*this)),
      m_wallet2Callback(std::make_unique<Wallet2CallbackImpl>(*this)),
      m_addressBook(std::make_unique<AddressBookImpl>(this)),
      m_subaddress(std::make_unique<SubaddressImpl>(this)), m_coins(std::make_unique<CoinsImpl>(*this)),
      m_subaddressAccount(std::make_unique<SubaddressAccountImpl>(this)) {
    m_wallet->setEvents(m_wallet2Callback.get());
    m_refreshThreadDone = false;
    m_wallet->setRefreshEnabled(false);
    m_refreshIntervalMillis = 10000;
    m_refreshThread = std::thread([this] { refreshThreadFunc(); });
}

WalletImpl::~WalletImpl() {
    // Nothing may leave a destructor: an exception here would end the process.
    try {
        logLine(LogLevel::Info, "~WalletImpl");
        m_wallet->setEvents(nullptr);
        pauseRefresh();
        close(false);
        stopRefresh();
        // Pending transactions and unsigned sets hold their wallet and must not outlive it.
        std::set<PendingTransaction*> pending;
        std::vector<std::unique_ptr<UnsignedTransaction>> unsignedSets;
        {
            std::lock_guard lock(m_keptMutex);
            pending.swap(m_keptPending);
            unsignedSets.swap(m_keptUnsigned);
        }
        for (PendingTransaction* each : pending)
            delete each;
        unsignedSets.clear();
        if (WalletListener* listener = m_wallet2Callback->getListener())
            listener->onSetWallet(nullptr);
        logLine(LogLevel::Info, "~WalletImpl finished");
    } catch (...) {
    }
    sodium_memzero(m_password.data(), m_password.size());
}

// ---- status ----

int WalletImpl::status() const {
    std::lock_guard lock(m_statusMutex);
    return m_status;
}

std::string WalletImpl::errorString() const {
    std::lock_guard lock(m_statusMutex);
    return m_errorString;
}

void WalletImpl::statusWithErrorString(int& status, std::string& errorString) const {
    std::lock_guard lock(m_statusMutex);
    status = m_status;
    errorString = m_errorString;
}

void WalletImpl::setStatus(int status, const std::string& message) const {
    std::lock_guard lock(m_statusMutex);
    m_status = status;
    m_errorString = message;
}

void WalletImpl::setStatusError(const std::string& message) const {
    setStatus(Status_Error, message);
}
void WalletImpl::setStatusCritical(const std::string& message) const {
    setStatus(Status_Critical, message);
}
void WalletImpl::clearStatus() const {
    setStatus(Status_Ok, {});
}

bool WalletImpl::checkBackgroundSync(const std::string& message, std::string* refusal) const {
    clearStatus();
    std::string text;
    if (m_wallet->backgroundWallet()) {
        logLine(LogLevel::Error, "Background wallets " + message);
        text = "Background wallets " + message;
    } else if (m_wallet->backgroundSyncing()) {
        logLine(LogLevel::Error, message + " while background syncing");
        text = message + " while background syncing. Stop background syncing first.";
    } else {
        return false;
    }
    setStatusError(text);
    if (refusal)
        *refusal = text;
    return true;
}

bool WalletImpl::backgroundSyncPreCheck() const {
    clearStatus();
    if (m_wallet->deviceType() != monero_wallet::DeviceType::Software) {
        setStatusError("HW wallet cannot use background sync");
        return false;
    }
    if (m_wallet->watchOnly()) {
        setStatusError("View only wallet cannot use background sync");
        return false;
    }
    if (m_wallet->multisig()) {
        setStatusError("Multisig wallet cannot use background sync");
        return false;
    }
    return true;
}

bool WalletImpl::withRefreshHeldOff(const std::string& prefix, const std::function<void()>& call) {
    const bool wasEnabled = m_wallet->refreshEnabled();
    m_wallet->setRefreshEnabled(false);
    m_wallet->stop();
    m_refreshCV.notify_one();
    std::lock_guard refreshLock(m_refreshMutex);
    std::lock_guard passLock(m_refreshMutex2);
    bool done = true;
    try {
        call();
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, prefix + e.what());
        setStatusError(prefix + e.what());
        done = false;
    }
    if (wasEnabled) {
        try {
            startRefresh();
        } catch (...) {
        }
    }
    return done;
}

// The wallet library of this build has no background sync: the checks run as they would, then every
// operation that would reach the library says so.
constexpr const char* kNoBackgroundSync = "background sync is not available in this build";

bool WalletImpl::setupBackgroundSync(BackgroundSyncType type, const std::string&,
                                     const optional<std::string>&) {
    if (!backgroundSyncPreCheck())
        return false;
    if (type != BackgroundSync_Off && type != BackgroundSync_ReusePassword &&
        type != BackgroundSync_CustomPassword) {
        setStatusError("Unknown background sync type");
        return false;
    }
    return withRefreshHeldOff("Failed to setup background sync: ",
                              [] { throw std::runtime_error(kNoBackgroundSync); });
}

Wallet::BackgroundSyncType WalletImpl::getBackgroundSyncType() const {
    const int type = m_wallet->backgroundSyncType();
    if (type < BackgroundSync_Off || type > BackgroundSync_CustomPassword) {
        setStatusError("Unknown background sync type");
        return BackgroundSync_Off;
    }
    return static_cast<BackgroundSyncType>(type);
}

bool WalletImpl::startBackgroundSync() {
    if (!backgroundSyncPreCheck())
        return false;
    return withRefreshHeldOff("Failed to start background sync: ",
                              [] { throw std::runtime_error(kNoBackgroundSync); });
}

bool WalletImpl::stopBackgroundSync(const std::string&) {
    if (!backgroundSyncPreCheck())
        return false;
    return withRefreshHeldOff("Failed to stop background sync: ",
                              [] { throw std::runtime_error(kNoBackgroundSync); });
}

bool WalletImpl::isBackgroundSyncing() const {
    return m_wallet->backgroundSyncing();
}

bool WalletImpl::isBackgroundWallet() const {
    return m_wallet->backgroundWallet();
}

template <typename Function, typename Result>
Result WalletImpl::getter(Function&& function, Result fallback) const {
    try {
        return function();
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return fallback;
    }
}

// ---- creating ----

bool WalletImpl::create(const std::string& path, const std::string& password, const std::string& language) {
    clearStatus();
    m_recoveringFromSeed = false;
    m_recoveringFromDevice = false;
    const auto files = lib::walletFiles(path);
    logFiles(path, files);
    if (files.keysFileExists || files.walletFileExists) {
        const std::string message = "attempting to generate or restore wallet, but specified file(s) exist.  "
                                    "Exiting to not risk overwriting.";
        logLine(LogLevel::Error, message);
        setStatusCritical(message);
        return false;
    }
    try {
        m_wallet->setSeedLanguage(language);
        m_wallet->generateRandom(path, password);
        m_password = password;
        clearStatus();
        return true;
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error creating wallet: ") + e.what());
        setStatusCritical(e.what());
        return false;
    }
}

bool WalletImpl::recoverFromKeysWithPassword(const std::string& path, const std::string& password,
                                             const std::string& language, const std::string& address,
                                             const std::string& viewKey, const std::string& spendKey) {
    const auto parsed = lib::parseAddress(address, m_wallet->nettype());
    if (!parsed) {
        setStatusError("failed to parse address");
        return false;
    }
    LockedKey spend;
    const bool hasSpendKey = !spendKey.empty();
    if (hasSpendKey && !parseKey(spendKey, spend)) {
        setStatusError("failed to parse secret spend key");
        return false;
    }
    LockedKey view;
    const bool hasViewKey = !viewKey.empty();
    if (!hasViewKey && !hasSpendKey) {
        setStatusError("Neither view key nor spend key supplied, cancelled");
        return false;
    }
    if (hasViewKey && !parseKey(viewKey, view)) {
        setStatusError("failed to parse secret view key");
        return false;
    }
    if (hasSpendKey) {
        const auto pub = lib::publicKeyOf(spend.get());
        if (!pub) {
            setStatusError("failed to verify secret spend key");
            return false;
        }
        if (*pub != parsed->spendPublicKey) {
            setStatusError("spend key does not match address");
            return false;
        }
    }
    if (hasViewKey) {
        const auto pub = lib::publicKeyOf(view.get());
        if (!pub) {
            setStatusError("failed to verify secret view key");
            return false;
        }
        if (*pub != parsed->viewPublicKey) {
            setStatusError("view key does not match address");
            return false;
        }
    }
    try {
        if (hasSpendKey && hasViewKey) {
            m_wallet->generateFromKeys(path, password, address, spend.get(), view.get());
            logLine(LogLevel::Info, "Generated new wallet from spend key and view key");
        } else if (hasViewKey) {
            m_wallet->generateViewOnly(path, password, address, view.get());
            logLine(LogLevel::Info, "Generated new view only wallet from keys");
        } else {
            m_wallet->generateFromRecoveryKey(path, password, spend.get());
            setSeedLanguage(language);
            logLine(LogLevel::Info,
                    "Generated deterministic wallet from spend key with seed language: " + language);
        }
    } catch (const std::exception& e) {
        setStatusError(std::string("failed to generate new wallet: ") + e.what());
        return false;
    }
    m_password = password;
    return true;
}

bool WalletImpl::recoverFromDevice(const std::string& path, const std::string& password,
                                   const std::string& deviceName) {
    clearStatus();
    m_recoveringFromSeed = false;
    m_recoveringFromDevice = true;
    try {
        m_wallet->restoreFromDevice(path, password, deviceName);
        logLine(LogLevel::Info, "Generated new wallet from device: " + deviceName);
    } catch (const std::exception& e) {
        setStatusError(std::string("failed to generate new wallet: ") + e.what());
        return false;
    }
    m_password = password;
    return true;
}

bool WalletImpl::open(const std::string& path, const std::string& password) {
    clearStatus();
    m_recoveringFromSeed = false;
    m_recoveringFromDevice = false;
    try {
        if (!lib::walletFiles(path).walletFileExists)
            m_rebuildWalletCache = true;
        m_wallet->setRingDatabase(lib::sharedRingDatabase(m_wallet->nettype()));
        m_wallet->load(path, password);
        m_password = password;
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error opening wallet: ") + e.what());
        setStatusCritical(e.what());
    }
    return status() == Status_Ok;
}

bool WalletImpl::recover(const std::string& path, const std::string& password, const std::string& mnemonic,
                         const std::string& seedOffset) {
    clearStatus();
    if (mnemonic.empty()) {
        logLine(LogLevel::Error, "Electrum seed is empty");
        setStatusError("Electrum seed is empty");
        return false;
    }
    m_recoveringFromSeed = true;
    m_recoveringFromDevice = false;
    auto seed = lib::decodeLegacySeed(mnemonic);
    if (!seed) {
        setStatusError("Electrum-style word list failed verification");
        return false;
    }
    LockedKey key;
    key.get() = seed->key;
    seed->key.fill(0);
    if (!seedOffset.empty())
        key.get() = lib::decryptSeedKey(key.get(), seedOffset);
    std::string language = seed->language;
    if (language == "EnglishOld")
        language = lib::englishLanguageName();
    try {
        m_wallet->setSeedLanguage(language);
        m_wallet->generateFromRecoveryKey(path, password, key.get());
        m_password = password;
    } catch (const std::exception& e) {
        setStatusCritical(e.what());
    }
    return status() == Status_Ok;
}

bool WalletImpl::createFromPolyseed(const std::string& path, const std::string& password,
                                    const std::string& mnemonic, const std::string& passphrase,
                                    bool newWallet, uint64_t) {
    clearStatus();
    m_recoveringFromSeed = !newWallet;
    m_recoveringFromDevice = false;
    try {
        polyseed::data seed;
        const polyseed::language lang = seed.decode(mnemonic.c_str());
        m_wallet->setSeedLanguage(std::string(lang->nativeName));
        LockedKey key;
        {
            const qvcommon::SecureBytes derived = seed.keygen();
            std::copy(derived.begin(), derived.end(), key.get().begin());
        }
        // The passphrase takes the library's slow hash off the key, as a legacy seed offset does.
        if (!passphrase.empty())
            key.get() = lib::decryptSeedKey(key.get(), passphrase);
        m_wallet->setRefreshFromBlockHeight(newWallet ? m_wallet->estimateBlockchainHeight()
                                                      : heightAtTime(seed.birthday()));
        m_wallet->generateFromRecoveryKey(path, password, key.get());
        detail::PolyseedRecord record;
        record.stored = seed.save();
        record.passphrase.assign(passphrase.begin(), passphrase.end());
        detail::writePolyseedRecord(m_wallet->cacheFileName(), record, password, m_kdfRounds);
        m_password = password;
        return true;
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return false;
    }
}

uint64_t WalletImpl::heightAtTime(uint64_t unixTime) const {
    // The library's clock estimate of today's height, less the blocks made since then (two minutes each).
    constexpr uint64_t kBlockSeconds = 120;
    const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
    const uint64_t elapsed = now > unixTime ? (now - unixTime) / kBlockSeconds : 0;
    const uint64_t today = m_wallet->approximateBlockchainHeight();
    return today > elapsed ? today - elapsed : 0;
}

bool WalletImpl::recoverDeterministicWalletFromSpendKey(const std::string& path, const std::string& password,
                                                        const std::string& language,
                                                        const std::string& spendKey) {
    clearStatus();
    m_recoveringFromSeed = true;
    m_recoveringFromDevice = false;
    LockedKey spend;
    if (!parseKey(spendKey, spend)) {
        setStatusError("failed to parse secret spend key");
        return false;
    }
    try {
        m_wallet->generateFromRecoveryKey(path, password, spend.get());
        setSeedLanguage(language);
        m_password = password;
    } catch (const std::exception& e) {
        setStatusCritical(e.what());
    }
    return status() == Status_Ok;
}

bool WalletImpl::createWatchOnly(const std::string& path, const std::string& password,
                                 const std::string& language) const {
    clearStatus();
    try {
        auto viewOnly = monero_wallet::makeEngine(m_wallet->nettype(), 1, false);
        viewOnly->setRefreshFromBlockHeight(m_wallet->refreshFromBlockHeight());
        const auto files = lib::walletFiles(path);
        logFiles(path, files);
        if (files.keysFileExists || files.walletFileExists) {
            const std::string message =
                "attempting to generate view only wallet, but specified file(s) exist.  "
                "Exiting to not risk overwriting.";
            logLine(LogLevel::Error, message);
            setStatusError(message);
            return false;
        }
        try {
            viewOnly->setSeedLanguage(language);
            LockedKey view;
            view.get() = m_wallet->secretViewKey();
            viewOnly->generateViewOnly(path, password, m_wallet->address(0, 0), view.get());
            m_wallet->copyViewOnlyStateTo(*viewOnly);
            clearStatus();
        } catch (const std::exception& e) {
            logLine(LogLevel::Error, std::string("Error creating view only wallet: ") + e.what());
            setStatusError(e.what());
            return false;
        }
        // Writing the copied outputs is the last step; its failure is reported like the others.
        viewOnly->store();
        return true;
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error creating view only wallet: ") + e.what());
        setStatusError(e.what());
        return false;
    }
}

// ---- password, device, getters ----

bool WalletImpl::setPassword(const std::string& password) {
    if (checkBackgroundSync("cannot change password"))
        return false;
    clearStatus();
    try {
        const std::string cacheFile = m_wallet->cacheFileName();
        const auto record = detail::readPolyseedRecord(cacheFile, m_password, m_kdfRounds);
        m_wallet->changePassword(m_password, password);
        if (record) {
            try {
                detail::writePolyseedRecord(cacheFile, *record, password, m_kdfRounds);
            } catch (...) {
                // The keys and the seed stay under one password: the old one, when the seed cannot move.
                m_wallet->changePassword(password, m_password);
                throw;
            }
        }
        sodium_memzero(m_password.data(), m_password.size());
        m_password = password;
    } catch (const std::exception& e) {
        setStatusError(e.what());
    }
    return status() == Status_Ok;
}

const std::string& WalletImpl::getPassword() const {
    return m_password;
}

bool WalletImpl::setDevicePin(const std::string& pin) {
    clearStatus();
    try {
        m_wallet->setDevicePin(pin);
    } catch (const std::exception& e) {
        setStatusError(e.what());
    }
    return status() == Status_Ok;
}

bool WalletImpl::setDevicePassphrase(const std::string& passphrase) {
    clearStatus();
    try {
        m_wallet->setDevicePassphrase(passphrase);
    } catch (const std::exception& e) {
        setStatusError(e.what());
    }
    return status() == Status_Ok;
}

std::string WalletImpl::seed(const std::string& seedOffset) const {
    if (checkBackgroundSync("cannot get seed")) {
        setStatusError("cannot get seed");
        return {};
    }
    try {
        return m_wallet->legacySeed(seedOffset);
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return {};
    }
}

bool WalletImpl::getPolyseed(std::string& mnemonic, std::string& passphrase) const {
    clearStatus();
    try {
        const auto record = detail::readPolyseedRecord(m_wallet->cacheFileName(), m_password, m_kdfRounds);
        if (!record)
            return false;
        polyseed::data seed;
        seed.load(record->stored);
        qvcommon::SecureString words;
        seed.encode(polyseed::get_lang_by_name(m_wallet->seedLanguage()), words);
        mnemonic.assign(words.begin(), words.end());
        passphrase.assign(record->passphrase.begin(), record->passphrase.end());
        return true;
    } catch (const std::exception& e) {
        // A seed language that names no polyseed language, or a record that does not open.
        setStatusError(e.what());
        return false;
    }
}

bool WalletImpl::isDeterministic() const {
    return m_wallet->isDeterministic();
}

std::string WalletImpl::getSeedLanguage() const {
    return getter([&] { return m_wallet->seedLanguage(); }, std::string());
}

void WalletImpl::setSeedLanguage(const std::string& language) {
    if (checkBackgroundSync("cannot set seed language"))
        return;
    m_wallet->setSeedLanguage(language);
}

std::string WalletImpl::address(uint32_t accountIndex, uint32_t addressIndex) const {
    return getter([&] { return m_wallet->address(accountIndex, addressIndex); }, std::string());
}

std::string WalletImpl::path() const {
    return getter([&] { return m_wallet->path(); }, std::string());
}

NetworkType WalletImpl::nettype() const {
    return static_cast<NetworkType>(m_wallet->nettype());
}

std::string WalletImpl::integratedAddress(const std::string& paymentId) const {
    std::array<unsigned char, 8> id{};
    if (!fromHex(paymentId, id.data(), id.size()))
        return {};
    return getter([&] { return m_wallet->integratedAddress(id); }, std::string());
}

std::string WalletImpl::secretViewKey() const {
    return getter([&] { return toHex(m_wallet->secretViewKey()); }, std::string());
}
std::string WalletImpl::publicViewKey() const {
    return getter([&] { return toHex(m_wallet->publicViewKey()); }, std::string());
}
std::string WalletImpl::secretSpendKey() const {
    return getter([&] { return toHex(m_wallet->secretSpendKey()); }, std::string());
}
std::string WalletImpl::publicSpendKey() const {
    return getter([&] { return toHex(m_wallet->publicSpendKey()); }, std::string());
}

std::string WalletImpl::publicMultisigSignerKey() const {
    try {
        return toHex(m_wallet->multisigSignerKey());
    } catch (const std::exception&) {
        return {};
    }
}

std::string WalletImpl::filename() const {
    return getter([&] { return m_wallet->cacheFileName(); }, std::string());
}
std::string WalletImpl::keysFilename() const {
    return getter([&] { return m_wallet->keysFileName(); }, std::string());
}

Wallet::Device WalletImpl::getDeviceType() const {
    return getter([&] { return static_cast<Device>(m_wallet->deviceType()); }, Device_Software);
}

bool WalletImpl::watchOnly() const {
    return getter([&] { return m_wallet->watchOnly(); }, false);
}

void WalletImpl::setRefreshFromBlockHeight(uint64_t height) {
    if (checkBackgroundSync("cannot change refresh height"))
        return;
    m_wallet->setRefreshFromBlockHeight(height);
}
uint64_t WalletImpl::getRefreshFromBlockHeight() const {
    return m_wallet->refreshFromBlockHeight();
}
void WalletImpl::setRecoveringFromSeed(bool recoveringFromSeed) {
    m_recoveringFromSeed = recoveringFromSeed;
}
void WalletImpl::setRecoveringFromDevice(bool recoveringFromDevice) {
    m_recoveringFromDevice = recoveringFromDevice;
}

void WalletImpl::setSubaddressLookahead(uint32_t major, uint32_t minor) {
    m_wallet->setSubaddressLookahead(major, minor);
}

uint64_t WalletImpl::estimateBlockChainHeight() const {
    return getter([&] { return m_wallet->estimateBlockchainHeight(); }, uint64_t{0});
}

void WalletImpl::setListener(WalletListener* listener) {
    m_wallet2Callback->setListener(listener);
}

WalletListener* WalletImpl::keptListener(const std::function<std::unique_ptr<WalletListener>()>& make) {
    std::lock_guard lock(m_keptMutex);
    if (!m_keptListener) {
        m_keptListener = make();
        setListener(m_keptListener.get());
    }
    return m_keptListener.get();
}

PendingTransaction* WalletImpl::keptPending(PendingTransaction* pending) {
    if (pending != nullptr) {
        std::lock_guard lock(m_keptMutex);
        m_keptPending.insert(pending);
    }
    return pending;
}

UnsignedTransaction* WalletImpl::keptUnsigned(UnsignedTransaction* transaction) {
    if (transaction != nullptr) {
        std::unique_ptr<UnsignedTransaction> owned(transaction);
        std::lock_guard lock(m_keptMutex);
        m_keptUnsigned.push_back(std::move(owned));
    }
    return transaction;
}

MultisigState* WalletImpl::keptMultisigState() {
    auto state = std::make_unique<MultisigState>(multisig());
    std::lock_guard lock(m_keptMutex);
    m_keptMultisigState = std::move(state);
    return m_keptMultisigState.get();
}

// ---- storing and closing ----

void WalletImpl::stop() {
    m_wallet->stop();
}

bool WalletImpl::store(const std::string& path) {
    clearStatus();
    const bool wasEnabled = m_wallet->refreshEnabled();
    m_wallet->setRefreshEnabled(false);
    m_wallet->stop();
    m_refreshCV.notify_one();
    std::lock_guard refreshLock(m_refreshMutex);
    std::lock_guard passLock(m_refreshMutex2);
    bool stored = true;
    try {
        if (path.empty()) {
            m_wallet->store();
        } else {
            // The library moves the wallet's files to the new path; the seed moves with them.
            const std::string from = m_wallet->cacheFileName();
            const auto record = detail::readPolyseedRecord(from, m_password, m_kdfRounds);
            m_wallet->storeTo(path, m_password);
            const std::string to = m_wallet->cacheFileName();
            if (record && to != from) {
                detail::writePolyseedRecord(to, *record, m_password, m_kdfRounds);
                if (!lib::walletFiles(from).keysFileExists)
                    detail::removePolyseedRecord(std::filesystem::absolute(from).string());
            }
        }
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error saving wallet: ") + e.what());
        setStatusError(e.what());
        stored = false;
    }
    if (wasEnabled)
        startRefresh();
    return stored;
}

bool WalletImpl::close(bool store) {
    logLine(LogLevel::Info, "closing wallet...");
    try {
        if (store) {
            if (status() == Status_Critical)
                logLine(LogLevel::Error, "Status_Critical - not saving wallet");
            else
                m_wallet->store();
            logLine(LogLevel::Info, "wallet::store done");
        }
        logLine(LogLevel::Info, "Calling wallet::stop...");
        m_wallet->stop();
        logLine(LogLevel::Info, "wallet::stop done");
        m_wallet->deinit();
        clearStatus();
        return true;
    } catch (const std::exception& e) {
        setStatusCritical(e.what());
        logLine(LogLevel::Error, std::string("Error closing wallet: ") + e.what());
        return false;
    }
}

// ---- the refresh thread ----

void WalletImpl::startRefresh() {
    if (m_wallet->refreshEnabled())
        return;
    logLine(LogLevel::Debug, "startRefresh: refresh started/resumed...");
    m_wallet->setRefreshEnabled(true);
    m_refreshCV.notify_one();
}

void WalletImpl::pauseRefresh() {
    logLine(LogLevel::Debug, "pauseRefresh: refresh paused...");
    m_wallet->setRefreshEnabled(false);
}

void WalletImpl::stopRefresh() {
    if (m_refreshThreadDone)
        return;
    // Joining from the refresh thread itself would deadlock: a listener event must never get here.
    if (onRefreshThread()) {
        logLine(LogLevel::Error, "stopRefresh: refused on the refresh thread");
        return;
    }
    m_wallet->setRefreshEnabled(false);
    {
        // Set under the thread's lock: between its check of the flag and its wait, a bare store and notify
        // would be missed, and with no interval the thread would wait, and this join hang, for ever.
        std::lock_guard lock(m_refreshMutex);
        m_refreshThreadDone = true;
    }
    m_refreshCV.notify_one();
    if (m_refreshThread.joinable())
        m_refreshThread.join();
}

void WalletImpl::refreshThreadFunc() {
    logLine(LogLevel::Trace, "refreshThreadFunc: starting refresh thread");
    while (true) {
        std::unique_lock lock(m_refreshMutex);
        if (m_refreshThreadDone) {
            logLine(LogLevel::Trace, "refreshThreadFunc: refresh thread stopped");
            return;
        }
        logLine(LogLevel::Trace, "refreshThreadFunc: waiting for refresh...");
        const int interval = m_refreshIntervalMillis;
        if (interval > 0)
            m_refreshCV.wait_for(lock, std::chrono::milliseconds(interval));
        else
            m_refreshCV.wait(lock);
        logLine(LogLevel::Trace, "refreshThreadFunc: refresh lock acquired...");
        logLine(LogLevel::Trace, std::string("refreshThreadFunc: m_refreshEnabled: ") +
                                     (m_wallet->refreshEnabled() ? "1" : "0"));
        logLine(LogLevel::Trace, "refreshThreadFunc: m_status: " + std::to_string(status()));
        logLine(LogLevel::Trace, std::string("refreshThreadFunc: m_refreshShouldRescan: ") +
                                     (m_refreshShouldRescan ? "1" : "0"));
        if (m_wallet->refreshEnabled() && !m_refreshThreadDone) {
            logLine(LogLevel::Trace, "refreshThreadFunc: refreshing...");
            doRefresh();
        }
    }
}

void WalletImpl::doRefresh() {
    bool rescan = m_refreshShouldRescan.exchange(false);
    std::lock_guard passLock(m_refreshMutex2);
    while (true) {
        bool failed = false;
        try {
            logLine(LogLevel::Trace, std::string("doRefresh: doRefresh, rescan = ") + (rescan ? "1" : "0"));
            if (m_wallet->lightWallet() || daemonSynced()) {
                if (rescan)
                    m_wallet->rescanBlockchain(false, true, false);
                m_wallet->refresh(m_wallet->trustedDaemon());
                m_synchronized = m_wallet->isSynced();
            } else {
                logLine(LogLevel::Trace, "doRefresh: skipping refresh - daemon is not synced");
            }
        } catch (const std::exception& e) {
            setStatusError(e.what());
            failed = true;
        }
        if (failed || rescan || !m_wallet->refreshEnabled())
            break;
        // A rescan asked for while this cycle ran is served by the same pass.
        rescan = m_refreshShouldRescan.exchange(false);
        if (!rescan)
            break;
    }
    // A history nobody has read yet is filled once the wallet has something to show.
    if (m_history->count() == 0)
        m_history->refresh();
    if (WalletListener* listener = m_wallet2Callback->getListener())
        listener->refreshed();
}

bool WalletImpl::refresh() {
    clearStatus();
    doRefresh();
    return status() == Status_Ok;
}

void WalletImpl::refreshAsync() {
    logLine(LogLevel::Debug, "refreshAsync: Refreshing asynchronously..");
    clearStatus();
    m_refreshCV.notify_one();
}

bool WalletImpl::rescanBlockchain() {
    if (checkBackgroundSync("cannot rescan blockchain"))
        return false;
    clearStatus();
    m_refreshShouldRescan = true;
    doRefresh();
    return status() == Status_Ok;
}

void WalletImpl::rescanBlockchainAsync() {
    if (checkBackgroundSync("cannot rescan blockchain"))
        return;
    m_refreshShouldRescan = true;
    refreshAsync();
}

void WalletImpl::setAutoRefreshInterval(int millis) {
    constexpr int kMaximum = 60000;
    if (millis > kMaximum) {
        logLine(LogLevel::Error, "setAutoRefreshInterval: invalid refresh interval " +
                                     std::to_string(millis) + " ms, maximum allowed is " +
                                     std::to_string(kMaximum) + " ms");
        m_refreshIntervalMillis = kMaximum;
    } else {
        m_refreshIntervalMillis = millis;
    }
}

int WalletImpl::autoRefreshInterval() const {
    return m_refreshIntervalMillis;
}

// ---- the daemon ----

bool WalletImpl::init(const std::string& daemonAddress, uint64_t upperTransactionSizeLimit,
                      const std::string& daemonUsername, const std::string& daemonPassword, bool useSsl,
                      bool lightWallet, const std::string& proxyAddress) {
    clearStatus();
    m_wallet->setLightWallet(lightWallet);
    if (!daemonUsername.empty())
        m_daemonLogin.emplace(daemonUsername, daemonPassword);
    else if (m_daemonLogin) {
        sodium_memzero(m_daemonLogin->second.data(), m_daemonLogin->second.size());
        m_daemonLogin.reset();
    }
    return doInit(daemonAddress, proxyAddress, upperTransactionSizeLimit, useSsl);
}

bool WalletImpl::doInit(const std::string& daemonAddress, const std::string& proxyAddress,
                        uint64_t upperTransactionSizeLimit, bool useSsl) {
    // A node marked SSL is reached over TLS or not at all; otherwise TLS is tried first.
    if (!m_wallet->init(daemonAddress, m_daemonLogin, proxyAddress, upperTransactionSizeLimit, true, useSsl))
        return false;
    if (isNewWallet() && connected() != ConnectionStatus_Disconnected) {
        const uint64_t height = daemonBlockChainHeight();
        if (height >= 2 && height >= daemonBlockChainTargetHeight()) {
            logLine(LogLevel::Debug, "doInit:New Wallet - fast refresh until " + std::to_string(height));
            m_wallet->setRefreshFromBlockHeight(height);
        }
    }
    if (m_rebuildWalletCache)
        logLine(LogLevel::Debug, "doInit: Rebuilding wallet cache, fast refresh until block " +
                                     std::to_string(m_wallet->refreshFromBlockHeight()));
    m_wallet->setTrustedDaemon(lib::isLocalAddress(daemonAddress));
    m_refreshIntervalMillis = 10000;
    return true;
}

bool WalletImpl::isNewWallet() const {
    return blockChainHeight() <= 1 && !m_recoveringFromSeed && !m_recoveringFromDevice &&
           !m_rebuildWalletCache && !watchOnly();
}

// Asked on the refresh thread before every pass: it reads the heights without touching the status, which
// would otherwise wipe the error an operation on another thread has just reported.
bool WalletImpl::daemonSynced() const {
    if (connected() == ConnectionStatus_Disconnected)
        return false;
    std::string error;
    const uint64_t height = m_wallet->daemonHeight(error);
    if (!error.empty())
        return false;
    const uint64_t target = m_wallet->daemonTargetHeight(error);
    return height >= 2 && height >= (error.empty() && target != 0 ? target : height);
}

namespace {
constexpr uint32_t kConnectionTimeoutMs = 20000;
constexpr uint32_t kRpcMajorVersion = 3;
} // namespace

Wallet::ConnectionStatus WalletImpl::connected() const {
    uint32_t version = 0;
    // This build's connection check reports no outdated sides, so a failed check is a lost connection.
    const bool answered = m_wallet->checkConnection(kConnectionTimeoutMs, &version);
    m_isConnected = answered;
    if (!answered)
        return ConnectionStatus_Disconnected;
    if (m_wallet->lightWallet())
        return ConnectionStatus_Connected;
    return (version >> 16) == kRpcMajorVersion ? ConnectionStatus_Connected : ConnectionStatus_WrongVersion;
}

bool WalletImpl::connectToDaemon() {
    const bool answered = m_wallet->checkConnection(kConnectionTimeoutMs, nullptr);
    if (answered)
        clearStatus();
    else
        setStatusError("Error connecting to daemon at " + m_wallet->daemonAddress());
    return answered;
}

void WalletImpl::setTrustedDaemon(bool trusted) {
    m_wallet->setTrustedDaemon(trusted);
}

bool WalletImpl::trustedDaemon() const {
    return m_wallet->trustedDaemon();
}

bool WalletImpl::setProxy(const std::string& address) {
    return m_wallet->setProxy(address);
}

uint64_t WalletImpl::daemonBlockChainHeight() const {
    if (m_wallet->lightWallet())
        return m_wallet->lightWalletScannedHeight();
    if (!m_isConnected)
        return 0;
    std::string error;
    const uint64_t height = m_wallet->daemonHeight(error);
    if (!error.empty()) {
        logLine(LogLevel::Error, "daemonBlockChainHeight: " + error);
        setStatusError(error);
        return 0;
    }
    clearStatus();
    return height;
}

uint64_t WalletImpl::daemonBlockChainTargetHeight() const {
    if (m_wallet->lightWallet())
        return m_wallet->lightWalletChainHeight();
    if (!m_isConnected)
        return 0;
    std::string error;
    const uint64_t target = m_wallet->daemonTargetHeight(error);
    if (!error.empty()) {
        logLine(LogLevel::Error, "daemonBlockChainTargetHeight: " + error);
        setStatusError(error);
        return daemonBlockChainHeight();
    }
    clearStatus();
    return target != 0 ? target : daemonBlockChainHeight();
}

bool WalletImpl::synchronized() const {
    return m_synchronized;
}

uint64_t WalletImpl::blockChainHeight() const {
    if (m_wallet->lightWallet())
        return m_wallet->lightWalletScannedHeight();
    return m_wallet->scannedHeight();
}

uint64_t WalletImpl::approximateBlockChainHeight() const {
    return m_wallet->approximateBlockchainHeight();
}

uint64_t WalletImpl::balance(uint32_t accountIndex) const {
    return m_wallet->balance(accountIndex);
}

uint64_t WalletImpl::unlockedBalance(uint32_t accountIndex) const {
    return m_wallet->unlockedBalance(accountIndex);
}

uint64_t WalletImpl::viewOnlyBalance(uint32_t accountIndex, const std::vector<std::string>& keyImages) const {
    clearStatus();
    std::vector<Key> images;
    images.reserve(keyImages.size());
    for (const std::string& text : keyImages) {
        Key image{};
        if (!fromHex(text, image.data(), image.size())) {
            setStatusError("failed to parse key image");
            return 0;
        }
        images.push_back(image);
    }
    return m_wallet->viewOnlyBalance(accountIndex, images);
}

bool WalletImpl::lightWalletLogin(bool& isNewWallet) const {
    return m_wallet->lightWalletLogin(isNewWallet);
}

bool WalletImpl::lightWalletImportWalletRequest(std::string& paymentId, uint64_t& fee, bool& newRequest,
                                                bool& requestFulfilled, std::string& paymentAddress,
                                                std::string& status) {
    try {
        monero_wallet::ImportWalletAnswer answer;
        if (!m_wallet->lightWalletImportWalletRequest(answer)) {
            setStatusError("Failed to send import wallet request");
            return false;
        }
        fee = answer.fee;
        paymentId = answer.paymentId;
        newRequest = answer.newRequest;
        requestFulfilled = answer.requestFulfilled;
        paymentAddress = answer.paymentAddress;
        status = answer.status;
        return true;
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error sending import wallet request: ") + e.what());
        setStatusError(e.what());
        return false;
    }
}

// ---- accounts and subaddresses ----

void WalletImpl::addSubaddressAccount(const std::string& label) {
    if (checkBackgroundSync("cannot add account"))
        return;
    try {
        m_wallet->addSubaddressAccount(label);
    } catch (const std::exception& e) {
        setStatusError(e.what());
    }
}

std::size_t WalletImpl::numSubaddressAccounts() const {
    return m_wallet->numSubaddressAccounts();
}

std::size_t WalletImpl::numSubaddresses(uint32_t accountIndex) const {
    return m_wallet->numSubaddresses(accountIndex);
}

void WalletImpl::addSubaddress(uint32_t accountIndex, const std::string& label) {
    if (checkBackgroundSync("cannot add subbaddress"))
        return;
    try {
        m_wallet->addSubaddress(accountIndex, label);
    } catch (const std::exception& e) {
        setStatusError(e.what());
    }
}

std::string WalletImpl::getSubaddressLabel(uint32_t accountIndex, uint32_t addressIndex) const {
    if (checkBackgroundSync("cannot get subbaddress label"))
        return {};
    try {
        return m_wallet->subaddressLabel(accountIndex, addressIndex);
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error getting subaddress label: ") + e.what());
        setStatusError(std::string("Failed to get subaddress label: ") + e.what());
        return {};
    }
}

void WalletImpl::setSubaddressLabel(uint32_t accountIndex, uint32_t addressIndex, const std::string& label) {
    if (checkBackgroundSync("cannot set subbaddress label"))
        return;
    try {
        m_wallet->setSubaddressLabel(accountIndex, addressIndex, label);
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error setting subaddress label: ") + e.what());
        setStatusError(std::string("Failed to set subaddress label: ") + e.what());
    }
}

// ---- attributes and notes ----

bool WalletImpl::setCacheAttribute(const std::string& key, const std::string& val) {
    if (checkBackgroundSync("cannot set cache attribute"))
        return false;
    m_wallet->setAttribute(key, val);
    return true;
}

std::string WalletImpl::getCacheAttribute(const std::string& key) const {
    return m_wallet->attribute(key).value_or(std::string());
}

bool WalletImpl::setUserNote(const std::string& txid, const std::string& note) {
    if (checkBackgroundSync("cannot set user note"))
        return false;
    Key id{};
    if (!fromHex(txid, id.data(), id.size()))
        return false;
    m_wallet->setTxNote(id, note);
    return true;
}

std::string WalletImpl::getUserNote(const std::string& txid) const {
    if (checkBackgroundSync("cannot get user note"))
        return {};
    Key id{};
    if (!fromHex(txid, id.data(), id.size()))
        return {};
    return m_wallet->txNote(id);
}

// ---- rings, spent outputs and settings ----

void WalletImpl::hardForkInfo(uint8_t version, uint64_t& earliestHeight) const {
    earliestHeight = m_wallet->hardForkEarliestHeight(version);
}

bool WalletImpl::useForkRules(uint8_t version, int64_t earlyBlocks) const {
    return m_wallet->useForkRules(version, earlyBlocks);
}

bool WalletImpl::parse_uri(const std::string& uri, std::string& address, std::string& paymentId,
                           uint64_t& amount, std::string& txDescription, std::string& recipientName,
                           std::vector<std::string>& unknownParameters, std::string& error) {
    monero_wallet::Engine::Uri parsed;
    const bool ok = m_wallet->parseUri(uri, parsed, error);
    address = parsed.address;
    paymentId = parsed.paymentId;
    amount = parsed.amount;
    txDescription = parsed.description;
    recipientName = parsed.recipientName;
    unknownParameters = parsed.unknownParameters;
    return ok;
}

std::string WalletImpl::make_uri(const std::string& address, const std::string& paymentId, uint64_t amount,
                                 const std::string& txDescription, const std::string& recipientName,
                                 std::string& error) const {
    monero_wallet::Engine::Uri uri;
    uri.address = address;
    uri.paymentId = paymentId;
    uri.amount = amount;
    uri.description = txDescription;
    uri.recipientName = recipientName;
    return m_wallet->makeUri(uri, error);
}

std::string WalletImpl::getDefaultDataDir() const {
    return lib::defaultDataDir();
}

bool WalletImpl::rescanSpent() {
    if (checkBackgroundSync("cannot rescan spent"))
        return false;
    if (!trustedDaemon()) {
        setStatusError("Rescan spent can only be used with a trusted daemon");
        return false;
    }
    try {
        m_wallet->rescanSpent();
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("rescanSpent error: ") + e.what());
        setStatusError(e.what());
        return false;
    }
    return true;
}

void WalletImpl::setOffline(bool offline) {
    m_wallet->setOffline(offline);
}

bool WalletImpl::isOffline() const {
    return m_wallet->offline();
}

bool WalletImpl::blackballOutputs(const std::vector<std::string>& outputs, bool add) {
    std::vector<monero_wallet::Engine::OutputName> names;
    try {
        std::optional<unsigned long long> amount;
        for (const std::string& line : outputs) {
            unsigned long long first = 0, count = 0;
            if (std::sscanf(line.c_str(), "@%llu", &first) == 1) {
                amount = first;
            } else if (!amount) {
                setStatusError("First line is not an amount");
                return false;
            } else if (std::sscanf(line.c_str(), "%llu*%llu", &first, &count) == 2 &&
                       first <= std::numeric_limits<unsigned long long>::max() - count) {
                for (unsigned long long offset = first; offset < first + count; ++offset)
                    names.emplace_back(*amount, offset);
            } else if (std::sscanf(line.c_str(), "%llu", &first) == 1) {
                names.emplace_back(*amount, first);
            } else {
                setStatusError("Invalid output: " + line);
                return false;
            }
        }
    } catch (const std::exception&) {
        // A range far larger than memory: nothing is marked.
        setStatusError("Failed to mark outputs as spent");
        return false;
    }
    if (!m_wallet->setBlackballedOutputs(names, add)) {
        setStatusError("Failed to mark outputs as spent");
        return false;
    }
    return true;
}

namespace {
bool parseNumber(const std::string& text, uint64_t& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}
} // namespace

namespace {
// An output named by two decimal texts; false, with the error set, when either does not parse.
bool parseOutputName(const WalletImpl& wallet, const std::string& amount, const std::string& offset,
                     monero_wallet::Engine::OutputName& name) {
    if (!parseNumber(amount, name.first)) {
        wallet.setStatusError("Failed to parse output amount");
        return false;
    }
    if (!parseNumber(offset, name.second)) {
        wallet.setStatusError("Failed to parse output offset");
        return false;
    }
    return true;
}
} // namespace

bool WalletImpl::blackballOutput(const std::string& amount, const std::string& offset) {
    monero_wallet::Engine::OutputName name;
    if (!parseOutputName(*this, amount, offset, name))
        return false;
    if (!m_wallet->blackballOutput(name)) {
        setStatusError("Failed to mark output as spent");
        return false;
    }
    return true;
}

bool WalletImpl::unblackballOutput(const std::string& amount, const std::string& offset) {
    monero_wallet::Engine::OutputName name;
    if (!parseOutputName(*this, amount, offset, name))
        return false;
    if (!m_wallet->unblackballOutput(name)) {
        setStatusError("Failed to mark output as unspent");
        return false;
    }
    return true;
}

bool WalletImpl::getRing(const std::string& keyImage, std::vector<uint64_t>& ring) const {
    Key image{};
    if (!fromHex(keyImage, image.data(), image.size())) {
        setStatusError("Failed to parse key image");
        return false;
    }
    if (!m_wallet->ring(image, ring)) {
        setStatusError("Failed to get ring");
        return false;
    }
    return true;
}

bool WalletImpl::getRings(const std::string& txid,
                          std::vector<std::pair<std::string, std::vector<uint64_t>>>& rings) const {
    Key id{};
    if (!fromHex(txid, id.data(), id.size())) {
        setStatusError("Failed to parse txid");
        return false;
    }
    std::vector<std::pair<Key, std::vector<uint64_t>>> found;
    if (!m_wallet->rings(id, found)) {
        setStatusError("Failed to get rings");
        return false;
    }
    for (auto& [image, members] : found)
        rings.emplace_back(toHex(image), std::move(members));
    return true;
}

bool WalletImpl::setRing(const std::string& keyImage, const std::vector<uint64_t>& ring, bool relative) {
    Key image{};
    if (!fromHex(keyImage, image.data(), image.size())) {
        setStatusError("Failed to parse key image");
        return false;
    }
    if (!m_wallet->setRing(image, ring, relative)) {
        setStatusError("Failed to set ring");
        return false;
    }
    return true;
}

void WalletImpl::segregatePreForkOutputs(bool segregate) {
    m_wallet->setSegregatePreForkOutputs(segregate);
}

void WalletImpl::segregationHeight(uint64_t height) {
    m_wallet->setSegregationHeight(height);
}

void WalletImpl::keyReuseMitigation2(bool mitigation) {
    m_wallet->setKeyReuseMitigation2(mitigation);
}

bool WalletImpl::lockKeysFile() {
    return m_wallet->lockKeysFile();
}

bool WalletImpl::unlockKeysFile() {
    return m_wallet->unlockKeysFile();
}

bool WalletImpl::isKeysFileLocked() {
    return m_wallet->keysFileLocked();
}

// ---- events ----

namespace {
std::string hashText(const Key& hash) {
    return toHex(hash);
}
std::string indexText(uint32_t account, uint32_t index) {
    return std::to_string(account) + "/" + std::to_string(index);
}
} // namespace

void Wallet2CallbackImpl::newBlock(std::uint64_t height) {
    WalletListener* listener = m_sink;
    // Catching up, the listener hears of every thousandth block only, until the wallet's own start.
    if (listener && (height % 1000 == 0 || height >= m_owner.getRefreshFromBlockHeight()))
        listener->newBlock(height);
}

void Wallet2CallbackImpl::moneyReceived(std::uint64_t height, const Key& txHash, std::uint64_t amount,
                                        std::uint64_t burnt, std::uint32_t account, std::uint32_t index) {
    const std::uint64_t received = amount - std::min(burnt, amount);
    logLine(LogLevel::Trace, "on_money_received: money received. height:  " + std::to_string(height) +
                                 ", tx: " + hashText(txHash) +
                                 ", amount: " + Wallet::displayAmount(received) +
                                 ", burnt: " + Wallet::displayAmount(burnt) + ", raw_output_value: " +
                                 Wallet::displayAmount(amount) + ", idx: " + indexText(account, index));
    WalletListener* listener = m_sink;
    if (listener && m_owner.synchronized()) {
        listener->moneyReceived(hashText(txHash), received);
        listener->updated();
    }
}

void Wallet2CallbackImpl::unconfirmedMoneyReceived(std::uint64_t height, const Key& txHash,
                                                   std::uint64_t amount, std::uint32_t account,
                                                   std::uint32_t index) {
    logLine(LogLevel::Trace,
            "on_unconfirmed_money_received: unconfirmed money received. height:  " + std::to_string(height) +
                ", tx: " + hashText(txHash) + ", amount: " + Wallet::displayAmount(amount) +
                ", idx: " + indexText(account, index));
    WalletListener* listener = m_sink;
    if (listener && m_owner.synchronized()) {
        listener->unconfirmedMoneyReceived(hashText(txHash), amount);
        listener->updated();
    }
}

void Wallet2CallbackImpl::moneySpent(std::uint64_t height, const Key& txHash, std::uint64_t amount,
                                     std::uint32_t account, std::uint32_t index) {
    logLine(LogLevel::Trace, "on_money_spent: money spent. height:  " + std::to_string(height) +
                                 ", tx: " + hashText(txHash) + ", amount: " + Wallet::displayAmount(amount) +
                                 ", idx: " + indexText(account, index));
    WalletListener* listener = m_sink;
    if (listener && m_owner.synchronized()) {
        listener->moneySpent(hashText(txHash), amount);
        listener->updated();
    }
}

void Wallet2CallbackImpl::lightWalletNewBlock(std::uint64_t height) {
    if (WalletListener* listener = m_sink)
        listener->newBlock(height);
}

void Wallet2CallbackImpl::lightWalletMoneyReceived(std::uint64_t, const Key& txHash, std::uint64_t amount) {
    if (WalletListener* listener = m_sink)
        listener->moneyReceived(hashText(txHash), amount);
}

void Wallet2CallbackImpl::lightWalletUnconfirmedMoneyReceived(std::uint64_t, const Key& txHash,
                                                              std::uint64_t amount) {
    if (WalletListener* listener = m_sink)
        listener->unconfirmedMoneyReceived(hashText(txHash), amount);
}

void Wallet2CallbackImpl::lightWalletMoneySpent(std::uint64_t, const Key& txHash, std::uint64_t amount) {
    if (WalletListener* listener = m_sink)
        listener->moneySpent(hashText(txHash), amount);
}

void Wallet2CallbackImpl::deviceButtonRequest(std::uint64_t code) {
    if (WalletListener* listener = m_sink)
        listener->onDeviceButtonRequest(code);
}

void Wallet2CallbackImpl::deviceButtonPressed() {
    if (WalletListener* listener = m_sink)
        listener->onDeviceButtonPressed();
}

std::optional<std::string> Wallet2CallbackImpl::devicePinRequest() {
    WalletListener* listener = m_sink;
    if (!listener)
        return std::nullopt;
    optional<std::string> pin = listener->onDevicePinRequest();
    if (!pin)
        return std::nullopt;
    std::string out = std::move(*pin);
    sodium_memzero((*pin).data(), (*pin).size());
    return out;
}

std::optional<std::string> Wallet2CallbackImpl::devicePassphraseRequest(bool& onDevice) {
    WalletListener* listener = m_sink;
    if (!listener) {
        onDevice = true;
        return std::nullopt;
    }
    optional<std::string> passphrase = listener->onDevicePassphraseRequest(onDevice);
    if (!passphrase)
        return std::nullopt;
    std::string out = std::move(*passphrase);
    return out;
}

void Wallet2CallbackImpl::deviceProgress(double progress, bool indeterminate) {
    if (WalletListener* listener = m_sink)
        listener->onDeviceProgress(DeviceProgress(progress, indeterminate));
}

// ---- Trezor exchange texts ----

std::string WalletImpl::exportTrezorTdis() const {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const monero_wallet::TransferKeys& keys : m_wallet->transferKeys()) {
        nlohmann::ordered_json entry;
        entry["out_key"] = toHex(keys.outputKey);
        entry["tx_pub_key"] = toHex(keys.txPublicKey);
        if (keys.additionalTxPublicKey)
            entry["additional_tx_pub_keys"] =
                nlohmann::ordered_json::array({toHex(*keys.additionalTxPublicKey)});
        entry["internal_output_index"] = keys.internalOutputIndex;
        entry["sub_addr_major"] = keys.account;
        entry["sub_addr_minor"] = keys.index;
        entries.push_back(std::move(entry));
    }
    return nlohmann::ordered_json{{"tdis", std::move(entries)}}.dump();
}

bool WalletImpl::importTrezorEncryptedKeyImagesJson(const std::string& answer) {
    if (checkBackgroundSync("cannot import key images"))
        return false;
    if (!trustedDaemon()) {
        setStatusError("Key images can only be imported with a trusted daemon");
        return false;
    }
    try {
        monero_wallet::SignedKeyImages images;
        for (const detail::SignedKeyImage& read : detail::readTrezorKeyImages(answer))
            images.emplace_back(read.keyImage, read.signature);
        const monero_wallet::KeyImageImport imported = m_wallet->importKeyImages(images, true);
        logLine(LogLevel::Debug, "Trezor encrypted key images imported to height " +
                                     std::to_string(imported.height) + ", " + displayAmount(imported.spent) +
                                     " spent, " + displayAmount(imported.unspent) + " unspent");
        return true;
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error importing Trezor encrypted key images: ") + e.what());
        setStatusError(std::string("Failed to import key images: ") + e.what());
        return false;
    }
}

// ---- device operations ----

uint64_t WalletImpl::coldKeyImageSync(uint64_t& spent, uint64_t& unspent) {
    const monero_wallet::KeyImageImport imported = m_wallet->coldKeyImageSync();
    spent = imported.spent;
    unspent = imported.unspent;
    return imported.height;
}

void WalletImpl::deviceShowAddress(uint32_t accountIndex, uint32_t addressIndex,
                                   const std::string& paymentId) {
    std::optional<std::array<unsigned char, 8>> id;
    if (!paymentId.empty()) {
        id.emplace();
        if (!fromHex(paymentId, id->data(), id->size()))
            throw std::runtime_error("Invalid payment ID");
    }
    m_wallet->deviceShowAddress(accountIndex, addressIndex, id);
}

bool WalletImpl::reconnectDevice() {
    clearStatus();
    try {
        return m_wallet->reconnectDevice();
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("reconnectDevice error: ") + e.what());
        setStatusError(e.what());
        return false;
    }
}

uint64_t WalletImpl::getBytesReceived() {
    return m_wallet->bytesReceived();
}

uint64_t WalletImpl::getBytesSent() {
    return m_wallet->bytesSent();
}

} // namespace Monero
