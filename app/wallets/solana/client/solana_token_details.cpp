// What the wallet learns about tokens rather than about its own history: details of a mint from the
// token-metadata API or the chain's metadata account, the mints it holds, the API's view of its holdings,
// NFT metadata and the token-search API's verification. Every answer is outside input.
#include "core_services/network_errors.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/text_normalization.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_endpoints.h"
#include "wallets/solana/client/solana_wallet_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <stdexcept>

namespace qv {

namespace sc = solanachain;

namespace {

constexpr qint64 kMaxOffChainBytes = 262'144;
// The token-metadata and token-search answers (a wallet's tokens, one token's search): a longer answer
// is refused unread.
constexpr qint64 kMaxApiAnswerBytes = 4 * 1024 * 1024;
constexpr int kMaxRedirects = 3;
constexpr std::chrono::seconds kOffChainTimeout{30};
constexpr std::chrono::seconds kApiTimeout{30};

QString latin(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QUrl apiUrl(const QString& host, const QString& path) {
    QUrl url(QStringLiteral("https://") + host);
    url.setPath(path);
    return url;
}

// No mint has more: amounts are scaled by ten to this power, so a larger answer is not believed.
constexpr int kMaxMintDecimals = 30;

// A JSON "decimals" member: a number's integer part, or a text that is an integer.
std::optional<int> decimalsOf(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d < -1e6 || d > 1e6)
            return std::nullopt;
        return int(d);
    }
    if (value.isString()) {
        bool ok = false;
        const int parsed = value.toString().trimmed().toInt(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

QString memberText(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    return value.isString() ? value.toString() : QString();
}

// The token API's name and symbol are shown and stored as they come: as for the other chains' token API,
// at most this many UTF-8 bytes are believed.
constexpr qsizetype kMaxTokenTextBytes = 256;

bool isBoundedTokenText(const QString& text) {
    return text.toUtf8().size() <= kMaxTokenTextBytes;
}

// The logo is fetched and shown wherever the token is: as for the other chains' token API, only an https
// link of a sane length is kept, else the token goes without one.
constexpr qsizetype kMaxLogoChars = 2048;

QString logoLink(const QString& text) {
    if (text.isEmpty() || text.size() > kMaxLogoChars)
        return QString();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QString();
    return text;
}

// A GET of the token-metadata API with its key.
QCoro::Task<HttpResponse> tokenApiGet(QString path) {
    const SolanaEndpoints& endpoints = SolanaEndpoints::current();
    const QUrl url = apiUrl(endpoints.tokenApiHost, path);
    const HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                              {QStringLiteral("X-API-Key"), endpoints.tokenApiKey}};
    auto response =
        co_await ProxyWrapper::instance().get(url, kMaxApiAnswerBytes, headers, std::nullopt, kApiTimeout);
    co_return response;
}

} // namespace

QCoro::Task<std::shared_ptr<const SPLToken>> SolanaWalletClient::getTokenInfo(QString mint) {
    if (const auto cached = tokenInfoCache.value(mint))
        co_return cached;
    std::shared_ptr<const SPLToken> found = co_await fetchSPLTokenInfo(mint);
    if (found)
        tokenInfoCache.insert(mint, found);
    co_return found;
}

QCoro::Task<std::optional<int>> SolanaWalletClient::_fetchMintDecimals(QString mint) {
    try {
        const auto provider = requireProvider();
        const QJsonArray params{mint};
        const QJsonValue value = co_await provider->call(QString::fromLatin1("getTokenSupply"), params);
        const auto decimals = decimalsOf(value.toObject().value(QStringLiteral("decimals")));
        if (!decimals || *decimals < 0 || *decimals > kMaxMintDecimals)
            throw std::invalid_argument("the node's supply has no usable decimals");
        co_return decimals;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Could not read decimals for mint ") + mint + QStringLiteral(": ") +
               QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<sc::TokenMetadata>> SolanaWalletClient::tokenMetadata(QString mint) {
    const sc::Bytes key = solanaKey(mint);
    const QString address = QString::fromStdString(sc::encodeAddress(sc::metadataAddress(key)));
    const auto provider = requireProvider();
    const QJsonArray params{address, QJsonObject{{QStringLiteral("commitment"), QStringLiteral("confirmed")},
                                                 {QStringLiteral("encoding"), QStringLiteral("base64")}}};
    const QJsonValue value = co_await provider->call(QString::fromLatin1("getAccountInfo"), params);
    if (value.isNull() || !value.isObject())
        co_return std::nullopt;
    const QJsonArray data = value.toObject().value(QStringLiteral("data")).toArray();
    if (data.size() != 2 || data.at(1).toString() != QLatin1String("base64"))
        throw std::invalid_argument("the metadata account's data is not base64");
    const QByteArray bytes = QByteArray::fromBase64(data.at(0).toString().toLatin1());
    co_return sc::decodeTokenMetadata(
        sc::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

QCoro::Task<std::shared_ptr<SPLToken>> SolanaWalletClient::fetchSPLTokenInfo(QString mint) {
    try {
        const SolanaEndpoints& endpoints = SolanaEndpoints::current();
        // Without a key the service refuses every request: none is sent.
        if (endpoints.tokenApiKey.isEmpty())
            throw std::runtime_error("the token-metadata API has no key");
        const HttpResponse response =
            co_await tokenApiGet(QStringLiteral("/token/mainnet/") + mint + QStringLiteral("/metadata"));
        if (response.statusCode != 200)
            throw std::runtime_error("Moralis token metadata returned " +
                                     std::to_string(response.statusCode));
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!document.isObject())
            throw std::runtime_error("the token metadata is not a JSON object");
        const QJsonObject body = document.object();
        const QString symbol = memberText(body, "symbol");
        const QString name = memberText(body, "name");
        // An answer that does not fit is not used at all: the chain's metadata account speaks instead.
        if (!isBoundedTokenText(symbol) || !isBoundedTokenText(name))
            throw std::runtime_error("the token metadata's name or symbol is too long");
        std::optional<int> decimals = decimalsOf(body.value(QStringLiteral("decimals")));
        // The token API's word is not taken past what the chain itself would be believed for.
        if (!decimals || *decimals < 1 || *decimals > kMaxMintDecimals)
            decimals = co_await _fetchMintDecimals(mint);
        if (!decimals)
            co_return std::shared_ptr<SPLToken>();
        SPLToken::Args args;
        args.decimal = *decimals;
        args.mint = symbol;
        args.mintAddress = mint;
        args.name = name;
        args.symbol = utf8(sc::cleanSymbol(symbol.toStdString()));
        args.iconPath = logoLink(memberText(body, "logo"));
        co_return std::make_shared<SPLToken>(std::move(args));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching token info: ") + QString::fromUtf8(e.what()) +
               QStringLiteral(" \n "));
    }
    try {
        const auto metadata = co_await tokenMetadata(mint);
        if (!metadata)
            co_return std::shared_ptr<SPLToken>();
        const QString metadataMint = QString::fromStdString(sc::encodeAddress(metadata->mint));
        const auto decimals = co_await _fetchMintDecimals(metadataMint);
        if (!decimals)
            co_return std::shared_ptr<SPLToken>();
        // The stored name is padded with NULs to its full length: the wallet shows it without them.
        co_return SPLToken::fromMetadata(*decimals, utf8(metadata->symbol), metadataMint,
                                         utf8(sc::metadataText(metadata->name)),
                                         utf8(sc::cleanSymbol(metadata->symbol)));
    } catch (const std::exception&) {
    }
    co_return std::shared_ptr<SPLToken>();
}

QCoro::Task<QStringList> SolanaWalletClient::fetchHeldTokenMints(QString owner) {
    (void)solanaKey(owner);
    const auto provider = requireProvider();
    const auto listing = [provider, owner](QString program) -> QCoro::Task<QJsonValue> {
        const QJsonArray params{owner, QJsonObject{{QStringLiteral("programId"), program}},
                                QJsonObject{{QStringLiteral("commitment"), QStringLiteral("confirmed")},
                                            {QStringLiteral("encoding"), QStringLiteral("base64")}}};
        auto value = co_await provider->call(QString::fromLatin1("getTokenAccountsByOwner"), params);
        co_return value;
    };
    // Both listings in flight together.
    auto classic = listing(latin(sc::kTokenProgram));
    auto extended = listing(latin(sc::kToken2022Program));
    const QJsonValue first = co_await classic;
    const QJsonValue second = co_await extended;
    QStringList mints;
    for (const QJsonValue& answer : {first, second}) {
        if (!answer.isArray())
            throw std::invalid_argument("The node's token account list is not a list");
        for (const QJsonValue& entry : answer.toArray()) {
            const QJsonArray data = entry.toObject()
                                        .value(QStringLiteral("account"))
                                        .toObject()
                                        .value(QStringLiteral("data"))
                                        .toArray();
            if (data.size() != 2 || data.at(1).toString() != QLatin1String("base64"))
                continue;
            const QByteArray bytes = QByteArray::fromBase64(data.at(0).toString().toLatin1());
            try {
                const sc::TokenAccount account = sc::decodeTokenAccount(sc::ByteView(
                    reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
                const QString mint = QString::fromStdString(sc::encodeAddress(account.mint));
                if (account.amount > 0 && !mints.contains(mint))
                    mints << mint;
            } catch (const std::exception&) {
                // Not a token account: left out.
            }
        }
    }
    co_return mints;
}

QCoro::Task<QList<MoralisSolanaTokenBalance>>
SolanaWalletClient::fetchWalletTokensFromMoralis(QString owner) {
    QList<MoralisSolanaTokenBalance> out;
    const SolanaEndpoints& endpoints = SolanaEndpoints::current();
    if (endpoints.tokenApiKey.isEmpty()) {
        printV(QStringLiteral("Moralis API key is empty, cannot fetch wallet tokens"));
        co_return out;
    }
    try {
        (void)solanaKey(owner);
        const HttpResponse response =
            co_await tokenApiGet(QStringLiteral("/account/mainnet/") + owner + QStringLiteral("/tokens"));
        if (response.statusCode != 200)
            throw std::runtime_error("the token API returned " + std::to_string(response.statusCode));
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!document.isArray())
            throw std::runtime_error("the wallet's token list is not a JSON list");
        for (const QJsonValue& value : document.array()) {
            const QJsonObject entry = value.toObject();
            const QString mint = memberText(entry, "mint");
            if (!sc::parseAddress(mint.toStdString()))
                continue;
            const QJsonValue amount = entry.value(QStringLiteral("amount"));
            out.append({mint, amount.isDouble() ? amount.toDouble() : amount.toString().toDouble()});
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching wallet tokens from Moralis: ") + QString::fromUtf8(e.what()));
        out.clear();
    }
    co_return out;
}

QCoro::Task<bool> SolanaWalletClient::isSupplyOfOne(QString mint) {
    try {
        const auto provider = requireProvider();
        const QJsonArray params{mint};
        const QJsonValue value = co_await provider->call(QString::fromLatin1("getTokenSupply"), params);
        const QJsonObject supply = value.toObject();
        const QJsonValue decimals = supply.value(QStringLiteral("decimals"));
        co_return supply.value(QStringLiteral("amount")).toString() == QLatin1String("1") &&
            decimals.isDouble() && decimals.toDouble() == 0;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Could not read supply for mint ") + mint + QStringLiteral(": ") +
               QString::fromUtf8(e.what()));
        throw;
    }
}

QCoro::Task<std::optional<QString>> SolanaWalletClient::_readOffChainMetadata(QUrl address) {
    std::unique_ptr<HttpRequestClient> client = ProxyWrapper::instance().getHttpIOClient();
    // Redirects are followed here, so that each one is checked to stay on https.
    client->manager().setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QUrl url = std::move(address);
    for (int redirects = 0;; ++redirects) {
        if (url.scheme() != QLatin1String("https"))
            co_return std::nullopt;
        HttpResponse response;
        try {
            response = co_await client->send("GET", url, kMaxOffChainBytes, HttpHeaders(), std::nullopt,
                                             std::nullopt, kOffChainTimeout);
        } catch (const ResponseTooLargeException&) {
            co_return std::nullopt;
        }
        if (response.statusCode >= 300 && response.statusCode < 400) {
            const auto location = response.header("Location");
            if (!location || redirects == kMaxRedirects)
                co_return std::nullopt;
            url = url.resolved(QUrl(QString::fromUtf8(*location)));
            continue;
        }
        if (response.statusCode < 200 || response.statusCode > 299 ||
            response.body.size() > kMaxOffChainBytes)
            co_return std::nullopt;
        co_return QString::fromUtf8(response.body);
    }
}

QCoro::Task<std::optional<NFTOnChainMetadata>> SolanaWalletClient::getNFTOnChainMetadata(QString mint) {
    try {
        const auto metadata = co_await tokenMetadata(mint);
        if (!metadata)
            co_return std::nullopt;
        NFTOnChainMetadata result;
        result.mint = mint;
        result.name = utf8(sc::metadataText(metadata->name));
        result.symbol = utf8(sc::metadataText(metadata->symbol));
        result.uri = utf8(sc::metadataText(metadata->uri));
        const auto link = tryNormalizeIpfsUrl(result.uri);
        const QUrl url = link ? QUrl(*link, QUrl::StrictMode) : QUrl();
        if (url.isValid() && url.scheme() == QLatin1String("https")) {
            try {
                const auto body = co_await _readOffChainMetadata(url);
                if (body) {
                    const QJsonDocument document = QJsonDocument::fromJson(body->toUtf8());
                    const QJsonValue image = document.object().value(QStringLiteral("image"));
                    if (image.isString())
                        result.image = image.toString();
                }
            } catch (const std::exception& e) {
                printV(QStringLiteral("Off-chain NFT metadata fetch failed: ") + QString::fromUtf8(e.what()));
            }
        }
        co_return result;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching on-chain NFT metadata: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> SolanaWalletClient::isTokenVerifiedOnJupiter(QString mint) {
    if (verificationCache.contains(mint))
        co_return verificationCache.value(mint);
    try {
        QUrl url = apiUrl(SolanaEndpoints::current().tokenSearchHost, QStringLiteral("/tokens/v2/search"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("query"), mint);
        url.setQuery(query);
        const HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
        const HttpResponse response = co_await ProxyWrapper::instance().get(url, kMaxApiAnswerBytes, headers,
                                                                            std::nullopt, kApiTimeout);
        if (response.statusCode < 200 || response.statusCode > 299) {
            printV(QStringLiteral("Jupiter token API returned status: ") +
                   QString::number(response.statusCode));
            co_return std::nullopt;
        }
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!document.isArray())
            throw std::runtime_error("the token search answer is not a JSON list");
        for (const QJsonValue& value : document.array()) {
            const QJsonObject entry = value.toObject();
            if (entry.value(QStringLiteral("id")).toString() != mint)
                continue;
            const bool verified = entry.value(QStringLiteral("isVerified")).toBool(false);
            verificationCache.insert(mint, verified);
            co_return verified;
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error checking Jupiter verification: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace qv
