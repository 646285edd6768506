#include "send/pay_routing/token_lookup.h"

#include "assets/token_utilities.h"

namespace qv {

QCoro::Task<CryptoCurrency::Ptr> TokenUtilitiesLookup::findTokenByAddress(QString address, WalletType type) {
    return TokenUtilities::findTokenByAddress(std::move(address), type);
}

QCoro::Task<std::optional<int>> TokenUtilitiesLookup::findEvmChainIdForContract(QString contract,
                                                                                int skipChainId) {
    return TokenUtilities::findEvmChainIdForContract(std::move(contract), skipChainId);
}

} // namespace qv
