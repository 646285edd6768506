#include "wallets/solana/tokens/default_spl_tokens.h"

namespace qv {

namespace {

struct CryptoRow {
    const char* symbol;
    const char* name;
    int decimals;
    const char* key;
    const char* mintAddress;
    bool enabled;
    const char* icon; // nullptr: the currency table's icon of the symbol
};

// clang-format off
constexpr CryptoRow kCryptoRows[] = {
    {"USDT", "USDT Tether", 6, "usdtsol", "Es9vMFrzaCERmJfrF4H2FYD4KCoNkY11McCe8BenwNYB", true, nullptr},
    {"USDC", "USD Coin", 6, "usdcsol", "EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v", true, nullptr},
    {"Bonk", "Bonk", 5, "Bonk", "DezXAZ8z7PnrnRJjz3wXBoRgixCa6xjnB7YaB1pPB263", false, "assets/images/bonk_icon.png"},
    {"RAY", "Raydium", 6, "ray", "4k3Dyjzvzp8eMZWUXbBCjEvwSkkk59S5iCNLY3QrkX6R", false, "assets/images/ray_icon.png"},
    {"soETH", "Wrapped Ethereum (Sollet)", 6, "soEth", "2FPyTwcZLUg1MDrwsyoP4D6s1tM7hAkHYRjkNb5w6Pxk", false,
     "assets/new-ui/crypto_full_icons/ethereum.svg"},
    {"WSOL", "Wrapped SOL", 9, "WSOL", "So11111111111111111111111111111111111111112", false,
     "assets/new-ui/crypto_full_icons/solana.svg"},
    {"BTC", "Wrapped Bitcoin (Sollet)", 6, "btcsol", "9n4nbM75f5Ui33ZbPYXn59EwSgE8CGsHtAeTH5YFeJ9E", false,
     "assets/new-ui/crypto_full_icons/bitcoin.svg"},
    {"HNT", "Helium Network Token", 8, "hnt", "hntyVP6YFm1Hg25TN9WGLqM12b8TQmcknKrdu1oxWux", false, "assets/images/hnt_icon.png"},
    {"PYTH", "Pyth Network", 6, "pyth", "HZ1JovNiVvGrGNiiYvEozEVgZ58xaU3RKwX8eACQBCt3", false, nullptr},
    {"GMT", "GMT", 9, "gmt", "7i5KKsX2weiTkry7jA4ZwSuXGhs5eJBEjY8vVxR4pfRx", false, "assets/images/gmt_icon.png"},
    {"AVDO", "AvocadoCoin", 8, "avdo", "EE5L8cMU4itTsCSuor7NLK6RZx6JhsBe8GGV3oaAHm3P", false, "assets/images/avdo_icon.png"},
    {"TBB", "The Bitcoin Bull", 6, "tbb", "42cXQvAAr7hcPBPWAS4ocVtDyeJ4Fa6gRR2uG4gppump", false, "assets/images/tbb_icon.png"},
    {"XAUT0", "Tether Gold", 6, "xaut0", "AymATz4TCL9sWNEEV9Kvyz45CHVhDZ6kUgjTJPzLpU9P", false, "assets/images/xau_sol.png"},
};
// clang-format on

struct StockRow {
    const char* symbol;
    const char* company;
    const char* key;         // nullptr: the symbol in lower case
    const char* iconFile;    // nullptr: the key
    const char* mintAddress; // nullptr: not known here, the row is not listed
};

// clang-format off
constexpr StockRow kStockRows[] = {
    {"ABTx", "Abbott", nullptr, nullptr, nullptr},
    {"ABBVx", "AbbVie", nullptr, "abbv", nullptr},
    {"ACNx", "Accenture", nullptr, nullptr, nullptr},
    {"GOOGLx", "Alphabet", nullptr, nullptr, nullptr},
    {"AMZNx", "Amazon", nullptr, nullptr, nullptr},
    {"AMBRx", "Amber", nullptr, nullptr, nullptr},
    {"AAPLx", "Apple", nullptr, "apple", nullptr},
    {"APPx", "AppLovin", nullptr, nullptr, nullptr},
    {"AZNx", "AstraZeneca", nullptr, nullptr, nullptr},
    {"BACx", "Bank of America", nullptr, nullptr, nullptr},
    {"BRK.Bx", "Berkshire Hathaway", "brkbx", nullptr, nullptr},
    {"AVGOx", "Broadcom", nullptr, nullptr, nullptr},
    {"CVXx", "Chevron", nullptr, nullptr, nullptr},
    {"CRCLx", "Circle", nullptr, nullptr, nullptr},
    {"CSCOx", "Cisco", "cscx", "cscox", nullptr},
    {"KOx", "Coca-Cola", nullptr, nullptr, nullptr},
    {"COINx", "Coinbase", nullptr, nullptr, nullptr},
    {"CMCSAx", "Comcast", nullptr, nullptr, nullptr},
    {"CRWDx", "CrowdStrike", nullptr, nullptr, nullptr},
    {"DHRx", "Danaher", nullptr, nullptr, nullptr},
    {"DFDVx", "DFDV", nullptr, nullptr, nullptr},
    {"LLYx", "Eli Lilly", nullptr, nullptr, nullptr},
    {"XOMx", "Exxon Mobil", nullptr, nullptr, nullptr},
    {"GMEx", "Gamestop", nullptr, nullptr, nullptr},
    {"GLDx", "Gold", nullptr, nullptr, nullptr},
    {"GSx", "Goldman Sachs", nullptr, nullptr, nullptr},
    {"HDx", "Home Depot", nullptr, nullptr, nullptr},
    {"HONx", "Honeywell", nullptr, nullptr, nullptr},
    {"INTCx", "Intel", nullptr, nullptr, nullptr},
    {"IBMx", "International Business Machines", nullptr, nullptr, nullptr},
    {"JNJx", "Johnson & Johnson", nullptr, nullptr, nullptr},
    {"JPMx", "JPMorgan Chase", nullptr, nullptr, nullptr},
    {"LINx", "Linde", nullptr, nullptr, nullptr},
    {"MRVLx", "Marvell", nullptr, nullptr, nullptr},
    {"MAx", "Mastercard", nullptr, "mastercard", nullptr},
    {"MCDx", "McDonald's", nullptr, "mcdonalds", nullptr},
    {"MDTx", "Medtronic", nullptr, nullptr, nullptr},
    {"MRKx", "Merck", nullptr, nullptr, nullptr},
    {"METAx", "Meta", nullptr, nullptr, nullptr},
    {"MSFTx", "Microsoft", nullptr, nullptr, nullptr},
    {"MSTRx", "MicroStrategy", nullptr, nullptr, nullptr},
    {"QQQx", "Nasdaq", nullptr, nullptr, nullptr},
    {"NFLXx", "Netflix", nullptr, nullptr, nullptr},
    {"NVOx", "Novo Nordisk", nullptr, nullptr, nullptr},
    {"NVDAx", "NVIDIA", nullptr, nullptr, nullptr},
    {"OPENx", "OPEN", nullptr, nullptr, nullptr},
    {"ORCLx", "Oracle", nullptr, nullptr, nullptr},
    {"PLTRx", "Palantir", nullptr, nullptr, nullptr},
    {"PEPx", "PepsiCo", nullptr, nullptr, nullptr},
    {"PFEx", "Pfizer", nullptr, nullptr, nullptr},
    {"PMx", "Philip Morris", nullptr, nullptr, nullptr},
    {"PGx", "Procter & Gamble", nullptr, nullptr, nullptr},
    {"HOODx", "Robinhood", nullptr, nullptr, nullptr},
    {"CRMx", "Salesforce", nullptr, nullptr, nullptr},
    {"SPYx", "SP500", nullptr, nullptr, nullptr},
    {"TBLLx", "TBLL", nullptr, nullptr, nullptr},
    {"TSLAx", "Tesla", nullptr, nullptr, nullptr},
    {"TMOx", "Thermo Fisher", nullptr, nullptr, nullptr},
    {"TONXx", "TON", nullptr, nullptr, nullptr},
    {"TQQQx", "TQQQ", nullptr, nullptr, nullptr},
    {"UNHx", "UnitedHealth", nullptr, nullptr, nullptr},
    {"VTIx", "Vanguard", nullptr, nullptr, nullptr},
    {"Vx", "Visa", nullptr, nullptr, nullptr},
    {"WMTx", "Walmart", nullptr, nullptr, nullptr},
};
// clang-format on

std::optional<QString> tableIcon(const QString& symbol) {
    const QString wanted = symbol.toUpper();
    for (const auto& currency : CryptoCurrency::all())
        if (currency->title().toUpper() == wanted)
            return currency->iconPath();
    return std::nullopt;
}

QString stockKey(const StockRow& row) {
    return row.key ? QString::fromLatin1(row.key) : QString::fromLatin1(row.symbol).toLower();
}

} // namespace

DefaultSPLTokens::DefaultSPLTokens() {
    for (const CryptoRow& row : kCryptoRows) {
        SPLToken::Args args;
        args.decimal = row.decimals;
        args.mint = QString::fromLatin1(row.key);
        args.mintAddress = QString::fromLatin1(row.mintAddress);
        args.name = QString::fromLatin1(row.name);
        args.symbol = QString::fromLatin1(row.symbol);
        args.enabled = row.enabled;
        if (row.icon)
            args.iconPath = QString::fromLatin1(row.icon);
        args.tag = std::nullopt;
        m_tokens.append(std::make_shared<SPLToken>(std::move(args)));
    }
    for (const StockRow& row : kStockRows) {
        if (!row.mintAddress)
            continue;
        SPLToken::Args args;
        args.decimal = 8;
        args.mint = stockKey(row);
        args.mintAddress = QString::fromLatin1(row.mintAddress);
        args.name = QString::fromUtf8(row.company) + QStringLiteral(" xStock");
        args.symbol = QString::fromLatin1(row.symbol);
        args.enabled = false;
        args.groups = QStringList{QStringLiteral("tokenized_stock")};
        args.iconPath = QStringLiteral("assets/images/stocks/") +
                        (row.iconFile ? QString::fromLatin1(row.iconFile) : args.mint) +
                        QStringLiteral(".webp");
        args.tag = std::nullopt;
        m_tokens.append(std::make_shared<SPLToken>(std::move(args)));
    }
}

QList<std::shared_ptr<SPLToken>> DefaultSPLTokens::initialSPLTokens() const {
    QList<std::shared_ptr<SPLToken>> out;
    for (const auto& token : m_tokens) {
        SPLToken::Changes changes;
        const auto& own = token->iconPath();
        changes.icon = own && !own->isEmpty() ? own : tableIcon(token->symbol());
        changes.tag = QStringLiteral("SOL");
        out.append(token->copyWith(changes));
    }
    return out;
}

std::shared_ptr<SPLToken> DefaultSPLTokens::usdc() const {
    for (const auto& token : m_tokens)
        if (token->symbol() == QLatin1String("USDC"))
            return token;
    return nullptr;
}

QSet<QString> DefaultSPLTokens::mintAddresses() const {
    QSet<QString> out;
    for (const auto& token : m_tokens)
        out.insert(token->mintAddress());
    return out;
}

QSet<QString> DefaultSPLTokens::symbolsUpper() const {
    QSet<QString> out;
    for (const auto& token : m_tokens)
        out.insert(token->symbol().toUpper());
    return out;
}

QStringList DefaultSPLTokens::unlistedStockSymbols() {
    QStringList out;
    for (const StockRow& row : kStockRows)
        if (!row.mintAddress)
            out << QString::fromLatin1(row.symbol);
    return out;
}

QList<std::pair<QString, QString>> DefaultSPLTokens::stockNamesAndSymbols() {
    QList<std::pair<QString, QString>> out;
    for (const StockRow& row : kStockRows)
        out.append(
            {QString::fromUtf8(row.company) + QStringLiteral(" xStock"), QString::fromLatin1(row.symbol)});
    return out;
}

} // namespace qv
