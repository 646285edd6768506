#include "send/pay_routing/any_pay_resolver.h"

#include <limits>

namespace qv {

std::optional<qint64> chainOfRequest(const AnyPayRequest& request, const WalletSnapshot& snapshot) {
    if (const auto* chain = std::get_if<ExplicitEvmChain>(&request.binding))
        return chain->chainId;
    if (std::holds_alternative<ChainlessEvm>(request.binding))
        return snapshot.currentIsEvm ? snapshot.currentEvmChainId.value_or(1) : 1;
    return std::nullopt;
}

std::optional<WalletType> walletTypeOfChain(const WalletSnapshot& snapshot, qint64 chainId) {
    if (chainId < std::numeric_limits<int>::min() || chainId > std::numeric_limits<int>::max())
        return std::nullopt;
    const auto found = snapshot.evmChainIdToWalletType.constFind(int(chainId));
    if (found == snapshot.evmChainIdToWalletType.constEnd())
        return std::nullopt;
    return found.value();
}

QCoro::Task<AnyPayResolution> AnyPayResolver::resolve(AnyPayRequest request, WalletSnapshot snapshot) const {
    if (!request.hasContract())
        co_return NoTokenRequested{};
    const QString contract = *request.paymentRequest.contractAddress;
    if (request.detection.walletType && isEvmWalletType(*request.detection.walletType))
        co_return co_await resolveEvm(std::move(request), std::move(snapshot));
    const WalletType type = request.detection.walletType.value_or(snapshot.currentWalletType);
    const CryptoCurrency::Ptr token = co_await m_tokens->findTokenByAddress(contract, type);
    if (!token)
        co_return TokenUnknown{contract};
    co_return TokenResolved{token, std::nullopt, request.paymentRequest.resolveTokenAmount(*token)};
}

QCoro::Task<AnyPayResolution> AnyPayResolver::resolveEvm(AnyPayRequest request,
                                                         WalletSnapshot snapshot) const {
    const QString contract = *request.paymentRequest.contractAddress;
    const qint64 chainId = chainOfRequest(request, snapshot).value_or(1);
    if (const std::optional<WalletType> type = walletTypeOfChain(snapshot, chainId)) {
        if (const CryptoCurrency::Ptr token = co_await m_tokens->findTokenByAddress(contract, *type))
            co_return TokenResolved{token, chainId, request.paymentRequest.resolveTokenAmount(*token)};
    }
    if (std::holds_alternative<ChainlessEvm>(request.binding)) {
        // A token known on another chain than the one assumed for a request that named none (whose
        // chain is the open wallet's or 1, so an int).
        if (const std::optional<int> other =
                co_await m_tokens->findEvmChainIdForContract(contract, int(chainId))) {
            if (const std::optional<WalletType> type = walletTypeOfChain(snapshot, *other)) {
                if (const CryptoCurrency::Ptr token = co_await m_tokens->findTokenByAddress(contract, *type))
                    co_return TokenResolved{token, *other, request.paymentRequest.resolveTokenAmount(*token)};
            }
        }
    }
    co_return TokenUnknown{contract};
}

} // namespace qv
