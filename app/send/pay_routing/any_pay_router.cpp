#include "send/pay_routing/any_pay_router.h"

#include "forms/address_validator.h"
#include "forms/ecma_pattern.h"

#include <array>

namespace qv {

namespace {

struct Resolved {
    CryptoCurrency::Ptr token;
    std::optional<qint64> chainId;
    std::optional<QString> tokenAmount;
};

Resolved resolvedOf(const AnyPayResolution& resolution) {
    if (const auto* found = std::get_if<TokenResolved>(&resolution))
        return {found->token, found->chainId, found->tokenAmount};
    return {};
}

AnyPayApplyToCurrentWallet applyResolved(const AnyPayRequest& request, const Resolved& resolved) {
    return {resolved.token, resolved.tokenAmount, AnyPayRouter::requestCurrency(request)};
}

AnyPayDecision routeEvm(const AnyPayRequest& request, const WalletSnapshot& snapshot,
                        const AnyPayResolution& resolution) {
    const std::optional<qint64> chainId = chainOfRequest(request, snapshot);
    if (!chainId) {
        if (snapshot.currentIsEvm)
            return AnyPayApplyToCurrentWallet{};
        return AnyPayEvmNetworkChoice{};
    }
    if (!walletTypeOfChain(snapshot, *chainId))
        return AnyPayUnsupportedNetwork{*chainId};
    if (std::holds_alternative<TokenUnknown>(resolution))
        return AnyPayUnsupportedToken{};
    const Resolved resolved = resolvedOf(resolution);
    const qint64 target = resolved.chainId.value_or(*chainId);
    if (snapshot.currentIsEvm && snapshot.currentEvmChainId && *snapshot.currentEvmChainId == target)
        return applyResolved(request, resolved);
    const WalletType type = walletTypeOfChain(snapshot, target).value_or(WalletType::none);
    return AnyPayCrossChainPayment{
        type, target, snapshot.walletsOfType(type), resolved.token, resolved.tokenAmount, true};
}

} // namespace

bool AnyPayRouter::isSwapIncompatibleAddress(const QString& address) {
    static const std::array<EcmaPattern, 3> patterns = {
        EcmaPattern(QStringLiteral("^(?:sp1[0-9a-zA-Z]{113})$")),
        EcmaPattern(QStringLiteral("^(?:(tsp|sprt)1[0-9a-zA-Z]{113})$")),
        EcmaPattern(QStringLiteral("^(?:") + AddressValidator::mWebAddressPattern + QStringLiteral(")$")),
    };
    for (const EcmaPattern& pattern : patterns) {
        if (pattern.searchIn(address))
            return true;
    }
    return false;
}

CryptoCurrency::Ptr AnyPayRouter::requestCurrency(const AnyPayRequest& request) {
    const PaymentRequest& payment = request.paymentRequest;
    if (payment.scheme.isEmpty() || request.hasContract() || payment.amount.isEmpty())
        return nullptr;
    return request.detection.currency;
}

AnyPayDecision AnyPayRouter::route(const AnyPayRequest& request, const WalletSnapshot& snapshot,
                                   const AnyPayResolution& resolution) {
    if (request.rawInput.trimmed().isEmpty())
        return AnyPayEmptyInput{};
    const std::optional<WalletType> detected = request.detection.walletType;
    if (!request.detection.isValid || !detected)
        return AnyPayApplyToCurrentWallet{};
    if ((*detected == WalletType::solana && !snapshot.hasSolana) ||
        (*detected == WalletType::tron && !snapshot.hasTron))
        return AnyPayApplyToCurrentWallet{};
    if (isEvmWalletType(*detected)) {
        if (!snapshot.hasEvm)
            return AnyPayApplyToCurrentWallet{};
        return routeEvm(request, snapshot, resolution);
    }
    if (std::holds_alternative<TokenUnknown>(resolution))
        return AnyPayUnsupportedToken{};
    const Resolved resolved = resolvedOf(resolution);
    if (*detected == snapshot.currentWalletType)
        return applyResolved(request, resolved);
    return AnyPayCrossChainPayment{
        *detected,      std::nullopt,         snapshot.walletsOfType(*detected),
        resolved.token, resolved.tokenAmount, !isSwapIncompatibleAddress(request.paymentRequest.address)};
}

} // namespace qv
