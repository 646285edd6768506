#pragma once

#include "web3/wallet_connect/chain_key_model.h"

#include <QList>

namespace qv {

class WalletBase;

// The account the current wallet offers to dapps, read afresh from the wallet at every call.
class WalletConnectKeyService {
public:
    virtual ~WalletConnectKeyService() = default;
    // At most one entry; none for a wallet type that cannot connect.
    virtual QList<ChainKeyModel> getKeys(WalletBase& wallet) = 0;
    // The entries of getKeys whose chains hold the wallet's current chain.
    virtual QList<ChainKeyModel> getKeysForChain(WalletBase& wallet) = 0;
};

} // namespace qv
