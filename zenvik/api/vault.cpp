// The key vault on the bridge: the application holds a KeyVault made around its callback, keeps the
// log itself, and hands it back for recovery. Every operation holds the object (shared, read-only: it
// has no state to change) for its whole run.

#include "bridge_ops.h"
#include "vault/key_vault.h"

namespace zenvik::vault {
namespace {

// The vault's output: each new entry goes to the application's callback, as it is, and the operation
// waits for the application's answer without holding a thread.
class KeyVaultIO {
public:
    explicit KeyVaultIO(bridge::Callback callback) : m_callback(std::move(callback)) {}
    boost::asio::awaitable<void> append(qvcommon::Bytes entry) const {
        co_await m_callback.call(std::move(entry));
    }
    // Argon2id takes a good part of a second: on the worker pool, the runtime's two threads go on
    // serving other operations meanwhile.
    boost::asio::awaitable<void> run_heavy(std::function<void()> work) const {
        co_await bridge::on_worker_pool(std::move(work));
    }

private:
    bridge::Callback m_callback;
};

struct KeyVaultObject {
    explicit KeyVaultObject(bridge::Callback callback) : vault(KeyVaultIO(std::move(callback))) {}
    const Vault<KeyVaultIO> vault;
};

const Vault<KeyVaultIO>& vault_of(const bridge::Handle& that, std::shared_ptr<KeyVaultObject>& hold) {
    hold = that.get<KeyVaultObject>();
    return hold->vault;
}

std::vector<wire::RestoredAccount> to_wire(std::vector<crypto::RestoredAccount> accounts) {
    std::vector<wire::RestoredAccount> out;
    out.reserve(accounts.size());
    for (auto& a : accounts) {
        wire::RestoredAccount r;
        r.revision = a.revision;
        r.name = std::move(a.name);
        r.seed = std::move(a.seed);
        r.aindex = a.aindex;
        r.useInternal = a.use_internal;
        r.birthHeight = a.birth_height;
        out.push_back(std::move(r));
    }
    return out;
}

// The vault's own failures and the phrase parser's are the operation's error result, texts unchanged.
[[noreturn]] void rethrow_as_result() {
    try {
        throw;
    } catch (const crypto::VaultError& e) {
        throw bridge::EngineError(e.what());
    } catch (const qvcommon::CryptoError& e) {
        throw bridge::EngineError(e.what());
    }
}

} // namespace
} // namespace zenvik::vault

namespace zenvik::api::vault {

Handle init_vault(Callback callback) {
    return Handle::adopt(std::make_shared<zenvik::vault::KeyVaultObject>(std::move(callback)));
}

} // namespace zenvik::api::vault

namespace zenvik::api::vault::KeyVault {

namespace v = zenvik::vault;

std::vector<RestoredAccount> recover(Handle that, Bytes data, std::string password) {
    std::shared_ptr<v::KeyVaultObject> hold;
    (void)v::vault_of(that, hold);
    try {
        return v::to_wire(v::Vault<v::KeyVaultIO>::recover(data, std::move(password)));
    } catch (...) {
        v::rethrow_as_result();
    }
}

std::vector<RestoredAccount> recover_with_prf(Handle that, Bytes data, std::string device_id, Bytes prf) {
    std::shared_ptr<v::KeyVaultObject> hold;
    (void)v::vault_of(that, hold);
    try {
        return v::to_wire(v::Vault<v::KeyVaultIO>::recover_with_prf(data, device_id, std::move(prf)));
    } catch (...) {
        v::rethrow_as_result();
    }
}

boost::asio::awaitable<void> register_device(Handle that, Bytes data, std::string password,
                                             std::string device_id, Bytes prf) {
    std::shared_ptr<v::KeyVaultObject> hold;
    const auto& vault = v::vault_of(that, hold);
    try {
        co_await vault.register_device(std::move(data), std::move(password), std::move(device_id),
                                       std::move(prf));
    } catch (...) {
        v::rethrow_as_result();
    }
}

boost::asio::awaitable<Bytes> set_master_password(Handle that, std::optional<std::string> old_password,
                                                  std::string password, std::optional<Bytes> data) {
    std::shared_ptr<v::KeyVaultObject> hold;
    const auto& vault = v::vault_of(that, hold);
    try {
        co_return co_await vault.set_master_password(std::move(old_password), std::move(password),
                                                     std::move(data));
    } catch (...) {
        v::rethrow_as_result();
    }
}

boost::asio::awaitable<void> store_account(Handle that, std::uint32_t revision, std::string name,
                                           std::string seed, std::uint32_t aindex, bool use_internal,
                                           std::uint32_t birth_height, Bytes pk) {
    std::shared_ptr<v::KeyVaultObject> hold;
    const auto& vault = v::vault_of(that, hold);
    try {
        co_await vault.store_account(revision, std::move(name), std::move(seed), aindex, use_internal,
                                     birth_height, std::move(pk));
    } catch (...) {
        v::rethrow_as_result();
    }
}

boost::asio::awaitable<void> test(Handle that) {
    std::shared_ptr<v::KeyVaultObject> hold;
    const auto& vault = v::vault_of(that, hold);
    co_await vault.test();
}

} // namespace zenvik::api::vault::KeyVault
