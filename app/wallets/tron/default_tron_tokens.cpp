#include "wallets/tron/default_tron_tokens.h"

namespace qv::tronwallet {

namespace {

struct Row {
    const char* name;
    const char* symbol;
    const char* contract;
    int decimals;
    bool enabled;
};

// clang-format off
constexpr Row kRows[] = {
    {"Tether USD", "USDT", "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t", 6, true},
    {"USD Coin", "USDC", "TEkxiTehnzSmSe2XqrBj4w32RUN966rdz8", 6, true},
    {"Bitcoin", "BTC", "TN3W4H6rK2ce4vX9YnFQHwKENnHjoxb3m9", 8, false},
    {"Ethereum", "ETH", "TRFe3hT5oYhjSZ6f3ji5FJ7YCfrkWnHRvh", 18, false},
    {"Wrapped BTC", "WBTC", "TXpw8XeWYeTUd4quDskoUqeQPowRh4jY65", 8, true},
    {"Dogecoin", "DOGE", "THbVQp8kMjStKNnf2iCY6NEzThKMK5aBHg", 8, true},
    {"JUST Stablecoin", "USDJ", "TMwFHYXLJaRUPeW6421aqXL4ZEzPRFGkGT", 18, false},
    {"SUN", "SUN", "TSSMHYeV2uE9qYH95DqyoCuNCzEL1NvU3S", 18, false},
    {"Wrapped TRX", "WTRX", "TNUC9Qb1rRpS5CbWLmNMxXBjyFoydXjWFR", 6, false},
    {"BitTorent", "BTT", "TAFjULxiVgT4qWk6UZwjqwZXTSaGaqnVp4", 18, false},
    {"BUSD Token", "BUSD", "TMz2SWatiAtZVVcH2ebpsbVtYwUPT9EdjH", 18, false},
    {"HTX", "HTX", "TUPM7K8REVzD2UdV4R5fe5M8XbnR2DdoJ6", 18, false},
};
// clang-format on

} // namespace

std::optional<QString> DefaultTronTokens::iconForSymbol(const QString& symbol) {
    const QString wanted = symbol.toUpper();
    for (const auto& currency : CryptoCurrency::all())
        if (currency->title().toUpper() == wanted)
            return currency->iconPath();
    return std::nullopt;
}

QList<std::shared_ptr<TronToken>> DefaultTronTokens::initialTronTokens() {
    QList<std::shared_ptr<TronToken>> tokens;
    for (const Row& row : kRows) {
        TronToken::Args args;
        args.name = QString::fromLatin1(row.name);
        args.symbol = QString::fromLatin1(row.symbol);
        args.contractAddress = QString::fromLatin1(row.contract);
        args.decimal = row.decimals;
        args.enabled = row.enabled;
        // A bridged variant ("USDT.e") takes the icon of what it bridges.
        args.iconPath = iconForSymbol(args.symbol.section(u'.', 0, 0));
        args.tag = QStringLiteral("TRX");
        tokens.append(std::make_shared<TronToken>(std::move(args)));
    }
    return tokens;
}

std::shared_ptr<TronToken> DefaultTronTokens::usdt() {
    for (const auto& token : initialTronTokens())
        if (token->symbol() == QStringLiteral("USDT"))
            return token;
    return nullptr;
}

} // namespace qv::tronwallet
