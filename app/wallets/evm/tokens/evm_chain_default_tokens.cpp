#include "wallets/evm/tokens/evm_chain_default_tokens.h"

#include "wallets/evm/evm_endpoints.h"

#include <QHash>

#include <map>
#include <mutex>
#include <vector>

namespace qv::evmchain {

namespace {

struct Row {
    const char* symbol;
    const char* name;
    QString contract;
    int decimals;
    bool enabled;
    const char* icon = nullptr;
    const char* group = nullptr;
};

const char* const kStablecoin = "stablecoin";
const char* const kTokenizedStock = "tokenized_stock";

std::vector<Row> ethereumRows() {
    return {
        {"USDC", "USD Coin", "0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48", 6, true},
        {"USDT", "USDT Tether", "0xdac17f958d2ee523a2206206994597c13d831ec7", 6, true},
        {"DEURO", "Decentralized Euro", "0xba3f535bbcccca2a154b573ca6c5a49baae0a3ea", 18, true},
        {"DAI", "Dai", "0x6b175474e89094c44da98b954eedeac495271d0f", 18, true},
        {"WETH", "Wrapped Ether", "0xc02aaa39b223fe8d0a0e5c4f27ead9083c756cc2", 18, false},
        {"PEPE", "Pepe", "0x6982508145454ce325ddbe47a25d4ec3d2311933", 18, false},
        {"SHIB", "SHIBA INU", "0x95ad61b0a150d79219dcf64e1e6cc01f0b64c4ce", 18, false},
        {"APE", "ApeCoin", "0x4d224452801aced8b2f0aebe155379bb5d594381", 18, false},
        {"MATIC", "Matic Token", "0x7d1afa7b718fb893db30a3abc0cfc608aacfebb0", 18, false},
        {"WBTC", "Wrapped BTC", "0x2260fac5e5542a773aa44fbcfedf7c193bc2c599", 8, false},
        {"PAXG", "Paxos Gold", "0x45804880de22913dafe09f4980848ece6ecbaf78", 18, false},
        {"XAUT", "Tether Gold", "0x68749665ff8d2d112fa859aa293f07a622782f38", 6, false,
         "assets/images/xaut.webp"},
    };
}

std::vector<Row> bscRows() {
    std::vector<Row> rows;
    if (!kvnContractAddress().isEmpty())
        rows.push_back(
            {"KVN", "Corvane", kvnContractAddress(), 18, true, "assets/new-ui/crypto_full_icons/kvn.svg"});
    const std::vector<Row> rest = {
        {"USDC", "USD Coin", "0x8ac76a51cc950d9822d68b83fe1ad97b32cd580d", 18, false},
        {"ETH", "Ethereum", "0x2170ed0880ac9a755fd29b2688956bd959f933f8", 18, false},
        {"USDT", "Tether USD", "0x55d398326f99059ff775485246999027b3197955", 18, true},
        {"USDe", "USDe", "0x5d3a1ff2b6bab83b63cd9ad0787074081a52ef34", 18, false},
        {"SWAPX", "Exchange Swap Token", "0x0e09fabb73bd3ade0a17ecc321fd13a19e81ce82", 18, false},
        {"ADA", "Cardano Token", "0x3ee2200efb3400fabb9aacf31297cbdd1d435d47", 18, false},
        {"PEPE", "PEPE", "0x25d887ce7a35172c62febfd67a1856f20faebb00", 18, false},
        {"WBTC", "Wrapped BTC", "0x0555e30da8f98308edb960aa94c0db47230d2b9c", 8, false},
        {"WBNB", "Wrapped BNB", "0xbb4cdb9cbd36b01bd1cbaebf2de08d9173bc095c", 18, false},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

std::vector<Row> polygonRows() {
    return {
        {"WETH", "Wrapped Ether", "0x7ceb23fd6bc0add59e62ac25578270cff1b9f619", 18, false},
        {"USDT", "Tether USD (PoS)", "0xc2132d05d31c914a87c6611c10748aeb04b58e8f", 6, true},
        {"USDC", "USD Coin", "0x3c499c542cef5e3811e1192ce70d8cc03d5c3359", 6, true},
        {"USDC.e", "USD Coin (POS)", "0x2791bca1f2de4661ed88a30c99a7a9449aa84174", 6, true},
        {"DEURO", "Decentralized Euro", "0xc2ff25dd99e467d2589b2c26edd270f220f14e47", 18, true},
        {"AVAX", "Avalanche Token", "0x2c89bbc92bd86f8075d1decc58c7f4e0107f286b", 18, false},
        {"WBTC", "Wrapped BTC (PoS)", "0x1bfd67037b42cf73acf2047067bd4f2c47d9bfd6", 8, false},
        {"DAI", "Dai (PoS)", "0x8f3cf7ad23cd3cadbd9735aff958023239c6a063", 18, true},
        {"SHIB", "SHIBA INU (PoS)", "0x6f8a06447ff6fcf75d803135a7de15ce88c1d4ec", 18, false},
    };
}

std::vector<Row> baseRows() {
    return {
        {"USDC", "USD Coin", "0x833589fcd6edb6e08f4c7c32d4f71b54bda02913", 6, true},
        {"USDe", "USDe", "0x5d3a1ff2b6bab83b63cd9ad0787074081a52ef34", 18, true},
        {"DAI", "Dai", "0x50c5725949a6f0c72e6c4a641f24049a917db0cb", 18, true},
        {"USDT", "Bridged Tether USD", "0xfde4c96c8593536e31f229ea8f37b2ada2699bb2", 6, true},
        {"WETH", "Wrapped Ether", "0x4200000000000000000000000000000000000006", 18, false},
        {"WBTC", "Wrapped BTC", "0x0555e30da8f98308edb960aa94c0db47230d2b9c", 8, false},
        {"SPX", "SPX6900", "0x50da645f148798f68ef2d7db7c1cb22a6819bb2c", 8, false},
    };
}

std::vector<Row> arbitrumRows() {
    return {
        {"ARB", "Arbitrum", "0x912ce59144191c1204e64559fe8253a0e49e6548", 18, true},
        {"USDT", "Tether USD (Omnichain)", "0xFd086bC7CD5C481DCC9C85ebE478A1C0b69FCbb9", 6, true},
        {"USDC", "USD Coin", "0xaf88d065e77c8cc2239327c5edb3a432268e5831", 6, true},
        {"USDC.e", "USDC.e", "0xff970a61a04b1ca14834a43f5de4533ebddb5cc8", 6, true},
        {"WBTC", "Wrapped BTC", "0x2f2a2543b76a4166549f7aab2e75bef0aefc5b0f", 8, true},
        {"LINK", "Chainlink Token", "0xf97f4df75117a78c1a5a0dbb814af92458539fb4", 18, true},
        {"wstETH", "Wrapped liquid staked Ether 2.0", "0x0fbcbaea96ce0cf7ee00a8c19c3ab6f5dc8e1921", 18,
         false},
        {"WETH", "Wrapped Ether", "0x82af49447d8a07e3bd95bd0d56f35241523fbab1", 18, false},
        {"DAI", "DAI", "0xda10009cbd5d07dd0cecc66161fc93d7c9000da1", 18, false},
    };
}

// Only the rows whose contracts are known; the other tokenized stocks are not listed until theirs are.
std::vector<Row> robinhoodRows() {
    return {
        {"USDG", "Global Dollar", "0x5fc5360d0400a0fd4f2af552add042d716f1d168", 6, true,
         "assets/images/usdg_icon.png", kStablecoin},
        {"USDe", "Ethena USDe", "0x5d3a1ff2b6bab83b63cd9ad0787074081a52ef34", 18, true, nullptr, kStablecoin},
        {"WETH", "WETH", "0x0bd7d308f8e1639fab988df18a8011f41eacad73", 18, false},
        {"AAPL", "Apple", "0xaf3d76f1834a1d425780943c99ea8a608f8a93f9", 18, false,
         "assets/images/stocks/apple.webp", kTokenizedStock},
    };
}

std::vector<Row> rowsOf(int chainId) {
    switch (chainId) {
    case 1:
        return ethereumRows();
    case 56:
        return bscRows();
    case 137:
        return polygonRows();
    case 8453:
        return baseRows();
    case 42161:
        return arbitrumRows();
    case 4663:
        return robinhoodRows();
    default:
        return {};
    }
}

QStringList groupsOf(const Row& row) {
    return row.group ? QStringList{QString::fromLatin1(row.group)} : QStringList{};
}

} // namespace

QString chainTagOf(int chainId) {
    switch (chainId) {
    case 56:
        return QStringLiteral("BSC");
    case 137:
        return QStringLiteral("POL");
    case 8453:
        return QStringLiteral("BASE");
    case 42161:
        return QStringLiteral("ARB");
    case 4663:
        return QStringLiteral("ROB");
    default:
        return QStringLiteral("ETH");
    }
}

QString kvnContractAddress() {
    return EvmEndpoints::current().kvnContract;
}

std::optional<QString> currencyTableIconFor(const QString& symbol) {
    const QString upper = symbol.toUpper();
    for (const auto& currency : CryptoCurrency::all()) {
        if (currency->title().toUpper() == upper)
            return currency->iconPath();
    }
    return std::nullopt;
}

QList<std::shared_ptr<Erc20Token>> EVMChainDefaultTokens::getDefaultTokensByChainId(int chainId) {
    QList<std::shared_ptr<Erc20Token>> tokens;
    for (const Row& row : rowsOf(chainId)) {
        std::optional<QString> icon;
        if (row.icon && *row.icon)
            icon = QString::fromLatin1(row.icon);
        else
            icon = currencyTableIconFor(QString::fromUtf8(row.symbol));
        Erc20Token::Args args;
        args.contractAddress = row.contract;
        args.decimal = row.decimals;
        args.name = QString::fromUtf8(row.name);
        args.symbol = QString::fromUtf8(row.symbol);
        args.enabled = row.enabled;
        args.groups = groupsOf(row);
        args.iconPath = icon;
        args.tag = chainTagOf(chainId);
        tokens.append(std::make_shared<Erc20Token>(std::move(args)));
    }
    return tokens;
}

QStringList EVMChainDefaultTokens::getDefaultTokenAddresses(int chainId) {
    QStringList addresses;
    for (const Row& row : rowsOf(chainId))
        addresses.append(row.contract);
    return addresses;
}

QStringList EVMChainDefaultTokens::getDefaultTokenSymbols(int chainId) {
    QStringList symbols;
    for (const Row& row : rowsOf(chainId))
        symbols.append(QString::fromUtf8(row.symbol).toUpper());
    return symbols;
}

std::optional<QString> EVMChainDefaultTokens::getDefaultIconPathByAddress(int chainId,
                                                                          const QString& contract) {
    // Built once per chain and kept for the process: the tables never change while it runs.
    static std::mutex mutex;
    static std::map<int, QHash<QString, QString>> iconPathsByAddress;
    const std::lock_guard lock(mutex);
    auto it = iconPathsByAddress.find(chainId);
    if (it == iconPathsByAddress.end()) {
        QHash<QString, QString> icons;
        for (const auto& token : getDefaultTokensByChainId(chainId)) {
            if (token->iconPath() && !token->iconPath()->isEmpty())
                icons.insert(token->contractAddress().toLower(), *token->iconPath());
        }
        it = iconPathsByAddress.emplace(chainId, std::move(icons)).first;
    }
    const auto found = it->second.constFind(contract.toLower());
    if (found == it->second.constEnd())
        return std::nullopt;
    return *found;
}

QStringList EVMChainDefaultTokens::getDefaultGroupsByAddress(int chainId, const QString& contract) {
    const QString lower = contract.toLower();
    for (const Row& row : rowsOf(chainId)) {
        if (row.contract.toLower() == lower)
            return groupsOf(row);
    }
    return {};
}

} // namespace qv::evmchain
