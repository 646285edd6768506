#include "settings_test_support.h"

#include "core/app_database.h"
#include "core/node_password.h"

namespace qv::test {
namespace {

const TestPriority& item(int raw, const char* title) {
    // Items live for the whole test binary, like the coin families' constants.
    return *new TestPriority(raw, QString::fromLatin1(title));
}

// The families are never destroyed either, so their items stay reachable until the process ends.
TestFamily slowMediumFast(bool withCustom) {
    const TestPriority& slow = item(0, "Slow");
    const TestPriority& medium = item(1, "Medium");
    const TestPriority& fast = item(2, "Fast");
    TestFamily family{{&slow, &medium, &fast}, &medium, &medium};
    if (withCustom)
        family.members.push_back(&item(3, "Custom"));
    return family;
}

} // namespace

TestFeePriorities::TestFeePriorities() = default;

const TestFamily& TestFeePriorities::monero() {
    static const TestFamily family = [] {
        TestFamily f;
        for (const MoneroTransactionPriority* p : MoneroTransactionPriority::all())
            f.members.push_back(p);
        f.medium = &MoneroTransactionPriority::medium();
        f.fallback = &MoneroTransactionPriority::automatic();
        return f;
    }();
    return family;
}

const TestFamily& TestFeePriorities::bitcoin() {
    static const TestFamily& family = *new TestFamily(slowMediumFast(true));
    return family;
}

const TestFamily& TestFeePriorities::litecoin() {
    static const TestFamily family = [] {
        TestFamily f;
        for (const LitecoinTransactionPriority* p : LitecoinTransactionPriority::all())
            f.members.push_back(p);
        f.medium = &LitecoinTransactionPriority::medium();
        f.fallback = f.medium;
        return f;
    }();
    return family;
}

const TestFamily& TestFeePriorities::evm() {
    static const TestFamily& family = *new TestFamily(slowMediumFast(false));
    return family;
}

const TestFamily& TestFeePriorities::smallUtxo() {
    static const TestFamily& family = *new TestFamily(slowMediumFast(false));
    return family;
}

const TestFamily* TestFeePriorities::familyOf(WalletType type) const {
    if (absent.contains(type))
        return nullptr;
    switch (type) {
    case WalletType::monero:
    case WalletType::haven:
    case WalletType::wownero:
    case WalletType::zano:
    case WalletType::zcash:
        return &monero();
    case WalletType::bitcoin:
        return &bitcoin();
    case WalletType::litecoin:
        return &litecoin();
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::bsc:
    case WalletType::arbitrum:
    case WalletType::robinhood:
        return &evm();
    case WalletType::bitcoinCash:
    case WalletType::dogecoin:
        return &smallUtxo();
    default:
        return nullptr;
    }
}

const TransactionPriority* TestFeePriorities::decode(WalletType type, qint64 code) const {
    const TestFamily* family = familyOf(type);
    return family ? family->decode(code) : nullptr;
}

const TransactionPriority* TestFeePriorities::defaultPriority(WalletType type) const {
    const TestFamily* family = familyOf(type);
    return family ? family->fallback : nullptr;
}

namespace {

const std::pair<WalletType, int> kTestChains[] = {{WalletType::ethereum, 1}, {WalletType::polygon, 137},
                                                  {WalletType::base, 8453},  {WalletType::arbitrum, 42161},
                                                  {WalletType::bsc, 56},     {WalletType::robinhood, 4663}};

} // namespace

int TestEvmChains::chainIdByWalletType(WalletType type) const {
    for (const auto& [t, id] : kTestChains) {
        if (t == type)
            return id;
    }
    return 1;
}

std::optional<WalletType> TestEvmChains::walletTypeByChainId(int chainId) const {
    for (const auto& [t, id] : kTestChains) {
        if (id == chainId)
            return t;
    }
    return std::nullopt;
}

SettingsHarness::SettingsHarness(const QString& preferencesFile) : m_file(preferencesFile) {
    openAppDatabase(m_appDir.filePath(QStringLiteral("qova.db")));
    setNodePasswordKeyStore(std::make_shared<InMemoryNodePasswordKeyStore>());
    prefs = m_file.isEmpty() ? qvprefs::Preferences::inMemory() : qvprefs::Preferences::open(m_file);
    auto backend = std::make_unique<qvsecure::MemorySecureStore>();
    secureBackend = backend.get();
    secure = std::move(backend);
}

SettingsHarness::~SettingsHarness() {
    if (isAppDatabaseOpen() && appDatabase().path() == m_appDir.filePath(QStringLiteral("qova.db")))
        closeAppDatabase();
}

void SettingsHarness::reopenPreferences() {
    prefs = qvprefs::Preferences::open(m_file);
}

SettingsEnvironment SettingsHarness::environment() {
    SettingsEnvironment env;
    env.preferences = prefs.get();
    env.secureStorage = secure.get();
    env.feePriorities = &priorities;
    env.evmChains = withEvmChains ? &evmChains : nullptr;
    env.isOfferedLanguage = [this](const QString& code) { return offeredLanguages.contains(code); };
    env.detectLanguage = [this] { return detectedLanguage; };
    env.startBackgroundSync = [this](int minutes) { backgroundSyncMinutes.push_back(minutes); };
    env.onError = [this](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors.push_back(QString::fromUtf8(e.what()));
        }
    };
    env.appVersion = QStringLiteral("1.2.3");
    env.deviceName = QStringLiteral("test-machine");
    return env;
}

} // namespace qv::test
