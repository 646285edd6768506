#include "send/pay_routing/token_lookup.h"

#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"
#include "proxies/solana/solana.h"
#include "proxies/tron/tron.h"

namespace qv {

namespace {

QList<std::shared_ptr<WalletInfo>> walletsOf(WalletType type) {
    QList<std::shared_ptr<WalletInfo>> out;
    for (const std::shared_ptr<WalletInfo>& info : WalletInfo::getAll()) {
        if (info->type == type)
            out.append(info);
    }
    return out;
}

template <class Token, class Address>
CryptoCurrency::Ptr firstWith(const QList<std::shared_ptr<Token>>& tokens, const QString& lower,
                              Address address, bool enabledOnly) {
    for (const std::shared_ptr<Token>& token : tokens) {
        if ((!enabledOnly || token->enabled()) && (token.get()->*address)().toLower() == lower)
            return token;
    }
    return nullptr;
}

CryptoCurrency::Ptr findErc20(WalletType type, const QString& lower) {
    EVM* chains = evm();
    if (!chains)
        return nullptr;
    const int chainId = chains->getChainIdByWalletType(type);
    for (const std::shared_ptr<WalletInfo>& info : walletsOf(type)) {
        const auto rows =
            Erc20Token::selectList(QStringLiteral("walletName = ? AND chainId = ?"), {info->name, chainId});
        if (CryptoCurrency::Ptr found = firstWith(rows, lower, &Erc20Token::contractAddress, true))
            return found;
    }
    return nullptr;
}

CryptoCurrency::Ptr findSpl(const QString& lower) {
    for (const std::shared_ptr<WalletInfo>& info : walletsOf(WalletType::solana)) {
        if (CryptoCurrency::Ptr found =
                firstWith(SPLToken::getAllForWallet(info->name), lower, &SPLToken::mintAddress, true))
            return found;
    }
    Solana* proxy = solana();
    return proxy ? firstWith(proxy->getDefaultSPLTokens(), lower, &SPLToken::mintAddress, false) : nullptr;
}

CryptoCurrency::Ptr findTrc20(const QString& lower) {
    for (const std::shared_ptr<WalletInfo>& info : walletsOf(WalletType::tron)) {
        if (CryptoCurrency::Ptr found =
                firstWith(TronToken::getAllForWallet(info->name), lower, &TronToken::contractAddress, true))
            return found;
    }
    Tron* proxy = tron();
    return proxy ? firstWith(proxy->getDefaultTronTokens(), lower, &TronToken::contractAddress, false)
                 : nullptr;
}

} // namespace

QCoro::Task<CryptoCurrency::Ptr> StoredTokenLookup::findTokenByAddress(QString address, WalletType type) {
    if (address.isEmpty())
        co_return CryptoCurrency::Ptr();
    const QString lower = address.toLower();
    if (isEvmWalletType(type))
        co_return findErc20(type, lower);
    if (type == WalletType::solana)
        co_return findSpl(lower);
    if (type == WalletType::tron)
        co_return findTrc20(lower);
    co_return CryptoCurrency::Ptr();
}

QCoro::Task<std::optional<int>> StoredTokenLookup::findEvmChainIdForContract(QString contract,
                                                                             int skipChainId) {
    EVM* chains = evm();
    if (!chains || contract.isEmpty())
        co_return std::nullopt;
    try {
        for (const ChainInfo& chain : chains->getAllChains()) {
            if (chain.chainId == skipChainId)
                continue;
            const std::optional<WalletType> type = chains->getWalletTypeByChainId(chain.chainId);
            if (!type)
                continue;
            // Awaited apart from the condition: g++ 12 never frees a task awaited inside an if's condition.
            const CryptoCurrency::Ptr token = co_await findTokenByAddress(contract, *type);
            if (token)
                co_return chain.chainId;
        }
    } catch (const std::exception& error) {
        printV(QStringLiteral("findEvmChainIdForContract failed: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

} // namespace qv
