#include "send/address_resolver/dns_lookup_providers.h"

#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core_services/lnurl.h"
#include "core_services/native/sekdrov_binding.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "proxies/bitcoin/bitcoin.h"
#include "proxies/proxy_globals.h"
#include "send/address_resolver/dns_over_https.h"

#include <qvcommon/hash.h>
#include <qvcommon/thread_state.h>

#include <QCoroFuture>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrent>

#include <span>

namespace qv {

namespace cr = currency_raw;
using lookup::currency;

namespace {

HttpHeaders header(const QString& name, const QString& value) {
    HttpHeaders h;
    h.insert(name, value);
    return h;
}

QString currentError() {
    return describeError(std::current_exception());
}

class Bip353FetchException : public QovaException {
public:
    using QovaException::QovaException;
};

bool torRunning() {
    const QovaTorInstancePtr tor = sharedTorInstance();
    return tor && tor->started();
}

// "user" and "domain" of a BIP-353 name, a leading "₿" dropped; none unless there is exactly one "@".
std::optional<std::pair<QString, QString>> bip353Parts(QString name) {
    if (name.startsWith(QChar(0x20BF)))
        name.remove(0, 1);
    const QStringList parts = name.split(QLatin1Char('@'));
    if (parts.size() != 2)
        return std::nullopt;
    return std::make_pair(parts[0], parts[1]);
}

QString bip353Fqdn(const std::pair<QString, QString>& parts) {
    return parts.first + QStringLiteral(".user._bitcoin-payment.") + parts.second + QLatin1Char('.');
}

} // namespace

// ---- OpenAlias ----

OpenaliasAddressProvider::OpenaliasAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::openAlias, &SettingsStore::lookupsOpenAlias,
                             {currency(cr::xmr), currency(cr::btc)}),
      m_endpoints(std::move(endpoints)) {}

bool OpenaliasAddressProvider::canHandle(const QString& text) const {
    return formatDomainName(text).contains(QLatin1Char('.'));
}

QString OpenaliasAddressProvider::fetchAddressAndName(const QStringList& records, const QString& ticker) {
    static const QRegularExpression recipient(QStringLiteral("recipient_address=([^;\\s]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString marker = QStringLiteral("oa1:") + ticker;
    for (const QString& record : records) {
        if (!record.toLower().contains(marker))
            continue;
        const QRegularExpressionMatch match = recipient.match(record);
        return match.hasMatch() ? match.captured(1) : QString();
    }
    return {};
}

QCoro::Task<std::vector<ParsedAddress>>
OpenaliasAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                  const WalletBase*) {
    try {
        const QString domain = formatDomainName(text);
        std::optional<DnsTxtAnswer> answer;
        try {
            answer = co_await DnsOverHttps(m_endpoints.dnsOverHttpsResolver).lookupTxt(domain);
        } catch (...) {
            printV(currentError());
            co_return std::vector<ParsedAddress>{};
        }
        if (!answer)
            co_return std::vector<ParsedAddress>{};
        // Without DNSSEC anyone on the path could name their own address as the payee.
        if (!answer->authenticated) {
            printV(QStringLiteral("[address resolver] OpenAlias answer for ") + domain +
                   QStringLiteral(" is not DNSSEC-authenticated; ignored"));
            co_return std::vector<ParsedAddress>{};
        }
        CurrencyAddressMap addresses;
        for (const CryptoCurrency::Ptr& c : currencies) {
            const QString address = fetchAddressAndName(answer->records, c->title().toLower());
            if (!address.isEmpty())
                addresses.emplace(c, address);
        }
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::openAlias, std::move(addresses), text);
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving OpenAlias address: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- BIP-353 ----

namespace {

struct ProofRecord {
    QString owner; // lower case, with the final dot
    int type = 0;
    QByteArray rdata;
};

QString lowerName(QString name) {
    name = name.toLower();
    return name.endsWith(QLatin1Char('.')) ? name : name + QLatin1Char('.');
}

// An uncompressed name at `at` in `data` (RFC 9102 forbids compression), advancing `at`.
QString readName(const QByteArray& data, qsizetype& at) {
    QByteArray name;
    for (;;) {
        if (at >= data.size())
            throw FormatException(QStringLiteral("truncated DNSSEC proof"));
        const int length = quint8(data[at++]);
        if (length == 0)
            break;
        if (length > 63 || at + length > data.size())
            throw FormatException(QStringLiteral("compressed or invalid name in DNSSEC proof"));
        name += data.mid(at, length) + '.';
        at += length;
    }
    return name.isEmpty() ? QStringLiteral(".") : QString::fromUtf8(name).toLower();
}

std::vector<ProofRecord> proofRecords(const QByteArray& proof) {
    std::vector<ProofRecord> out;
    qsizetype at = 0;
    const auto u16 = [&] {
        if (at + 2 > proof.size())
            throw FormatException(QStringLiteral("truncated DNSSEC proof"));
        const int v = (quint8(proof[at]) << 8) | quint8(proof[at + 1]);
        at += 2;
        return v;
    };
    while (at < proof.size()) {
        ProofRecord record;
        record.owner = readName(proof, at);
        record.type = u16();
        u16(); // class
        if (at + 4 > proof.size())
            throw FormatException(QStringLiteral("truncated DNSSEC proof"));
        at += 4; // TTL
        const int length = u16();
        if (at + length > proof.size())
            throw FormatException(QStringLiteral("truncated DNSSEC proof"));
        record.rdata = proof.mid(at, length);
        at += length;
        out.push_back(std::move(record));
    }
    return out;
}

constexpr int kCname = 5;
constexpr int kTxt = 16;
constexpr int kDname = 39;

} // namespace

QStringList txtRecordsInProof(const QByteArray& proof, const QString& fqdn) {
    const std::vector<ProofRecord> records = proofRecords(proof);
    QString name = lowerName(fqdn);
    // The proof carries the aliases on the way (CNAME, DNAME) with the TXT records at their end.
    for (int hop = 0; hop < 8; ++hop) {
        QStringList texts;
        for (const ProofRecord& r : records) {
            if (r.type != kTxt || r.owner != name)
                continue;
            QByteArray text;
            qsizetype p = 0;
            while (p < r.rdata.size()) {
                const int n = quint8(r.rdata[p++]);
                if (p + n > r.rdata.size())
                    throw FormatException(QStringLiteral("truncated TXT record in DNSSEC proof"));
                text += r.rdata.mid(p, n);
                p += n;
            }
            texts.push_back(QString::fromUtf8(text));
        }
        if (!texts.isEmpty())
            return texts;
        std::optional<QString> next;
        for (const ProofRecord& r : records) {
            qsizetype at = 0;
            if (r.type == kCname && r.owner == name) {
                next = readName(r.rdata, at);
                break;
            }
            if (r.type == kDname && name.endsWith(QLatin1Char('.') + r.owner) &&
                r.owner != QStringLiteral(".")) {
                next = name.left(name.size() - r.owner.size()) + readName(r.rdata, at);
                break;
            }
        }
        if (!next)
            return {};
        name = *next;
    }
    return {};
}

Bip353AddressProvider::Bip353AddressProvider(LookupEndpoints endpoints, TxtProver prover)
    : SwitchedLookupProvider(AddressSource::bip353, &SettingsStore::lookupsBip353, {currency(cr::btc)}),
      m_endpoints(std::move(endpoints)), m_prover(std::move(prover)) {
    if (!m_prover)
        m_prover = [](const QString& fqdn, const QString& resolver) {
            return SekdrovBinding().getTxtProof(fqdn, resolver);
        };
}

bool Bip353AddressProvider::canHandle(const QString& text) const {
    const QString trimmed = text.trimmed();
    return trimmed.contains(QLatin1Char('@')) && trimmed.contains(QLatin1Char('.')) &&
           !trimmed.startsWith(QLatin1Char('@'));
}

std::optional<QMap<QString, QString>> Bip353AddressProvider::parseAssetUri(const QString& uri,
                                                                           const QString& prefix) {
    const QString rest = uri.mid(prefix.size());
    if (rest.isEmpty())
        return std::nullopt;
    QMap<QString, QString> map;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question < 0) {
        map.insert(QStringLiteral("address"), rest);
        return map;
    }
    if (question > 0)
        map.insert(QStringLiteral("address"), rest.left(question));
    const QUrlQuery query(rest.mid(question + 1));
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        map.insert(key, value);
    return map;
}

std::optional<QMap<QString, QString>> Bip353AddressProvider::paymentInstructions(const QByteArray& proof,
                                                                                 const QString& name,
                                                                                 const QString& title) {
    const std::optional<std::pair<QString, QString>> parts = bip353Parts(name);
    if (!parts)
        return std::nullopt;
    const QStringList records = txtRecordsInProof(proof, bip353Fqdn(*parts));
    if (records.isEmpty())
        return std::nullopt;
    const CryptoCurrency::Ptr asset = CryptoCurrency::safeParseCurrencyFromString(title);
    if (!asset || !asset->fullName())
        throw Bip353FetchException(QStringLiteral("Invalid asset name"));
    const QString prefix = asset->fullName()->toLower().remove(QLatin1Char(' ')) + QLatin1Char(':');
    for (QString record : records) {
        record.remove(QLatin1Char('"'));
        if (record.startsWith(prefix, Qt::CaseInsensitive))
            return parseAssetUri(record, prefix);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> Bip353AddressProvider::fetchDnsProof(QString name) const {
    const std::optional<std::pair<QString, QString>> parts = bip353Parts(name);
    if (!parts)
        co_return std::nullopt;
    if (torRunning()) {
        printV(QStringLiteral("[address resolver] BIP-353 look-up skipped: the proof builder cannot go "
                              "through Tor"));
        co_return std::nullopt;
    }
    const QString fqdn = bip353Fqdn(*parts);
    // The worker hands back the builder's error text: an exception would lose it crossing threads.
    QFuture<std::pair<QByteArray, QString>> future =
        QtConcurrent::run([prover = m_prover, fqdn,
                           resolver = m_endpoints.bip353ProofResolver]() -> std::pair<QByteArray, QString> {
            // The proof builder draws random ids through OpenSSL, whose per-thread state a pool thread
            // would otherwise keep until the end.
            const qvcommon::ThreadCryptoStateRelease release;
            try {
                return {prover(fqdn, resolver), QString()};
            } catch (const std::exception& error) {
                return {QByteArray(), QString::fromUtf8(error.what())};
            } catch (...) {
                return {QByteArray(), QStringLiteral("unknown error")};
            }
        });
    const std::pair<QByteArray, QString> built = co_await future;
    if (!built.second.isEmpty())
        throw TxtProofError(built.second.toStdString());
    co_return QString::fromLatin1(built.first.toBase64());
}

QCoro::Task<std::vector<ParsedAddress>>
Bip353AddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text, const WalletBase*) {
    try {
        // One proof serves every currency and the result: the same name gives the same proof.
        std::optional<QString> proof;
        try {
            proof = co_await fetchDnsProof(text);
        } catch (...) {
            printV(QStringLiteral("Bip353Record.fetchDnsProof error: ") + currentError());
        }
        if (!proof || proof->isEmpty())
            co_return std::vector<ParsedAddress>{};
        const QByteArray proofBytes = QByteArray::fromBase64(proof->toLatin1());
        CurrencyAddressMap addresses;
        for (const CryptoCurrency::Ptr& c : currencies) {
            std::optional<QMap<QString, QString>> map;
            try {
                map = paymentInstructions(proofBytes, text, c->title());
            } catch (...) {
                printV(QStringLiteral("BIP353Record.fetchBitcoinUri error: ") + currentError());
            }
            if (!map || map->isEmpty())
                continue;
            const QString address = !map->value(QStringLiteral("sp")).isEmpty()
                                        ? map->value(QStringLiteral("sp"))
                                        : map->value(QStringLiteral("address"));
            if (!address.isEmpty())
                addresses.emplace(c, address);
        }
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        ParsedAddress out = lookup::record(AddressSource::bip353, std::move(addresses), text);
        out.bip353Proof = *proof;
        co_return std::vector<ParsedAddress>{out};
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving BIP353 address: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- well-known (Nano) ----

WellKnownAddressProvider::WellKnownAddressProvider()
    : SwitchedLookupProvider(AddressSource::wellKnown, &SettingsStore::lookupsWellKnown,
                             {currency(cr::xno)}) {}

bool WellKnownAddressProvider::canHandle(const QString& text) const {
    return text.contains(QLatin1Char('.')) && text.contains(QLatin1Char('@'));
}

QCoro::Task<std::optional<WellKnownRecord>> WellKnownAddressProvider::fetch(QString text) {
    const QStringList parts = text.split(QLatin1Char('@'));
    if (parts.size() < 2) {
        printV(QStringLiteral("well-known: missing @ in \"") + text + QLatin1Char('"'));
        co_return std::nullopt;
    }
    QString alias = (parts.size() == 3 ? parts[1] : parts[0]).trimmed();
    const QString host = parts.back().trimmed();
    if (alias.isEmpty())
        alias = QStringLiteral("_");
    try {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(host);
        url.setPath(QStringLiteral("/.well-known/nano-currency.json"));
        url.setQuery(QStringLiteral("names=") + QString::fromLatin1(QUrl::toPercentEncoding(alias)));
        if (!url.isValid() || url.host().isEmpty())
            throw ArgumentException(QStringLiteral("invalid host ") + host);
        const HttpResponse response = co_await ProxyWrapper::instance().get(
            url, lookup::kMaxAnswerBytes,
            header(QStringLiteral("Accept"), QStringLiteral("application/json")));
        const QString contentType =
            QString::fromLatin1(response.header("content-type").value_or(QByteArray())).toLower();
        if (response.statusCode != 200 || !contentType.contains(QStringLiteral("application/json"))) {
            printV(QStringLiteral("well-known: ") + url.toString() + QStringLiteral(" → ") +
                   QString::number(response.statusCode) + QLatin1Char(' ') + contentType);
            co_return std::nullopt;
        }
        const QJsonArray names = lookup::jsonObject(response.body).value(QStringLiteral("names")).toArray();
        for (const QJsonValue& element : names) {
            if (!element.isObject())
                continue;
            const QJsonObject entry = element.toObject();
            if (entry.value(QStringLiteral("name")).toVariant().toString().toLower() != alias.toLower())
                continue;
            WellKnownRecord record;
            record.address = entry.value(QStringLiteral("address")).toString();
            if (entry.value(QStringLiteral("image")).isString())
                record.image = entry.value(QStringLiteral("image")).toString();
            if (entry.value(QStringLiteral("name")).isString())
                record.name = entry.value(QStringLiteral("name")).toString();
            co_return record;
        }
        printV(QStringLiteral("well-known: alias \"") + alias + QStringLiteral("\" not found in list"));
    } catch (...) {
        printV(QStringLiteral("well-known: network / JSON error → ") + currentError());
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<ParsedAddress>> WellKnownAddressProvider::resolve(std::vector<CryptoCurrency::Ptr>,
                                                                          QString text, const WalletBase*) {
    try {
        const std::optional<WellKnownRecord> found = co_await fetch(text);
        if (!found || found->address.isEmpty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::wellKnown, lookup::only(currency(cr::xno), found->address),
                                 text, found->image.value_or(QString()), found->name.value_or(QString()));
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving Well-Known address: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- LNURL-pay ----

LNUrlPayAddressProvider::LNUrlPayAddressProvider()
    : SwitchedLookupProvider(AddressSource::lnurlPay, &SettingsStore::lookupsLNUrl, {currency(cr::btcln)}) {}

bool LNUrlPayAddressProvider::canHandle(const QString& text) const {
    return text.contains(QLatin1Char('.')) && text.contains(QLatin1Char('@'));
}

QCoro::Task<std::optional<QString>>
LNUrlPayAddressProvider::checkWellKnownUsername(QString address, CryptoCurrency::Ptr currency,
                                                bool allowRethrow) {
    if (!currency || (currency->raw() != cr::btc && currency->raw() != cr::btcln))
        co_return std::nullopt;
    const QStringList parts = address.split(QLatin1Char('@'));
    const QString user = parts.size() == 3 ? parts[1] : parts.front().toLower();
    const QString host = parts.back();
    try {
        const QUrl url(
            QStringLiteral("https://") + host + QStringLiteral("/.well-known/lnurlp/") +
            QString::fromLatin1(QUrl::toPercentEncoding(user.isEmpty() ? QStringLiteral("_") : user)));
        if (!url.isValid() || url.host().isEmpty())
            throw ArgumentException(QStringLiteral("invalid Lightning address host ") + host);
        const HttpResponse response = co_await ProxyWrapper::instance().get(
            url, lookup::kMaxAnswerBytes,
            header(QStringLiteral("Accept"), QStringLiteral("application/json")));
        if (response.statusCode == 200)
            co_return LNURL::encode(url.toString(QUrl::FullyEncoded));
        if (response.statusCode != 404 && allowRethrow)
            throw ServerResponseException(QStringLiteral("Unexpected http status: ") +
                                          QString::number(response.statusCode));
        co_return std::nullopt;
    } catch (...) {
        if (allowRethrow)
            throw;
        printV(QStringLiteral("error checking well-known username: ") + currentError());
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<ParsedAddress>>
LNUrlPayAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                 const WalletBase* wallet) {
    try {
        if (!wallet || wallet->type() != WalletType::bitcoin)
            co_return std::vector<ParsedAddress>{};
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            co_return std::vector<ParsedAddress>{};
        CurrencyAddressMap addresses;
        for (const CryptoCurrency::Ptr& c : currencies) {
            if (c->raw() != cr::btcln)
                continue;
            printV(QStringLiteral("formattedName: ") + trimmed);
            const std::optional<QString> lnurl = co_await checkWellKnownUsername(trimmed, c);
            if (lnurl && !lnurl->isEmpty())
                addresses.emplace(c, *lnurl);
        }
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::lnurlPay, std::move(addresses), trimmed, QString(), trimmed);
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving LNURL-pay address: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- ENS ----

namespace {

QByteArray keccak(const QByteArray& bytes) {
    const qvcommon::Hash256 h = qvcommon::keccak256(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
    return QByteArray(reinterpret_cast<const char*>(h.data()), int(h.size()));
}

QByteArray selector(const char* signature) {
    return keccak(QByteArray(signature)).left(4);
}

QByteArray word(quint64 value) {
    QByteArray out(32, '\0');
    for (int i = 0; i < 8; ++i)
        out[31 - i] = char((value >> (8 * i)) & 0xff);
    return out;
}

QByteArray hexBytes(const QString& hex) {
    QString h = hex;
    if (h.startsWith(QStringLiteral("0x")) || h.startsWith(QStringLiteral("0X")))
        h.remove(0, 2);
    static const QRegularExpression plain(QStringLiteral("^([0-9a-fA-F]{2})*$"));
    if (!plain.match(h).hasMatch())
        throw FormatException(QStringLiteral("eth_call answer is no hexadecimal data"));
    return QByteArray::fromHex(h.toLatin1());
}

// The last 20 bytes of the first word.
QByteArray addressWord(const QByteArray& answer) {
    if (answer.size() < 32)
        throw FormatException(QStringLiteral("eth_call answer shorter than one word"));
    return answer.mid(12, 20);
}

quint64 wordValue(const QByteArray& answer, qsizetype offset) {
    if (offset < 0 || answer.size() < offset + 32)
        throw FormatException(QStringLiteral("eth_call answer too short"));
    for (int i = 0; i < 24; ++i)
        if (answer[offset + i] != 0)
            throw FormatException(QStringLiteral("eth_call answer out of range"));
    quint64 v = 0;
    for (int i = 24; i < 32; ++i)
        v = (v << 8) | quint8(answer[offset + i]);
    return v;
}

// An ABI "bytes" return value.
QByteArray dynamicBytes(const QByteArray& answer) {
    if (answer.isEmpty())
        return {};
    const quint64 offset = wordValue(answer, 0);
    if (offset > quint64(answer.size()))
        throw FormatException(QStringLiteral("eth_call answer offset out of range"));
    const quint64 length = wordValue(answer, qsizetype(offset));
    if (offset + 32 + length > quint64(answer.size()))
        throw FormatException(QStringLiteral("eth_call answer length out of range"));
    return answer.mid(qsizetype(offset + 32), qsizetype(length));
}

QByteArray ethCallBody(const QString& to, const QByteArray& data) {
    QJsonObject call;
    call.insert(QStringLiteral("to"), to);
    call.insert(QStringLiteral("data"), QStringLiteral("0x") + QString::fromLatin1(data.toHex()));
    QJsonArray params;
    params.append(call);
    params.append(QStringLiteral("latest"));
    QJsonObject request;
    request.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    request.insert(QStringLiteral("id"), 1);
    request.insert(QStringLiteral("method"), QStringLiteral("eth_call"));
    request.insert(QStringLiteral("params"), params);
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

bool allZero(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

} // namespace

EnsAddressProvider::EnsAddressProvider(LookupEndpoints endpoints, ScriptAddressDecoder decoder)
    : SwitchedLookupProvider(AddressSource::ens, &SettingsStore::lookupsENS, {currency(cr::eth)}),
      m_endpoints(std::move(endpoints)), m_decoder(std::move(decoder)) {
    if (!m_decoder)
        m_decoder = [](const QByteArray& script, const QString& network) -> std::optional<QString> {
            Bitcoin* proxy = bitcoin();
            if (!proxy)
                return std::nullopt;
            return proxy->addressOfOutputScript(script, network);
        };
}

QByteArray EnsAddressProvider::namehash(const QString& name) {
    QByteArray node(32, '\0');
    if (name.isEmpty())
        return node;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        node = keccak(node + keccak(it->toUtf8()));
    return node;
}

std::optional<quint64> EnsAddressProvider::getEnsCoinType(const CryptoCurrency& c) {
    switch (c.raw()) {
    case cr::btc:
        return 0;
    case cr::ltc:
        return 2;
    case cr::eth:
        return 60;
    case cr::xmr:
        return 128;
    case cr::maticpoly:
        return 2147483785ULL; // 0x80000000 | chain id 137
    default:
        return std::nullopt;
    }
}

QCoro::Task<QByteArray> EnsAddressProvider::ethCall(QString to, QByteArray data) const {
    const std::unique_ptr<HttpRequestClient> client = ProxyWrapper::instance().getHttpIOClient();
    const HttpResponse response = co_await ProxyWrapper::make(
        *client, header(QStringLiteral("Content-Type"), QStringLiteral("application/json")),
        RequestMethod::post, QUrl(m_endpoints.ethereumRpc), lookup::kMaxAnswerBytes, ethCallBody(to, data));
    if (response.statusCode != 200)
        throw ServerResponseException(QStringLiteral("Ethereum RPC status ") +
                                      QString::number(response.statusCode));
    const QJsonObject body = lookup::jsonObject(response.body);
    if (body.contains(QStringLiteral("error")))
        throw ServerResponseException(
            QStringLiteral("Ethereum RPC error: ") +
            body.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString());
    if (!body.value(QStringLiteral("result")).isString())
        throw FormatException(QStringLiteral("Ethereum RPC answer without result"));
    co_return hexBytes(body.value(QStringLiteral("result")).toString());
}

QCoro::Task<QString> EnsAddressProvider::fetchEnsAddress(QString name, CryptoCurrency::Ptr c) const {
    const std::optional<quint64> coinType = c ? getEnsCoinType(*c) : std::nullopt;
    if (!coinType) {
        printV(QStringLiteral("Unsupported currency for ENS: ") + (c ? c->title() : QString()));
        co_return QString();
    }
    try {
        const QByteArray node = namehash(name);
        const QByteArray resolver =
            addressWord(co_await ethCall(m_endpoints.ensRegistry, selector("resolver(bytes32)") + node));
        if (allZero(resolver)) {
            printV(QStringLiteral("No resolver set for ENS name: ") + name);
            co_return QString();
        }
        const QString resolverAddress = QStringLiteral("0x") + QString::fromLatin1(resolver.toHex());
        if (*coinType == 60)
            co_return QStringLiteral("0x") +
                QString::fromLatin1(
                    addressWord(co_await ethCall(resolverAddress, selector("addr(bytes32)") + node)).toHex());
        const QByteArray bytes = dynamicBytes(
            co_await ethCall(resolverAddress, selector("addr(bytes32,uint256)") + node + word(*coinType)));
        if (bytes.isEmpty())
            co_return QString();
        // An EVM chain's record is the 20-byte address itself.
        if (c->raw() == cr::maticpoly) {
            if (bytes.size() != 20)
                throw FormatException(QStringLiteral("ENS record for POL is not 20 bytes"));
            co_return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex());
        }
        // Bitcoin-family records are output scripts (ENSIP-9); Monero's are no address a send takes.
        if (c->raw() == cr::btc || c->raw() == cr::ltc) {
            const QString network =
                c->raw() == cr::btc ? QStringLiteral("bitcoinMainnet") : QStringLiteral("litecoinMainnet");
            if (const std::optional<QString> address = m_decoder(bytes, network))
                co_return *address;
            printV(QStringLiteral("ENS record for ") + c->title() +
                   QStringLiteral(" is no known output script"));
            co_return QString();
        }
        printV(QStringLiteral("ENS record for ") + c->title() + QStringLiteral(" gives no address"));
        co_return QString();
    } catch (...) {
        printV(QStringLiteral("ENS lookup error: ") + currentError());
    }
    co_return QString();
}

QCoro::Task<std::vector<ParsedAddress>>
EnsAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text, const WalletBase*) {
    CurrencyAddressMap addresses;
    for (const CryptoCurrency::Ptr& c : currencies) {
        const QString address = co_await fetchEnsAddress(text, c);
        if (!address.isEmpty() && address != QStringLiteral("0x0000000000000000000000000000000000000000"))
            addresses.emplace(c, address);
    }
    if (addresses.empty())
        co_return std::vector<ParsedAddress>{};
    co_return lookup::single(AddressSource::ens, std::move(addresses), text);
}

} // namespace qv
