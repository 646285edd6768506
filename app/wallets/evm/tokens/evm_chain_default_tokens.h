#pragma once
// The built-in ERC-20 tokens of each EVM chain: compiled data, never stored. The wallet's token list
// starts from them and the scam rules treat their contracts as trusted and their symbols as protected.

#include "core/erc20_token.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv::evmchain {

// The network tag a chain's tokens carry; "ETH" for a chain without one of its own.
QString chainTagOf(int chainId);

// The product token's contract on BNB Smart Chain (a build setting; empty leaves its row out).
QString kvnContractAddress();

class EVMChainDefaultTokens {
public:
    EVMChainDefaultTokens() = delete;

    // Built anew on every call: rows without an icon take the currency table's, every row its chain's tag.
    static QList<std::shared_ptr<Erc20Token>> getDefaultTokensByChainId(int chainId);
    // As written in the table (letter case kept).
    static QStringList getDefaultTokenAddresses(int chainId);
    static QStringList getDefaultTokenSymbols(int chainId);
    // The contract is matched in any letter case.
    static std::optional<QString> getDefaultIconPathByAddress(int chainId, const QString& contract);
    static QStringList getDefaultGroupsByAddress(int chainId, const QString& contract);
};

// The icon of the first currency-table entry whose title is the symbol in upper case; none without one.
std::optional<QString> currencyTableIconFor(const QString& symbol);

} // namespace qv::evmchain
