#pragma once

#include "web3/wallet_connect/wallet_connect_key_service.h"

namespace qv {

// Holds nothing: keys stay in the wallet and are asked of its proxy each time, so a wallet switch or a
// key change is never answered from an old copy.
class KeyServiceImpl final : public WalletConnectKeyService {
public:
    QList<ChainKeyModel> getKeys(WalletBase& wallet) override;
    QList<ChainKeyModel> getKeysForChain(WalletBase& wallet) override;
};

} // namespace qv
