// Recovering 1,000 accounts from a vault log with the master password against the one Argon2id
// derivation of that password alone: opening the accounts (an X25519, a BLAKE2b, a decryption and a
// BIP-39 phrase each) must stay small beside the password key.
#include "qvcommon/bip39.h"
#include "vault/crypto.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

namespace crypto = zenvik::vault::crypto;

namespace {

constexpr const char* kPassword = "bench password";
constexpr int kAccounts = 1000;

// The recovery logs one info line per account; it goes to a sink that drops it, but is still formatted.
void quiet_log() {
    static const bool once = [] {
        auto logger =
            std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
        logger->set_level(spdlog::level::info);
        spdlog::set_default_logger(logger);
        return true;
    }();
    (void)once;
}

const qvcommon::Bytes& log_of_1000_accounts() {
    static const qvcommon::Bytes log = [] {
        qvcommon::Bytes data = crypto::derive_master_key(kPassword);
        const qvcommon::ByteView pk(data.data() + 1, 32);
        const qvcommon::Bytes master_pk(pk.begin(), pk.end());
        for (int i = 0; i < kAccounts; ++i) {
            crypto::AccountPayload p;
            p.name = "Account " + std::to_string(i);
            for (std::size_t k = 0; k < p.entropy.size(); ++k)
                p.entropy[k] = static_cast<std::uint8_t>(i * 31 + k);
            p.revision = 1;
            p.aindex = static_cast<std::uint32_t>(i % 5);
            p.birth_height = 2'000'000;
            const qvcommon::Bytes entry = crypto::encrypt_account(p, master_pk);
            data.insert(data.end(), entry.begin(), entry.end());
        }
        return data;
    }();
    return log;
}

void BM_Recover1000Accounts(benchmark::State& state) {
    quiet_log();
    const qvcommon::Bytes& log = log_of_1000_accounts();
    for (auto _ : state) {
        const auto accounts = crypto::recover(log, kPassword);
        if (accounts.size() != kAccounts)
            std::abort();
        benchmark::DoNotOptimize(accounts.data());
    }
}
BENCHMARK(BM_Recover1000Accounts)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_OneArgon2idDerivation(benchmark::State& state) {
    const qvcommon::Bytes salt(16, 0x5a);
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto::derive_key_from_password(kPassword, salt));
}
BENCHMARK(BM_OneArgon2idDerivation)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
