// The key vault on the real engine library, driven through the generated API: the application's
// callback is a coroutine that finishes on a later turn of the event loop, keeps each entry at the end
// of its log, and the log it kept recovers every account.

#include "qstring_printer.h"
#include "qvcommon/bip39.h"
#include "run_task.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include <algorithm>

using namespace qv::zenvik;
using qv::test::runTask;

namespace {

const QString kEngineDir = QStringLiteral(QV_ZENVIK_DIR);

struct AppLog {
    Bytes bytes;
    int calls = 0;
    std::optional<std::string> failNext;
};

// Answers on a later turn of the event loop, as a callback that writes a file would.
AppCallback keepingIn(std::shared_ptr<AppLog> log) {
    return [log](Bytes entry) -> QCoro::Task<void> {
        QTimer later;
        later.setSingleShot(true);
        later.start(0);
        co_await later;
        ++log->calls;
        if (auto failure = std::exchange(log->failNext, std::nullopt))
            throw std::runtime_error(*failure);
        log->bytes.insert(log->bytes.end(), entry.begin(), entry.end());
    };
}

std::string phraseOf(std::uint8_t fill, std::size_t entropyBytes = 32) {
    Bytes entropy(entropyBytes);
    for (std::size_t i = 0; i < entropy.size(); ++i)
        entropy[i] = static_cast<std::uint8_t>(fill ^ (i * 13));
    const auto words = qvcommon::bip39::entropyToMnemonic(entropy);
    return std::string(words.begin(), words.end());
}

std::vector<RestoredAccount> sorted(std::vector<RestoredAccount> v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return v;
}

std::string failureOf(QCoro::Task<void> task) {
    try {
        runTask(std::move(task));
    } catch (const EngineException& e) {
        return e.text();
    }
    return "no failure";
}

TEST(VaultThroughTheApplication, TheLogTheCallbackKeptRecoversEveryAccountWithThePasswordAndEachDevice) {
    runTask(ZenvikLib::instance().init(kEngineDir));
    ZenvikLibApiImpl& api = ZenvikLib::instance().api();
    auto log = std::make_shared<AppLog>();
    const std::shared_ptr<KeyVaultImpl> vault = runTask(api.initVault(keepingIn(log)));

    runTask(api.keyVaultTest(vault));
    EXPECT_EQ(log->bytes, (Bytes{0x01, 0x02, 0x03}));
    log->failNext = "the disk is full";
    EXPECT_EQ(failureOf(api.keyVaultTest(vault)), "the disk is full");
    log->bytes.clear();

    const std::string password = "tr0ub4dor&3";
    const Bytes init = runTask(api.keyVaultSetMasterPassword(vault, std::nullopt, password, std::nullopt));
    ASSERT_EQ(init.size(), 109u);
    EXPECT_EQ(init[0], 0);
    EXPECT_EQ(log->calls, 2) << "setting the password appends nothing";
    log->bytes = init;

    const Bytes prfLaptop(32, 0x11), prfPhone(32, 0x22);
    runTask(api.keyVaultRegisterDevice(vault, init, password, "laptop", prfLaptop));
    runTask(api.keyVaultRegisterDevice(vault, log->bytes, password, "phone", prfPhone));
    const Bytes pk(init.begin() + 1, init.begin() + 33);
    const std::string seedA = phraseOf(3), seedB = phraseOf(200);
    runTask(api.keyVaultStoreAccount(vault, 1, "Main", seedA, 0, true, 1'800'000, pk));
    runTask(api.keyVaultStoreAccount(vault, 1, "Cold", seedB, 2, false, 2'100'000, pk));
    EXPECT_EQ(failureOf(api.keyVaultStoreAccount(vault, 1, "Short", phraseOf(3, 16), 0, true, 0, pk)),
              "Only 24-word seed phrases can be stored in the vault");
    EXPECT_EQ(log->calls, 6);
    EXPECT_EQ(log->bytes.size(), 109u + 2 * 81u + (110u + 4u) * 2u);

    const std::vector<RestoredAccount> expected = {
        {1, "Cold", seedB, 2, false, 2'100'000},
        {1, "Main", seedA, 0, true, 1'800'000},
    };
    EXPECT_EQ(sorted(runTask(api.keyVaultRecover(vault, log->bytes, password))), expected);
    EXPECT_EQ(sorted(runTask(api.keyVaultRecoverWithPrf(vault, log->bytes, "laptop", prfLaptop))), expected);
    EXPECT_EQ(sorted(runTask(api.keyVaultRecoverWithPrf(vault, log->bytes, "phone", prfPhone))), expected);
    try {
        runTask(api.keyVaultRecoverWithPrf(vault, log->bytes, "phone", Bytes(16, 0x22)));
        ADD_FAILURE() << "a short PRF output was taken";
    } catch (const EngineException& e) {
        EXPECT_EQ(e.text(), "Invalid PRF output length, expected 32 bytes");
    }

    vault->dispose();
    EXPECT_THROW(runTask(api.keyVaultTest(vault)), DisposedObjectError);
}

} // namespace
