#include "forms/address_validator.h"

#include "core/erc20_token.h"
#include "forms/ecma_pattern.h"
#include "proxies/proxy_globals.h"

#include <qvcommon/encoding.h>

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace qv {

namespace cr = currency_raw;

namespace {

// The raw number of a table entry; none for tokens and for currencies that only copy an entry's data.
std::optional<int> tableRaw(const CryptoCurrency& currency) {
    const CryptoCurrency::Ptr entry = CryptoCurrency::safeDeserialize(currency.raw());
    if (!entry || entry.get() != &currency)
        return std::nullopt;
    return currency.raw();
}

bool isOneOf(int raw, std::initializer_list<int> raws) {
    return std::find(raws.begin(), raws.end(), raw) != raws.end();
}

std::vector<int> lengthsFrom(int first, int last) {
    std::vector<int> out(std::size_t(last - first + 1));
    std::iota(out.begin(), out.end(), first);
    return out;
}

QString wrapped(const QString& part) {
    return QStringLiteral(R"re((^|\s)()re") + part + QStringLiteral(R"re()($|\s))re");
}

const QString kZcashPart = QStringLiteral(
    R"re((?:t1[0-9A-Za-z]{33}|t3[0-9A-Za-z]{33}|zs[a-z0-9]{76}|u1[a-z0-9]{1,300}|zxviews[a-z0-9]{278}))re");
const QString kZanoPart = QStringLiteral(R"re(([1-9A-HJ-NP-Za-km-z]{90,200})|(@[\w\d.-]+))re");
const QString kEvmPart = QStringLiteral("0x[0-9a-zA-Z]+");
const QString kTronSearch = QStringLiteral("(T|t)[1-9A-HJ-NP-Za-km-z]{33}");

// The per-currency part of the pattern; none where the currency has no entry.
std::optional<QString> patternPart(int raw, bool isTestnet) {
    if (isOneOf(raw,
                {cr::usdc,   cr::usdcpoly, cr::usdtpoly, cr::usdcepoly, cr::ape,   cr::avaxc,     cr::eth,
                 cr::baseth, cr::arbeth,   cr::robeth,   cr::mana,      cr::matic, cr::maticpoly, cr::mkr,
                 cr::oxt,    cr::paxg,     cr::uni,      cr::aave,      cr::bat,   cr::comp,      cr::cro,
                 cr::ens,    cr::ftm,      cr::frax,     cr::gusd,      cr::gtc,   cr::grt,       cr::ldo,
                 cr::nexo,   cr::pepe,     cr::storj,    cr::tusd,      cr::wbtc,  cr::weth,      cr::zrx,
                 cr::dydx,   cr::steth,    cr::shib}))
        return kEvmPart;
    if (isOneOf(raw, {cr::xag,       cr::xau,  cr::xaud, cr::xbtc, cr::xcad, cr::xchf, cr::xcny,
                      cr::xeur,      cr::xgbp, cr::xjpy, cr::xnok, cr::xnzd, cr::xusd, cr::usdt,
                      cr::usdterc20, cr::xlm,  cr::trx,  cr::dai,  cr::dash, cr::eos,  cr::wow}))
        return QStringLiteral("[0-9a-zA-Z]+");
    switch (raw) {
    case cr::xmr:
        return QStringLiteral("4[0-9a-zA-Z]{94}|8[0-9a-zA-Z]{94}|[0-9a-zA-Z]{106}");
    case cr::ada:
        return QStringLiteral(
            "[0-9a-zA-Z]{59}|[0-9a-zA-Z]{92}|[0-9a-zA-Z]{104}|[0-9a-zA-Z]{105}|addr1[0-9a-zA-Z]{98}");
    case cr::btc:
        if (isTestnet)
            return QStringLiteral(
                R"re((^|\s)([mnL][a-km-zA-HJ-NP-Z1-9]{25,34})|([23M][a-km-zA-HJ-NP-Z1-9]{25,34})|(tb1q[ac-hj-np-z02-9]{25,39})|(tb1p([ac-hj-np-z02-9]{39}|[ac-hj-np-z02-9]{59}|[ac-hj-np-z02-9]{8,89}))|(tb1q[ac-hj-np-z02-9]{40,80})|((tsp|sprt)1[0-9a-zA-Z]{113})($|\s))re");
        return QStringLiteral(
            R"re((^|\s)(1[a-km-zA-HJ-NP-Z1-9]{25,34})|(3[a-km-zA-HJ-NP-Z1-9]{25,34})|(bc1q[ac-hj-np-z02-9]{25,39})|(bc1p([ac-hj-np-z02-9]{39}|[ac-hj-np-z02-9]{59}|[ac-hj-np-z02-9]{8,89}))|(bc1q[ac-hj-np-z02-9]{40,80})|(lightning:)?(lnbc|lntb|lnbs|lnbcrt|lnurl)[a-z0-9]+|(sp1[0-9a-zA-Z]{113})($|\s))re");
    case cr::ltc:
        return QStringLiteral(
                   R"re((^|\s)(L[a-km-zA-HJ-NP-Z1-9]{25,34})|([3M][a-km-zA-HJ-NP-Z1-9]{25,34})|(ltc1q[ac-hj-np-z02-9]{25,39})|(ltc1p([ac-hj-np-z02-9]{39}|[ac-hj-np-z02-9]{59}|[ac-hj-np-z02-9]{8,89}))|(ltc1q[ac-hj-np-z02-9]{40,80})|()re") +
               AddressValidator::mWebAddressPattern + QStringLiteral(R"re()($|\s))re");
    case cr::xno:
    case cr::banano:
        return QStringLiteral("[0-9a-zA-Z_]+");
    case cr::xrp:
        return QStringLiteral("[0-9a-zA-Z]{34}|[0-9a-zA-Z]{33}|X[0-9a-zA-Z]{46}");
    case cr::xhv:
        return QStringLiteral("hvx|hvi|hvs[0-9a-zA-Z]+");
    case cr::bch:
        return QStringLiteral("(?:bitcoincash:)?(q|p)[0-9a-zA-Z]{41}|[13][a-km-zA-HJ-NP-Z1-9]{25,34}");
    case cr::hbar:
        return QStringLiteral("[0-9a-zA-Z.]+");
    case cr::zec:
        return kZcashPart;
    case cr::dcr:
        return QStringLiteral("(D|T|S)[ksecS]([0-9a-zA-Z])+");
    case cr::rvn:
        return QStringLiteral("[Rr]([1-9a-km-zA-HJ-NP-Z]){33}");
    case cr::near:
        return QStringLiteral("[0-9a-f]{64}");
    case cr::rune:
        return QStringLiteral("thor1[0-9a-z]{38}");
    case cr::scrt:
        return QStringLiteral("secret1[0-9a-z]{38}");
    case cr::stx:
        return QStringLiteral("S[MP][0-9a-zA-Z]+");
    case cr::kmd:
        return QStringLiteral("R[0-9a-zA-Z]{33}");
    case cr::pivx:
        return QStringLiteral("D([1-9a-km-zA-HJ-NP-Z]){33}");
    case cr::btcln:
        return QStringLiteral(
            "(lightning:)?(lnbc|lntb|lnbs|lnbcrt|lnurl|LNBC|LNTB|LNBS|LNBCRT|LNURL)[a-zA-Z0-9]+");
    case cr::zano:
        return kZanoPart;
    case cr::doge:
        return QStringLiteral("^D[a-km-zA-HJ-NP-Z1-9]{25,34}");
    default:
        return std::nullopt;
    }
}

// A Lightning invoice or LNURL in any case, or an address that decodes on the network. The name lives as
// long as the process, so the check is small enough to copy without allocating.
std::function<bool(const QString&)> bitcoinFamilyCheck(const QString& networkName) {
    return [name = &networkName](const QString& text) {
        static const EcmaPattern lightning(
            QStringLiteral("^(lightning:)?(lnbc|lntb|lnbs|lnbcrt|lnurl)[a-z0-9]+$"), true);
        if (lightning.searchIn(text))
            return true;
        Bitcoin* proxy = bitcoin();
        return proxy && proxy->addressDecodesOnNetwork(text, *name);
    };
}

std::function<bool(const QString&)> extraCheckFor(std::optional<int> raw, bool isTestnet) {
    static const QString bitcoinTestnet = QStringLiteral("bitcoinTestnet");
    static const QString bitcoinMainnet = QStringLiteral("bitcoinMainnet");
    static const QString litecoinMainnet = QStringLiteral("litecoinMainnet");
    if (raw == cr::btc)
        return bitcoinFamilyCheck(isTestnet ? bitcoinTestnet : bitcoinMainnet);
    if (raw == cr::ltc)
        return bitcoinFamilyCheck(litecoinMainnet);
    return {};
}

// A text written as one on-chain address (letters and digits only) must carry a right checksum: a
// mistyped character keeps the pattern's shape but breaks it. Lightning invoices, silent-payment and MWEB
// addresses are judged by their pattern alone; which network an address is for stays the pattern's and
// the engine's to judge.
bool hasRightChecksum(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    static const QRegularExpression ownForms(
        QStringLiteral("^(lnbc|lntb|lnbs|lnbcrt|lnurl)|^(sp|tsp|sprt)1|^(ltc|t)mweb1"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression segwit(QStringLiteral("^(bc|tb|bcrt|ltc|tltc|rltc)1"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString token = text.trimmed();
    if (!plain.match(token).hasMatch() || ownForms.match(token).hasMatch())
        return true;
    const std::string address = token.toStdString();
    try {
        if (const QRegularExpressionMatch hrp = segwit.match(token); hrp.hasMatch()) {
            (void)qvcommon::segwitAddressDecode(hrp.captured(1).toLower().toStdString(), address);
            return true;
        }
        return qvcommon::base58CheckDecode(address).size() == 21;
    } catch (const std::exception&) {
        return false;
    }
}

std::function<bool(const QString&)> checksumCheckFor(std::optional<int> raw) {
    if (raw != cr::btc && raw != cr::ltc)
        return {};
    return hasRightChecksum;
}

// Zcash on a development network takes any text.
bool isZcashDevelopment(std::optional<int> raw, const std::optional<QString>& network) {
    if (raw != cr::zec || !network)
        return false;
    const QString name = network->toLower();
    return name == QLatin1String("testnet") || name == QLatin1String("regtest");
}

std::optional<QString> patternFor(std::optional<int> raw, bool isTestnet, bool zcashDevelopment) {
    if (zcashDevelopment)
        return std::nullopt;
    const std::optional<QString> part = raw ? patternPart(*raw, isTestnet) : std::nullopt;
    if (!part)
        return QString();
    return wrapped(*part);
}

std::optional<std::vector<int>> tableLength(int raw) {
    if (isOneOf(raw, {cr::eth,       cr::usdcpoly, cr::usdtpoly,  cr::usdcepoly, cr::mana,  cr::matic,
                      cr::maticpoly, cr::mkr,      cr::oxt,       cr::paxg,      cr::uni,   cr::dai,
                      cr::ape,       cr::usdc,     cr::usdterc20, cr::aave,      cr::bat,   cr::comp,
                      cr::cro,       cr::ens,      cr::ftm,       cr::frax,      cr::gusd,  cr::gtc,
                      cr::grt,       cr::ldo,      cr::nexo,      cr::pepe,      cr::storj, cr::tusd,
                      cr::wbtc,      cr::weth,     cr::zrx,       cr::dydx,      cr::steth, cr::shib,
                      cr::avaxc,     cr::baseth,   cr::arbeth,    cr::robeth,    cr::eos,   cr::bnb}))
        return std::vector<int>{42};
    if (isOneOf(raw, {cr::xhv, cr::xag, cr::xau, cr::xaud, cr::xbtc, cr::xcad, cr::xchf, cr::xcny, cr::xeur,
                      cr::xgbp, cr::xjpy, cr::xnok, cr::xnzd, cr::xusd}))
        return std::vector<int>{98, 99, 106};
    if (isOneOf(raw, {cr::dash, cr::trx, cr::usdt, cr::usdttrc20, cr::btt, cr::bttc, cr::doge, cr::firo,
                      cr::xvg, cr::kmd, cr::pivx, cr::rvn}))
        return std::vector<int>{34};
    switch (raw) {
    case cr::bch:
        return std::vector<int>{42, 54, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    case cr::xno:
    case cr::banano:
        return std::vector<int>{64, 65};
    case cr::sc:
        return std::vector<int>{76};
    case cr::sol:
    case cr::usdtsol:
    case cr::usdcsol:
        return lengthsFrom(32, 44);
    case cr::xlm:
        return std::vector<int>{56};
    case cr::hbar:
        return lengthsFrom(4, 11);
    case cr::zen:
    case cr::dcr:
        return std::vector<int>{35};
    case cr::stx:
        return std::vector<int>{40, 41, 42};
    case cr::rune:
        return std::vector<int>{43};
    case cr::scrt:
        return std::vector<int>{45};
    case cr::near:
        return std::vector<int>{64};
    default:
        // Monero, Wownero, Cardano, Bitcoin, Litecoin, Ripple, Zcash, Lightning, Zano and the rest.
        return std::nullopt;
    }
}

// Token rows and the Solana proxy's lengths come before the table's.
template <class TableLength>
std::optional<std::vector<int>> lengthFor(const CryptoCurrency& type, const TableLength& tableLengthOf) {
    if (dynamic_cast<const Erc20Token*>(&type))
        return std::vector<int>{42};
    if (Solana* proxy = solana()) {
        if (std::optional<QList<int>> lengths = proxy->getValidationLength(type))
            return std::vector<int>(lengths->begin(), lengths->end());
    }
    return tableLengthOf();
}

} // namespace

const QString AddressValidator::mWebAddressPattern = QStringLiteral("(ltc|t)mweb1q[ac-hj-np-z02-9]{90,120}");

const QString& AddressValidator::errorText() {
    static const QString text =
        QStringLiteral("Wallet address must correspond to the type\nof cryptocurrency");
    return text;
}

// What a validator of one currency row and network is made of, built once per process: the send form
// makes a validator per output and rebuild.
struct AddressValidator::Shape {
    std::optional<QString> pattern;
    std::optional<EcmaPattern> compiled;
    std::optional<std::vector<int>> tableLength;
    std::function<bool(const QString&)> extraCheck;
    std::function<bool(const QString&)> checksumCheck;
};

const AddressValidator::Shape& AddressValidator::shapeFor(const CryptoCurrency& type, bool isTestnet,
                                                          const std::optional<QString>& network) {
    const std::optional<int> raw = tableRaw(type);
    const bool zcashDevelopment = isZcashDevelopment(raw, network);
    // Rows outside the table share one shape; their lengths are not cached (see lengthFor).
    const qint64 key = (qint64(raw.value_or(-1)) << 2) | (isTestnet ? 2 : 0) | (zcashDevelopment ? 1 : 0);
    static QMutex mutex;
    // Node-based, so a shape stays where it is while others are added.
    static std::unordered_map<qint64, Shape> shapes;
    const QMutexLocker lock(&mutex);
    if (const auto found = shapes.find(key); found != shapes.end())
        return found->second;
    Shape shape;
    shape.pattern = patternFor(raw, isTestnet, zcashDevelopment);
    if (shape.pattern)
        shape.compiled.emplace(*shape.pattern);
    shape.tableLength = raw ? tableLength(*raw) : std::nullopt;
    shape.extraCheck = extraCheckFor(raw, isTestnet);
    shape.checksumCheck = checksumCheckFor(raw);
    return shapes.emplace(key, std::move(shape)).first->second;
}

AddressValidator::AddressValidator(const CryptoCurrency::Ptr& type, bool isTestnet,
                                   const std::optional<QString>& network)
    : AddressValidator(*type, shapeFor(*type, isTestnet, network)) {}

AddressValidator::AddressValidator(const CryptoCurrency& type, const Shape& shape)
    : TextValidator(errorText(),
                    TextValidatorOptions{.length = lengthFor(type, [&shape]() { return shape.tableLength; }),
                                         .isAutovalidate = false,
                                         .pattern = shape.pattern},
                    shape.compiled, shape.extraCheck),
      m_checksumCheck(shape.checksumCheck) {}

bool AddressValidator::isValid(const QString& value) const {
    return TextValidator::isValid(value) && (!m_checksumCheck || m_checksumCheck(value));
}

std::optional<QString> AddressValidator::getPattern(const CryptoCurrency& type, bool isTestnet,
                                                    const std::optional<QString>& network) {
    const std::optional<int> raw = tableRaw(type);
    return patternFor(raw, isTestnet, isZcashDevelopment(raw, network));
}

std::optional<std::vector<int>> AddressValidator::getLength(const CryptoCurrency& type) {
    return lengthFor(type, [&type]() {
        const std::optional<int> raw = tableRaw(type);
        return raw ? tableLength(*raw) : std::nullopt;
    });
}

std::optional<QString> AddressValidator::getAddressFromStringPattern(const CryptoCurrency& type) {
    const std::optional<int> raw = tableRaw(type);
    std::optional<QString> part;
    if (raw) {
        switch (*raw) {
        case cr::xmr:
            part = QStringLiteral("(4[0-9a-zA-Z]{94})|(8[0-9a-zA-Z]{94})|([0-9a-zA-Z]{106})");
            break;
        case cr::wow:
            part =
                QStringLiteral("(W[0-9a-zA-Z]{94})|(W[0-9a-zA-Z]{94})|(W[0-9a-zA-Z]{96})|([0-9a-zA-Z]{106})");
            break;
        case cr::btc:
            part =
                QStringList{
                    QStringLiteral("[1mnL][a-km-zA-HJ-NP-Z1-9]{25,34}"),
                    QStringLiteral("[23M][a-km-zA-HJ-NP-Z1-9]{25,34}"),
                    QStringLiteral("(bc|tb|ltc)1q[ac-hj-np-z02-9]{25,39}"),
                    QStringLiteral(
                        "(bc|tb)1p([ac-hj-np-z02-9]{39}|[ac-hj-np-z02-9]{59}|[ac-hj-np-z02-9]{8,89})"),
                    QStringLiteral("(bc|tb)1q[ac-hj-np-z02-9]{40,80}"),
                    QStringLiteral("(tsp|sp|sprt)1[0-9a-zA-Z]{113}")}
                    .join(QLatin1Char('|'));
            break;
        case cr::ltc:
            part = QStringLiteral(
                R"re(([^0-9a-zA-Z]|^)^L[a-zA-Z0-9]{26,33}([^0-9a-zA-Z]|$)|([^0-9a-zA-Z]|^)[LM][a-km-zA-HJ-NP-Z1-9]{26,33}([^0-9a-zA-Z]|$)|([^0-9a-zA-Z]|^)ltc[a-zA-Z0-9]{26,45}([^0-9a-zA-Z]|$)|([^0-9a-zA-Z]|^)((ltc|t)mweb1q[ac-hj-np-z02-9]{90,120})([^0-9a-zA-Z]|$))re");
            break;
        case cr::eth:
        case cr::maticpoly:
        case cr::baseth:
        case cr::arbeth:
        case cr::robeth:
        case cr::arb:
            part = kEvmPart;
            break;
        case cr::xno:
            part = QStringLiteral("nano_[0-9a-zA-Z]{60}");
            break;
        case cr::banano:
            part = QStringLiteral("ban_[0-9a-zA-Z]{60}");
            break;
        case cr::bch:
            part = QStringLiteral("(bitcoincash:)?q[0-9a-zA-Z]{41,42}");
            break;
        case cr::sol:
            part = QStringLiteral("[1-9A-HJ-NP-Za-km-z]+");
            break;
        case cr::trx:
            part = kTronSearch;
            break;
        case cr::zano:
            part = kZanoPart;
            break;
        case cr::zec:
            part = kZcashPart;
            break;
        default:
            break;
        }
    }
    if (!part) {
        const QString tag = type.tag().value_or(QString());
        if (tag == QLatin1String("TRX"))
            part = kTronSearch;
        else if (tag == QLatin1String("SOL"))
            part = QStringLiteral("[1-9A-HJ-NP-Za-km-z]{43,44}");
        else if (tag == QLatin1String("POL") || tag == QLatin1String("ETH"))
            part = kEvmPart;
    }
    if (!part)
        return std::nullopt;
    return QLatin1Char('(') + *part + QLatin1Char(')');
}

} // namespace qv
