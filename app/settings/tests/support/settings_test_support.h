#pragma once
// Shared pieces of the settings store tests: fee priority families of the test's own, storage doubles
// and an environment to load the store with.

#include "qstring_printer.h"

#include "secrets/secure_storage.h"
#include "settings/settings_store.h"

#include "run_task.h"

#include <prefs/preferences.h>
#include <securestore/memory_secure_store.h>

#include <QSet>
#include <QString>
#include <QTemporaryDir>

namespace qv::test {

// A family with Slow, Medium, Fast and, for Bitcoin, Custom; the test's stand-in for the coin families.
class TestPriority final : public TransactionPriority {
public:
    using TransactionPriority::TransactionPriority;
};

struct TestFamily {
    QList<const TransactionPriority*> members;
    const TransactionPriority* medium;
    const TransactionPriority* fallback; // the family's default

    const TransactionPriority* decode(qint64 code) const {
        for (const TransactionPriority* p : members) {
            if (p->raw() == code)
                return p;
        }
        return medium;
    }
};

class TestFeePriorities : public FeePriorityDecoder {
public:
    TestFeePriorities();
    const TransactionPriority* decode(WalletType type, qint64 code) const override;
    const TransactionPriority* defaultPriority(WalletType type) const override;

    // Families that are "not built in".
    QSet<WalletType> absent;

    static const TestFamily& monero();
    static const TestFamily& bitcoin();
    static const TestFamily& litecoin();
    static const TestFamily& evm();
    static const TestFamily& smallUtxo(); // Bitcoin Cash and Dogecoin

private:
    const TestFamily* familyOf(WalletType type) const;
};

// An EVM chain registry of the test's own: the six chains that have node keys of their own.
class TestEvmChains : public EvmChainRegistry {
public:
    int chainIdByWalletType(WalletType type) const override;
    std::optional<WalletType> walletTypeByChainId(int chainId) const override;
};

// Storage and call-outs of one store under test, with an application database of its own (the
// current nodes are rows of its node table).
class SettingsHarness {
public:
    // With a file path the preferences are kept in that file, else in memory.
    explicit SettingsHarness(const QString& preferencesFile = QString());
    ~SettingsHarness();

    SettingsEnvironment environment();
    std::unique_ptr<SettingsStore> load() { return runTask(SettingsStore::load(environment())); }
    // Opens the preferences file again, as a new start of the application would.
    void reopenPreferences();

    std::unique_ptr<qvprefs::Preferences> prefs;
    qvsecure::MemorySecureStore* secureBackend = nullptr;
    std::unique_ptr<SecureStorage> secure;
    TestFeePriorities priorities;
    TestEvmChains evmChains;
    bool withEvmChains = true;
    QStringList offeredLanguages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")};
    QString detectedLanguage = QStringLiteral("de");
    QList<int> backgroundSyncMinutes;
    QStringList errors;

private:
    QString m_file;
    QTemporaryDir m_appDir;
};

} // namespace qv::test
