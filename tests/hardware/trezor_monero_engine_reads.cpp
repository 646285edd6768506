#include "trezor_monero_engine_reads.h"

#include "wallets/monero/drazmel.h"
#include "wallets/monero/monero_coins.h"
#include "wallets/monero/monero_transaction_history.h"
#include "wallets/monero/monero_wallet.h"
#include "wallets/monero/monero_wallet_api.h"

#include <stdexcept>

namespace qv::test {

std::uint64_t moneroLibraryBalance() {
    return DRAZMEL(MONERO_Wallet_balance)(monero::currentWallet(), 0);
}

std::uint64_t moneroLibraryHeight() {
    return DRAZMEL(MONERO_Wallet_blockChainHeight)(monero::currentWallet());
}

bool moneroWorkersIdle() {
    return !monero::storeMutex().isLocked() && !monero::coinsMutex().isLocked() &&
           !monero::txHistoryMutex().isLocked();
}

bool moneroHasUnknownKeyImages(WalletBase& wallet) {
    auto* engine = dynamic_cast<monero::MoneroWallet*>(&wallet);
    if (!engine)
        throw std::logic_error("not a Monero wallet");
    return engine->hasUnknownKeyImages();
}

} // namespace qv::test
