#pragma once

#include "big_int.h"
#include "wallet_enums.h"
#include "wallet_type.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Money;

// One currency: an entry of the fixed currency table (stable raw numbers 0 to 111, stored data) or
// a per-wallet token (raw -1). Table entries are single shared objects: two entries are the same
// currency only when they are the same object. Tokens define their own equality.
class CryptoCurrency : public std::enable_shared_from_this<CryptoCurrency> {
public:
    using Ptr = std::shared_ptr<const CryptoCurrency>;

    struct Fields {
        int raw = -1;
        QString title;
        std::optional<QString> flatIconPath;
        std::optional<QString> chainIconPath;
        bool enabled = false;
        bool isPotentialScam = false;
        QStringList groups;
        QString name;
        std::optional<QString> fullName;
        std::optional<QString> tag;
        std::optional<QString> iconPath;
        int decimals = 0;
    };

    explicit CryptoCurrency(Fields fields);
    virtual ~CryptoCurrency() = default;
    CryptoCurrency(const CryptoCurrency&) = delete;
    CryptoCurrency& operator=(const CryptoCurrency&) = delete;

    int raw() const { return m_fields.raw; }
    const QString& title() const { return m_fields.title; }
    const std::optional<QString>& flatIconPath() const { return m_fields.flatIconPath; }
    const std::optional<QString>& chainIconPath() const { return m_fields.chainIconPath; }
    bool enabled() const { return m_fields.enabled; }
    // Only `enabled` of a currency can change after creation; the object is otherwise immutable,
    // which is why shared const handles may still set it. UI thread only.
    void setEnabled(bool enabled) const { m_fields.enabled = enabled; }
    bool isPotentialScam() const { return m_fields.isPotentialScam; }
    const QStringList& groups() const { return m_fields.groups; }
    const QString& name() const { return m_fields.name; }
    const std::optional<QString>& fullName() const { return m_fields.fullName; }
    const std::optional<QString>& tag() const { return m_fields.tag; }
    const std::optional<QString>& iconPath() const { return m_fields.iconPath; }
    int decimals() const { return m_fields.decimals; }

    virtual QString symbol() const { return title(); }
    // The tag, or the title when there is none.
    QString network() const { return tag().value_or(title()); }
    // Tokens answer their own form, so callers holding a plain currency get the right one.
    virtual QString apiString() const { return QStringLiteral("crypto.") + title(); }
    QString toString() const { return title(); }

    virtual bool isSameCurrency(const CryptoCurrency& other) const { return this == &other; }
    virtual std::size_t currencyHash() const { return std::hash<const void*>{}(this); }
    bool titleAndTagEqual(const CryptoCurrency& other) const;

    // A new enabled currency with this one's data and no flat or chain icon (a user-entered token).
    Ptr copyWith() const;
    // Fixed-point text of base units, trailing fraction zeros removed.
    QString formatAmount(const BigInt& amount) const;
    Money parseAmount(const QString& text) const;

    // ---- the table ----
    // The 94 selectable currencies in display order.
    static const std::vector<Ptr>& all();
    static const std::vector<Ptr>& havenAssetCurrencies();
    // Throws DeserializeException ("raw") for an unknown raw number, tokens' -1 included.
    static Ptr deserialize(int raw);
    static Ptr safeDeserialize(int raw);
    // By scheme, code, lower-case full name or name (in that order); throws DeserializeException ("name").
    static Ptr fromString(const QString& text, const Ptr& walletCurrency = nullptr);
    static Ptr safeParseCurrencyFromString(const QString& text,
                                           const std::optional<QString>& tag = std::nullopt,
                                           const Ptr& walletCurrency = nullptr);
    // By the full name before any "("; throws DeserializeException ("Fullname").
    static Ptr fromFullName(const QString& text);

private:
    mutable Fields m_fields;
};

// Handles of equal currencies hash and compare alike (keys of balance maps).
struct CryptoCurrencyPtrHash {
    std::size_t operator()(const CryptoCurrency::Ptr& c) const { return c ? c->currencyHash() : 0; }
};
struct CryptoCurrencyPtrEqual {
    bool operator()(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) const {
        return a == b || (a && b && a->isSameCurrency(*b));
    }
};

// Raw numbers of the table entries, named by their code (tzec is the transparent Zcash entry whose
// code "zec" it shares with the Zcash coin).
namespace currency_raw {
// clang-format off
inline constexpr int xmr = 0, ada = 1, bch = 2, bnb = 3, btc = 4, dai = 5, dash = 6, eos = 7, eth = 8, ltc = 9,
    xno = 10, trx = 11, usdt = 12, usdterc20 = 13, xlm = 14, xrp = 15, xhv = 16, xag = 17, xau = 18, xaud = 19,
    xbtc = 20, xcad = 21, xchf = 22, xcny = 23, xeur = 24, xgbp = 25, xjpy = 26, xnok = 27, xnzd = 28, xusd = 29,
    ape = 30, avaxc = 31, btt = 32, bttc = 33, doge = 34, firo = 35, usdttrc20 = 36, hbar = 37, sc = 38, sol = 39,
    usdc = 40, usdcsol = 41, zaddr = 42, tzec = 43, zen = 44, xvg = 45, usdcpoly = 46, dcr = 47, kmd = 48,
    mana = 49, maticpoly = 50, matic = 51, mkr = 52, near = 53, oxt = 54, paxg = 55, pivx = 56, rune = 57,
    rvn = 58, scrt = 59, uni = 60, stx = 61, btcln = 62, shib = 63, aave = 64, arb = 65, bat = 66, comp = 67,
    cro = 68, ens = 69, ftm = 70, frax = 71, gusd = 72, gtc = 73, grt = 74, ldo = 75, nexo = 76, bscdex = 77,
    pepe = 78, storj = 79, tusd = 80, wbtc = 81, weth = 82, zrx = 83, dydx = 84, steth = 85, banano = 86,
    usdtpoly = 87, usdcepoly = 88, kas = 89, dgb = 90, usdtsol = 91, usdctrc20 = 92, tbtc = 93, wow = 94,
    ton = 95, zano = 96, flip = 97, deuro = 98, usdtbsc = 99, ndeps = 100, deps = 101, baseth = 104,
    usde = 105, arbeth = 106, zec = 107, usdcarb = 108, usdtarb = 109, robeth = 111;
// clang-format on
} // namespace currency_raw

// ---- currencies and wallet types ----

// The wallet type a currency or token belongs to, or none; unknown tags are logged.
std::optional<WalletType> cryptoCurrencyOrTokenToWalletType(const CryptoCurrency& currency);
// The native currency of a wallet type; a chain id picks the EVM chain's currency instead.
// Throws BadWalletTypeException for WalletType::none.
CryptoCurrency::Ptr walletTypeToCryptoCurrency(WalletType type, std::optional<int> chainId = std::nullopt,
                                               bool isTestnet = false);
CryptoCurrency::Ptr getCryptoCurrencyForWalletListItem(WalletType type, bool isTestnet = false);
QString getCryptoCurrencyIconForWalletListItem(WalletType type, std::optional<int> chainId = std::nullopt);
std::optional<int> getChainIdByCryptoCurrency(const CryptoCurrency& currency);
bool isMonochromeSymbolIcon(const QString& iconPath);
std::optional<MemoLabelType> memoLabelTypeFor(const CryptoCurrency& currency);

// Where the core model's diagnostic lines go. Start-up points it at the verbose log; until then
// lines go to the Qt message handler.
void setCoreLogSink(std::function<void(const QString&)> sink);
void coreLog(const QString& line);

} // namespace qv
