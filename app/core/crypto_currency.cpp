#include "crypto_currency.h"

#include "money.h"
#include "qova_exception.h"

#include <QHash>
#include <QRegularExpression>
#include <QtGlobal>

#include <array>
#include <utility>

namespace qv {

namespace {

enum class IconKind { none, full, image, path };

// One row of the currency table. Icons: `full` is a word in the full-icon folder (.svg), `image`
// a word in the images folder (_icon.png), `path` a path as it is.
struct Row {
    int raw;
    const char* title;
    const char* name;
    const char* fullName;
    const char* tag;
    int decimals;
    bool stablecoin;
    IconKind iconKind;
    const char* icon;
    const char* flatIcon;
    const char* chainIcon;
};

// clang-format off
constexpr Row kRows[] = {
    {0, "XMR", "xmr", "Monero", nullptr, 12, false, IconKind::full, "monero", "monero", nullptr},
    {1, "ADA", "ada", "Cardano", nullptr, 6, false, IconKind::image, "ada", nullptr, nullptr},
    {2, "BCH", "bch", "Bitcoin Cash", nullptr, 8, false, IconKind::full, "bitcoin-cash", "bitcoin_cash", nullptr},
    {3, "BNB", "bnb", "BNB", "BSC", 18, false, IconKind::full, "bnb", "bnb", "bnb"},
    {4, "BTC", "btc", "Bitcoin", nullptr, 8, false, IconKind::full, "bitcoin", "bitcoin", nullptr},
    {5, "DAI", "dai", "Dai", "ETH", 18, true, IconKind::full, "dai", nullptr, nullptr},
    {6, "DASH", "dash", "Dash", nullptr, 8, false, IconKind::image, "dash", nullptr, nullptr},
    {7, "EOS", "eos", "EOS", nullptr, 4, false, IconKind::image, "eos", nullptr, nullptr},
    {8, "ETH", "eth", "Ethereum", nullptr, 18, false, IconKind::full, "ethereum", "ethereum", "ethereum"},
    {9, "LTC", "ltc", "Litecoin", nullptr, 8, false, IconKind::full, "litecoin", "litecoin", "mweb"},
    {10, "XNO", "xno", "Nano", nullptr, 30, false, IconKind::full, "nano", "nano", nullptr},
    {11, "TRX", "trx", "TRON", nullptr, 6, false, IconKind::full, "tron", "tron", "tron"},
    {12, "USDT", "usdt", "Tether", "OMNI", 6, true, IconKind::full, "usdt", nullptr, nullptr},
    {13, "USDT", "usdterc20", "Tether", "ETH", 6, true, IconKind::full, "usdt", nullptr, nullptr},
    {14, "XLM", "xlm", "Stellar", nullptr, 7, false, IconKind::image, "xlm", nullptr, nullptr},
    {15, "XRP", "xrp", "Ripple", nullptr, 6, false, IconKind::image, "xrp", nullptr, nullptr},
    {16, "XHV", "xhv", "Haven Protocol", nullptr, 12, false, IconKind::path, "assets/images/xhv_logo.png", nullptr, nullptr},
    {17, "XAG", "xag", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {18, "XAU", "xau", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {19, "XAUD", "xaud", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {20, "XBTC", "xbtc", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {21, "XCAD", "xcad", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {22, "XCHF", "xchf", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {23, "XCNY", "xcny", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {24, "XEUR", "xeur", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {25, "XGBP", "xgbp", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {26, "XJPY", "xjpy", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {27, "XNOK", "xnok", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {28, "XNZD", "xnzd", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {29, "XUSD", "xusd", nullptr, "XHV", 12, false, IconKind::none, nullptr, nullptr, nullptr},
    {30, "APE", "ape", "ApeCoin", "ETH", 18, false, IconKind::image, "ape", nullptr, nullptr},
    {31, "AVAX", "avaxc", "Avalanche", "AVAXC", 9, false, IconKind::full, "avax", nullptr, nullptr},
    {32, "BTT", "btt", "BitTorrent", "ETH", 18, false, IconKind::image, "btt", nullptr, nullptr},
    {33, "BTTC", "bttc", "BitTorrent-NEW", "TRX", 18, false, IconKind::image, "btt", nullptr, nullptr},
    {34, "DOGE", "doge", "Dogecoin", nullptr, 8, false, IconKind::full, "dogecoin", "dogecoin", nullptr},
    {35, "FIRO", "firo", nullptr, nullptr, 8, false, IconKind::image, "firo", nullptr, nullptr},
    {36, "USDT", "usdttrc20", "Tether", "TRX", 6, true, IconKind::full, "usdt", nullptr, nullptr},
    {37, "HBAR", "hbar", "Hedera", nullptr, 8, false, IconKind::image, "hbar", nullptr, nullptr},
    {38, "SC", "sc", "Siacoin", nullptr, 16, false, IconKind::image, "sc", nullptr, nullptr},
    {39, "SOL", "sol", "Solana", nullptr, 9, false, IconKind::full, "solana", "solana", "solana"},
    {40, "USDC", "usdc", "USDC", "ETH", 6, true, IconKind::full, "usdc", nullptr, nullptr},
    {41, "USDC", "usdcsol", "USDC Coin", "SOL", 6, true, IconKind::full, "usdc", nullptr, nullptr},
    {42, "ZZEC", "zaddr", "Shielded Zcash", "ZEC", 8, false, IconKind::full, "zcash", nullptr, nullptr},
    {43, "tZEC", "zec", "Transparent Zcash", "ZEC", 8, false, IconKind::full, "zcash", nullptr, nullptr},
    {44, "ZEN", "zen", "Horizen", nullptr, 8, false, IconKind::image, "zen", nullptr, nullptr},
    {45, "XVG", "xvg", "Verge", nullptr, 8, false, IconKind::image, "xvg", nullptr, nullptr},
    {46, "USDC", "usdcpoly", "USDC", "POL", 6, true, IconKind::full, "usdc", nullptr, nullptr},
    {47, "DCR", "dcr", "Decred", nullptr, 8, false, IconKind::full, "decred", "decred", nullptr},
    {48, "KMD", "kmd", "Komodo", nullptr, 8, false, IconKind::image, "kmd", nullptr, nullptr},
    {49, "MANA", "mana", "Decentraland", "ETH", 18, false, IconKind::image, "mana", nullptr, nullptr},
    {50, "POL", "maticpoly", "Polygon", "POL", 18, false, IconKind::full, "polygon", "polygon", "polygon"},
    {51, "MATIC", "matic", "Polygon", "ETH", 18, false, IconKind::full, "polygon", "polygon", nullptr},
    {52, "MKR", "mkr", "Maker", "ETH", 18, false, IconKind::image, "mkr", nullptr, nullptr},
    {53, "NEAR", "near", "NEAR Protocol", nullptr, 24, false, IconKind::image, "near", nullptr, nullptr},
    {54, "OXT", "oxt", "Orchid", "ETH", 18, false, IconKind::image, "oxt", nullptr, nullptr},
    {55, "PAXG", "paxg", "Pax Gold", "ETH", 18, false, IconKind::full, "paxg", nullptr, nullptr},
    {56, "PIVX", "pivx", nullptr, nullptr, 8, false, IconKind::image, "pivx", nullptr, nullptr},
    {57, "RUNE", "rune", "Thorchain", nullptr, 18, false, IconKind::image, "rune", nullptr, nullptr},
    {58, "RVN", "rvn", "Ravencoin", nullptr, 8, false, IconKind::image, "rvn", nullptr, nullptr},
    {59, "SCRT", "scrt", "Secret Network", nullptr, 6, false, IconKind::image, "scrt", nullptr, nullptr},
    {60, "UNI", "uni", "Uniswap", "ETH", 18, false, IconKind::image, "uni", nullptr, nullptr},
    {61, "STX", "stx", "Stacks", nullptr, 8, false, IconKind::image, "stx", nullptr, nullptr},
    {62, "BTC", "btcln", "Bitcoin Lightning Network", "LN", 8, false, IconKind::full, "lightning", nullptr, "lightning"},
    {63, "SHIB", "shib", "Shiba Inu", "ETH", 18, false, IconKind::image, "shib", nullptr, nullptr},
    {64, "AAVE", "aave", "Aave", "ETH", 18, false, IconKind::image, "aave", nullptr, nullptr},
    {65, "ARB", "arb", "Arbitrum", nullptr, 18, false, IconKind::full, "arbitrum", "arbitrum", "arbitrum"},
    {66, "BAT", "bat", "Basic Attention Token", "ETH", 18, false, IconKind::image, "bat", nullptr, nullptr},
    {67, "COMP", "comp", "Compound", "ETH", 18, false, IconKind::image, "comp", nullptr, nullptr},
    {68, "CRO", "cro", "Crypto.com Cronos", "ETH", 8, false, IconKind::image, "cro", nullptr, nullptr},
    {69, "ENS", "ens", "Ethereum Name Service", "ETH", 18, false, IconKind::image, "ens", nullptr, nullptr},
    {70, "FTM", "ftm", "Fantom", "ETH", 18, false, IconKind::image, "ftm", nullptr, nullptr},
    {71, "FRAX", "frax", "Frax", "ETH", 18, false, IconKind::image, "frax", nullptr, nullptr},
    {72, "GUSD", "gusd", "Gemini USD", "ETH", 2, false, IconKind::image, "gusd", nullptr, nullptr},
    {73, "GTC", "gtc", "Gitcoin", "ETH", 18, false, IconKind::image, "gtc", nullptr, nullptr},
    {74, "GRT", "grt", "The Graph", "ETH", 18, false, IconKind::image, "grt", nullptr, nullptr},
    {75, "LDO", "ldo", "Lido DAO", "ETH", 18, false, IconKind::image, "ldo", nullptr, nullptr},
    {76, "NEXO", "nexo", "Nexo", "ETH", 18, false, IconKind::image, "nexo", nullptr, nullptr},
    {77, "BSCDEX", "bscdex", "BSC DEX Token", "BSC", 18, false, IconKind::image, "bscdex", nullptr, nullptr},
    {78, "PEPE", "pepe", "Pepe", "ETH", 18, false, IconKind::image, "pepe", nullptr, nullptr},
    {79, "STORJ", "storj", "Storj", "ETH", 8, false, IconKind::image, "storj", nullptr, nullptr},
    {80, "TUSD", "tusd", "TrueUSD", "ETH", 18, false, IconKind::image, "tusd", nullptr, nullptr},
    {81, "WBTC", "wbtc", "Wrapped Bitcoin", "ETH", 8, false, IconKind::full, "wbtc", nullptr, nullptr},
    {82, "WETH", "weth", "Wrapped Ethereum", "ETH", 18, false, IconKind::full, "ethereum", nullptr, nullptr},
    {83, "ZRX", "zrx", "0x Protocol", "ETH", 18, false, IconKind::image, "zrx", nullptr, nullptr},
    {84, "DYDX", "dydx", "dYdX", "ETH", 18, false, IconKind::image, "dydx", nullptr, nullptr},
    {85, "STETH", "steth", "Lido Staked Ethereum", "ETH", 18, false, IconKind::full, "ethereum", nullptr, nullptr},
    {86, "BAN", "banano", "Banano", nullptr, 29, false, IconKind::image, "nano", "nano", nullptr},
    {87, "USDT", "usdtpoly", "Tether (PoS)", "POL", 6, true, IconKind::full, "usdt", nullptr, nullptr},
    {88, "USDC.E", "usdcepoly", "USDC (PoS)", "POL", 6, false, IconKind::full, "usdc", nullptr, nullptr},
    {89, "KAS", "kas", "Kaspa", nullptr, 8, false, IconKind::image, "kaspa", nullptr, nullptr},
    {90, "DGB", "dgb", "DigiByte", nullptr, 8, false, IconKind::path, "assets/images/digibyte.png", nullptr, nullptr},
    {91, "USDT", "usdtsol", "Tether", "SOL", 6, true, IconKind::full, "usdt", nullptr, nullptr},
    {92, "USDC", "usdctrc20", "USDC Coin", "TRX", 6, true, IconKind::full, "usdc", nullptr, nullptr},
    {93, "tBTC", "tbtc", "Testnet Bitcoin", nullptr, 8, false, IconKind::path, "assets/images/tbtc.png", nullptr, nullptr},
    {94, "WOW", "wow", "Wownero", nullptr, 11, false, IconKind::path, "assets/images/crypto/wownero.svg", nullptr, nullptr},
    {95, "TON", "ton", "Toncoin", nullptr, 8, false, IconKind::full, "ton", nullptr, nullptr},
    {96, "ZANO", "zano", "Zano", "ZANO", 12, false, IconKind::full, "zano", "zano", "zano"},
    {97, "FLIP", "flip", "Chainflip", "ETH", 18, false, IconKind::image, "flip", nullptr, nullptr},
    {98, "DEURO", "deuro", "Decentralized Euro", "ETH", 18, true, IconKind::image, "deuro", nullptr, nullptr},
    {99, "USDT", "usdtbsc", "USDT Binance coin", "BSC", 18, true, IconKind::full, "usdt", nullptr, nullptr},
    {100, "NDEPS", "ndeps", "Native Decentralized Euro Protocol Share", "ETH", 18, false, IconKind::image, "ndeps", nullptr, nullptr},
    {101, "DEPS", "deps", "Decentralized Euro Protocol Share", "ETH", 18, false, IconKind::image, "deps", nullptr, nullptr},
    {104, "ETH", "baseth", "Ethereum", "BASE", 18, false, IconKind::full, "ethereum", "base", "base"},
    {105, "USDE", "usde", "Ethena USDE", "BASE", 18, false, IconKind::full, "usde", nullptr, nullptr},
    {106, "ETH", "arbeth", "Ethereum", "ARB", 18, false, IconKind::full, "ethereum", "arbitrum", "arbitrum"},
    {107, "ZEC", "zec", "Zcash", nullptr, 8, false, IconKind::full, "zcash", "zcash", nullptr},
    {108, "USDC", "usdcarb", "USDC Coin", "ARB", 6, true, IconKind::full, "usdc", nullptr, nullptr},
    {109, "USDT", "usdtarb", "USDT Tether", "ARB", 6, true, IconKind::full, "usdt", nullptr, nullptr},
    {111, "ETH", "robeth", "Ethereum", "ROB", 18, false, IconKind::full, "ethereum", "robinhood", "robinhood"},
};

// Display order of the selectable currencies, by raw number.
constexpr int kAllOrder[] = {
    0, 4, 62, 8, 9, 34, 13, 99, 36, 40, 98, 50, 39, 11, 2, 1, 3, 5, 6, 7, 10, 14, 15, 16, 30, 31, 32, 33, 35,
    12, 37, 38, 41, 107, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
    63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86,
    87, 88, 89, 90, 91, 92, 93, 94, 96, 95, 97, 100, 101, 104, 105, 106, 108, 109, 111};
// clang-format on
static_assert(std::size(kRows) == 109);
static_assert(std::size(kAllOrder) == 94);

constexpr int kMaxRaw = 111;

std::optional<QString> text(const char* s) {
    if (s == nullptr)
        return std::nullopt;
    return QString::fromUtf8(s);
}

CryptoCurrency::Fields fieldsOf(const Row& row) {
    CryptoCurrency::Fields f;
    f.raw = row.raw;
    f.title = QString::fromUtf8(row.title);
    f.name = QString::fromUtf8(row.name);
    f.fullName = text(row.fullName);
    f.tag = text(row.tag);
    f.decimals = row.decimals;
    if (row.stablecoin)
        f.groups = QStringList{QStringLiteral("stablecoin")};
    const QString icon = QString::fromUtf8(row.icon ? row.icon : "");
    switch (row.iconKind) {
    case IconKind::none:
        break;
    case IconKind::full:
        f.iconPath = QStringLiteral("assets/new-ui/crypto_full_icons/") + icon + QStringLiteral(".svg");
        break;
    case IconKind::image:
        f.iconPath = QStringLiteral("assets/images/") + icon + QStringLiteral("_icon.png");
        break;
    case IconKind::path:
        f.iconPath = icon;
        break;
    }
    if (row.flatIcon)
        f.flatIconPath = QStringLiteral("assets/new-ui/balance_card_icons/") +
                         QString::fromUtf8(row.flatIcon) + QStringLiteral(".svg");
    if (row.chainIcon)
        f.chainIconPath = QStringLiteral("assets/new-ui/chain_badges/") + QString::fromUtf8(row.chainIcon) +
                          QStringLiteral(".svg");
    return f;
}

struct Table {
    std::array<CryptoCurrency::Ptr, kMaxRaw + 1> byRaw;
    std::vector<CryptoCurrency::Ptr> all;
    std::vector<CryptoCurrency::Ptr> haven;
    QHash<QString, CryptoCurrency::Ptr> byName;
    QHash<QString, CryptoCurrency::Ptr> byFullName;
};

// Built once on first use (function-local statics are initialised once, also across threads) and
// never changed afterwards.
const Table& table() {
    static const Table t = [] {
        Table t;
        for (const Row& row : kRows)
            t.byRaw[std::size_t(row.raw)] = std::make_shared<const CryptoCurrency>(fieldsOf(row));
        for (int raw : kAllOrder)
            t.all.push_back(t.byRaw[std::size_t(raw)]);
        for (int raw = currency_raw::xag; raw <= currency_raw::xusd; ++raw)
            t.haven.push_back(t.byRaw[std::size_t(raw)]);

        std::vector<CryptoCurrency::Ptr> lookup = t.all;
        lookup.insert(lookup.end(), t.haven.begin(), t.haven.end());
        for (int raw : {currency_raw::zec, currency_raw::zaddr, currency_raw::tzec})
            lookup.push_back(t.byRaw[std::size_t(raw)]);

        for (const auto& c : lookup) {
            // A later entry with the same code wins: "zec" names the transparent Zcash entry.
            t.byName.insert(c->name(), c);
            if (!c->fullName())
                continue;
            const QString key = c->fullName()->toLower();
            auto it = t.byFullName.find(key);
            // Of several entries sharing a full name, an untagged one keeps it; tagged ones give way.
            if (it == t.byFullName.end())
                t.byFullName.insert(key, c);
            else if (it.value()->tag())
                it.value() = c;
        }
        return t;
    }();
    return t;
}

const QHash<QString, int>& schemeMap() {
    static const QHash<QString, int> map = {
        {QStringLiteral("bitcoin"), currency_raw::btc},
        {QStringLiteral("bitcoincash"), currency_raw::bch},
        {QStringLiteral("polygon"), currency_raw::maticpoly},
        {QStringLiteral("solana"), currency_raw::sol},
        {QStringLiteral("nano-gpt"), currency_raw::xno},
        {QStringLiteral("secret"), currency_raw::scrt},
        {QStringLiteral("stellar"), currency_raw::xlm},
        {QStringLiteral("avalanche"), currency_raw::avaxc},
        {QStringLiteral("avax"), currency_raw::avaxc},
        {QStringLiteral("binance"), currency_raw::bnb},
        {QStringLiteral("tether"), currency_raw::usdt},
        {QStringLiteral("usdcoin"), currency_raw::usdc},
        {QStringLiteral("wrappedbitcoin"), currency_raw::wbtc},
        {QStringLiteral("wrappedether"), currency_raw::weth},
        {QStringLiteral("shibainu"), currency_raw::shib},
        {QStringLiteral("zcash"), currency_raw::zec},
        {QStringLiteral("lightning"), currency_raw::btcln},
        {QStringLiteral("base"), currency_raw::baseth},
        {QStringLiteral("arbitrum"), currency_raw::arbeth},
        {QStringLiteral("bsc"), currency_raw::bnb},
        {QStringLiteral("rob"), currency_raw::robeth},
        {QStringLiteral("robinhood"), currency_raw::robeth},
    };
    return map;
}

const CryptoCurrency::Ptr& entry(int raw) {
    return table().byRaw.at(std::size_t(raw));
}

// True for the table entry with this raw number itself (not a copy, not a token).
bool isEntry(const CryptoCurrency& c, int raw) {
    return entry(raw).get() == &c;
}

std::function<void(const QString&)>& logSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

} // namespace

CryptoCurrency::CryptoCurrency(Fields fields) : m_fields(std::move(fields)) {}

bool CryptoCurrency::titleAndTagEqual(const CryptoCurrency& other) const {
    return title() == other.title() && tag() == other.tag();
}

CryptoCurrency::Ptr CryptoCurrency::copyWith() const {
    Fields f = m_fields;
    f.enabled = true;
    f.flatIconPath.reset();
    f.chainIconPath.reset();
    return std::make_shared<const CryptoCurrency>(std::move(f));
}

QString CryptoCurrency::formatAmount(const BigInt& amount) const {
    return formatFixed(amount, decimals());
}

Money CryptoCurrency::parseAmount(const QString& text) const {
    return Money::parse(text, shared_from_this());
}

const std::vector<CryptoCurrency::Ptr>& CryptoCurrency::all() {
    return table().all;
}

const std::vector<CryptoCurrency::Ptr>& CryptoCurrency::havenAssetCurrencies() {
    return table().haven;
}

CryptoCurrency::Ptr CryptoCurrency::safeDeserialize(int raw) {
    if (raw < 0 || raw > kMaxRaw)
        return nullptr;
    return entry(raw);
}

CryptoCurrency::Ptr CryptoCurrency::deserialize(int raw) {
    if (auto c = safeDeserialize(raw))
        return c;
    throw DeserializeException(QStringLiteral("Unexpected token: %1 for CryptoCurrency deserialize").arg(raw),
                               QStringLiteral("raw"), QString::number(raw));
}

CryptoCurrency::Ptr CryptoCurrency::fromString(const QString& text, const Ptr& walletCurrency) {
    const QString lower = text.toLower();
    if (auto it = schemeMap().find(lower); it != schemeMap().end())
        return entry(it.value());

    for (const auto& c : all()) {
        if (c->title().toLower() != lower)
            continue;
        const auto& tag = c->tag();
        if (!tag || *tag == text)
            return c;
        if (walletCurrency && (*tag == walletCurrency->title() || tag == walletCurrency->tag()))
            return c;
    }
    // Full names are compared with the text as given, so only lower-case text matches here.
    for (const auto& c : all()) {
        if (c->fullName() && c->fullName()->toLower() == text)
            return c;
    }
    if (auto c = table().byName.value(lower))
        return c;
    throw DeserializeException(QStringLiteral("Unexpected token: %1 for CryptoCurrency fromString").arg(text),
                               QStringLiteral("name"), text);
}

CryptoCurrency::Ptr CryptoCurrency::safeParseCurrencyFromString(const QString& text,
                                                                const std::optional<QString>& tag,
                                                                const Ptr& walletCurrency) {
    if (text.isEmpty())
        return nullptr;
    std::optional<QString> wantedTag = tag;
    if (wantedTag && wantedTag->toLower() == QLatin1String("lightning"))
        wantedTag = QStringLiteral("LN");

    const QString upper = text.toUpper();
    if (!wantedTag || wantedTag->isEmpty()) {
        for (const auto& c : all()) {
            if (c->title().toUpper() == upper && c->tag() == upper)
                return c;
        }
        try {
            return fromString(text, walletCurrency);
        } catch (const DeserializeException&) {
            // No currency's name: matched by its cleaned code below.
        }
        static const QRegularExpression notCode(QStringLiteral("[^A-Z0-9]"));
        QString cleaned = text.trimmed().toUpper();
        cleaned.remove(notCode);
        try {
            return fromString(cleaned, walletCurrency);
        } catch (const DeserializeException&) {
            return nullptr;
        }
    }
    const QString upperTag = wantedTag->toUpper();
    for (const auto& c : all()) {
        if (c->title().toUpper() == upper && c->tag() && c->tag()->toUpper() == upperTag)
            return c;
    }
    return nullptr;
}

CryptoCurrency::Ptr CryptoCurrency::fromFullName(const QString& text) {
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    const QString key = (paren < 0 ? text : text.left(paren)).trimmed().toLower();
    if (auto c = table().byFullName.value(key))
        return c;
    throw DeserializeException(
        QStringLiteral("Unexpected token: %1 for CryptoCurrency fromFullName").arg(text),
        QStringLiteral("Fullname"), text);
}

// ---- currencies and wallet types ----

namespace {

std::optional<WalletType> walletTypeOfEntry(const CryptoCurrency& c) {
    static const std::pair<int, WalletType> kMap[] = {
        {currency_raw::xmr, WalletType::monero},        {currency_raw::btc, WalletType::bitcoin},
        {currency_raw::btcln, WalletType::bitcoin},     {currency_raw::ltc, WalletType::litecoin},
        {currency_raw::xhv, WalletType::haven},         {currency_raw::eth, WalletType::ethereum},
        {currency_raw::maticpoly, WalletType::polygon}, {currency_raw::baseth, WalletType::base},
        {currency_raw::arbeth, WalletType::arbitrum},   {currency_raw::arb, WalletType::arbitrum},
        {currency_raw::bnb, WalletType::bsc},           {currency_raw::bch, WalletType::bitcoinCash},
        {currency_raw::xno, WalletType::nano},          {currency_raw::banano, WalletType::banano},
        {currency_raw::sol, WalletType::solana},        {currency_raw::trx, WalletType::tron},
        {currency_raw::wow, WalletType::wownero},       {currency_raw::zano, WalletType::zano},
        {currency_raw::dcr, WalletType::decred},        {currency_raw::doge, WalletType::dogecoin},
        {currency_raw::zec, WalletType::zcash},         {currency_raw::robeth, WalletType::robinhood},
    };
    for (const auto& [raw, type] : kMap) {
        if (isEntry(c, raw))
            return type;
    }
    return std::nullopt;
}

} // namespace

std::optional<WalletType> cryptoCurrencyOrTokenToWalletType(const CryptoCurrency& currency) {
    const auto& tag = currency.tag();
    if (tag == QStringLiteral("BSC"))
        return WalletType::bsc;
    if (!tag || *tag == QLatin1String("LN"))
        return walletTypeOfEntry(currency);
    try {
        return walletTypeOfEntry(*CryptoCurrency::fromString(*tag));
    } catch (const std::exception& e) {
        coreLog(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

CryptoCurrency::Ptr walletTypeToCryptoCurrency(WalletType type, std::optional<int> chainId, bool isTestnet) {
    if (chainId) {
        switch (*chainId) {
        case 56:
            return entry(currency_raw::bnb);
        case 137:
            return entry(currency_raw::maticpoly);
        case 4663:
            return entry(currency_raw::robeth);
        case 8453:
            return entry(currency_raw::baseth);
        case 42161:
            return entry(currency_raw::arbeth);
        default:
            return entry(currency_raw::eth);
        }
    }
    switch (type) {
    case WalletType::monero:
        return entry(currency_raw::xmr);
    case WalletType::none:
        break;
    case WalletType::bitcoin:
        return entry(isTestnet ? currency_raw::tbtc : currency_raw::btc);
    case WalletType::litecoin:
        return entry(currency_raw::ltc);
    case WalletType::haven:
        return entry(currency_raw::xhv);
    case WalletType::ethereum:
        return entry(currency_raw::eth);
    case WalletType::nano:
        return entry(currency_raw::xno);
    case WalletType::banano:
        return entry(currency_raw::banano);
    case WalletType::bitcoinCash:
        return entry(currency_raw::bch);
    case WalletType::polygon:
        return entry(currency_raw::maticpoly);
    case WalletType::solana:
        return entry(currency_raw::sol);
    case WalletType::tron:
        return entry(currency_raw::trx);
    case WalletType::wownero:
        return entry(currency_raw::wow);
    case WalletType::zano:
        return entry(currency_raw::zano);
    case WalletType::decred:
        return entry(currency_raw::dcr);
    case WalletType::dogecoin:
        return entry(currency_raw::doge);
    case WalletType::base:
        return entry(currency_raw::baseth);
    case WalletType::arbitrum:
        return entry(currency_raw::arbeth);
    case WalletType::zcash:
        return entry(currency_raw::zec);
    case WalletType::bsc:
        return entry(currency_raw::bnb);
    case WalletType::robinhood:
        return entry(currency_raw::robeth);
    }
    throw BadWalletTypeException(
        QStringLiteral("Unexpected wallet type: %1 for CryptoCurrency walletTypeToCryptoCurrency")
            .arg(enumToString(type)));
}

CryptoCurrency::Ptr getCryptoCurrencyForWalletListItem(WalletType type, bool isTestnet) {
    if (type == WalletType::arbitrum)
        return entry(currency_raw::arb);
    return walletTypeToCryptoCurrency(type, std::nullopt, isTestnet);
}

QString getCryptoCurrencyIconForWalletListItem(WalletType type, std::optional<int> chainId) {
    switch (type) {
    case WalletType::arbitrum:
        return QStringLiteral("assets/new-ui/crypto_full_icons/arbitrum.svg");
    case WalletType::base:
        return QStringLiteral("assets/new-ui/crypto_full_icons/base.svg");
    case WalletType::robinhood:
        return QStringLiteral("assets/new-ui/crypto_full_icons/robinhood.svg");
    default:
        return walletTypeToCryptoCurrency(type, chainId)->iconPath().value_or(QString());
    }
}

std::optional<int> getChainIdByCryptoCurrency(const CryptoCurrency& currency) {
    static const std::pair<int, int> kMap[] = {
        {currency_raw::eth, 1},        {currency_raw::maticpoly, 137}, {currency_raw::baseth, 8453},
        {currency_raw::arbeth, 42161}, {currency_raw::bnb, 56},        {currency_raw::robeth, 4663},
    };
    for (const auto& [raw, chainId] : kMap) {
        if (isEntry(currency, raw))
            return chainId;
    }
    return std::nullopt;
}

bool isMonochromeSymbolIcon(const QString& iconPath) {
    return iconPath.contains(QLatin1String("/symbol_icons/"));
}

std::optional<MemoLabelType> memoLabelTypeFor(const CryptoCurrency& currency) {
    if (isEntry(currency, currency_raw::xrp))
        return MemoLabelType::destinationTag;
    for (int raw : {currency_raw::xlm, currency_raw::ton, currency_raw::eos, currency_raw::hbar}) {
        if (isEntry(currency, raw))
            return MemoLabelType::memo;
    }
    return std::nullopt;
}

void setCoreLogSink(std::function<void(const QString&)> sink) {
    logSink() = std::move(sink);
}

void coreLog(const QString& line) {
    if (logSink())
        logSink()(line);
    else
        qInfo("%s", qUtf8Printable(line));
}

} // namespace qv
