#include "send/address_resolver/social_lookup_providers.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "forms/address_resolver_utils.h"
#include "send/address_resolver/naming_lookup_providers.h"

#include <qvcommon/hash.h>
#include <qvcommon/secp256k1.h>

#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <deque>
#include <span>

namespace qv {

using namespace std::chrono_literals;

namespace {

QString currentError() {
    return describeError(std::current_exception());
}

HttpHeaders header(const QString& name, const QString& value) {
    HttpHeaders h;
    h.insert(name, value);
    return h;
}

// Merges found addresses into the collection; later finds replace earlier ones per currency.
void mergeInto(CurrencyAddressMap& into, const CurrencyAddressMap& found) {
    for (const auto& [currency, address] : found)
        into.insert_or_assign(currency, address);
}

} // namespace

// ---- Twitter ----

TwitterAddressProvider::TwitterAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::twitter, &SettingsStore::lookupsTwitter,
                             commonLookupCurrencies()),
      m_endpoints(std::move(endpoints)) {}

bool TwitterAddressProvider::canHandle(const QString& text) const {
    return text.startsWith(QLatin1Char('@')) && !text.mid(1).contains(QLatin1Char('@'));
}

QCoro::Task<TwitterUser> TwitterAddressProvider::lookupUserByName(QString userName) const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_endpoints.twitterApiHost);
    url.setPath(QStringLiteral("/2/users/by/username/") + userName);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("user.fields"),
                       QStringLiteral("description,profile_image_url,location"));
    query.addQueryItem(QStringLiteral("expansions"), QStringLiteral("pinned_tweet_id"));
    query.addQueryItem(QStringLiteral("tweet.fields"), QStringLiteral("note_tweet"));
    url.setQuery(query);
    HttpResponse response;
    try {
        response = co_await ProxyWrapper::instance().get(
            url, lookup::kMaxAnswerBytes,
            header(QStringLiteral("authorization"),
                   QStringLiteral("Bearer ") + m_endpoints.twitterBearerToken));
    } catch (...) {
        throw AddressResolverServerResponseException(QStringLiteral("HTTP request failed: ") +
                                                     currentError());
    }
    if (response.statusCode != 200)
        throw AddressResolverServerResponseException(QStringLiteral("Unexpected http status: ") +
                                                     QString::number(response.statusCode));
    const QJsonObject body = lookup::jsonObject(response.body);
    if (body.contains(QStringLiteral("errors"))) {
        const QString detail = body.value(QStringLiteral("errors"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("detail"))
                                   .toString();
        if (!detail.contains(QStringLiteral("Could not find tweet with pinned_tweet_id")))
            throw AddressResolverServerResponseException(detail);
    }
    const QJsonObject data = body.value(QStringLiteral("data")).toObject();
    TwitterUser user;
    const QJsonValue pinnedId = data.value(QStringLiteral("pinned_tweet_id"));
    if (!pinnedId.isUndefined() && body.contains(QStringLiteral("includes"))) {
        for (const QJsonValue& tweet :
             body.value(QStringLiteral("includes")).toObject().value(QStringLiteral("tweets")).toArray()) {
            const QJsonObject t = tweet.toObject();
            if (t.value(QStringLiteral("id")) != pinnedId)
                continue;
            const QJsonValue note =
                t.value(QStringLiteral("note_tweet")).toObject().value(QStringLiteral("text"));
            user.pinnedTweet = note.isString() ? note.toString() : t.value(QStringLiteral("text")).toString();
            break;
        }
    }
    if (!data.value(QStringLiteral("name")).isString())
        throw AddressResolverServerResponseException(QStringLiteral("Twitter answer without a user name"));
    user.name = data.value(QStringLiteral("name")).toString();
    user.profileImageUrl = data.value(QStringLiteral("profile_image_url")).toString();
    const qsizetype normal = user.profileImageUrl.indexOf(QStringLiteral("normal"));
    if (normal >= 0)
        user.profileImageUrl.replace(normal, 6, QStringLiteral("200x200"));
    user.description = data.value(QStringLiteral("description")).toString();
    user.location = data.value(QStringLiteral("location")).toString();
    co_return user;
}

QCoro::Task<std::vector<ParsedAddress>>
TwitterAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                const WalletBase*) {
    try {
        QString userName = text;
        userName.remove(userName.indexOf(QLatin1Char('@')), 1);
        const TwitterUser user = co_await lookupUserByName(userName);
        struct Candidate {
            QString text;
            bool delimited;
        };
        std::vector<Candidate> candidates;
        candidates.push_back(Candidate{user.description, true});
        candidates.push_back(Candidate{user.location, false});
        candidates.push_back(Candidate{user.pinnedTweet.value_or(QString()), true});
        CurrencyAddressMap addresses;
        for (const Candidate& candidate : candidates) {
            if (candidate.text.isEmpty())
                continue;
            mergeInto(addresses, AddressResolverUtils::extractAddressesFromText(currencies, candidate.text,
                                                                                candidate.delimited));
            if (!addresses.empty())
                continue;
            CurrencyAddressMap viaDomain =
                co_await resolveUnstoppableDomainFromText(m_endpoints, currencies, candidate.text);
            if (!viaDomain.empty()) {
                addresses = std::move(viaDomain);
                break;
            }
        }
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::twitter, std::move(addresses), text, user.profileImageUrl,
                                 user.name);
    } catch (...) {
        printV(QStringLiteral("[address resolver service] Twitter error: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- Mastodon ----

MastodonAddressProvider::MastodonAddressProvider()
    : SwitchedLookupProvider(AddressSource::mastodon, &SettingsStore::lookupsMastodon,
                             commonLookupCurrencies()) {}

bool MastodonAddressProvider::canHandle(const QString& text) const {
    const QString rest = text.mid(1);
    return text.startsWith(QLatin1Char('@')) && rest.contains(QLatin1Char('@')) &&
           rest.contains(QLatin1Char('.'));
}

QCoro::Task<std::optional<MastodonUser>> MastodonAddressProvider::lookupUserByUserName(QString host,
                                                                                       QString userName) {
    try {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(host);
        url.setPath(QStringLiteral("/api/v1/accounts/lookup"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("acct"), userName);
        url.setQuery(query);
        if (!url.isValid() || url.host().isEmpty())
            throw ArgumentException(QStringLiteral("invalid instance host ") + host);
        const HttpResponse response = co_await ProxyWrapper::instance().get(url, lookup::kMaxAnswerBytes);
        if (response.statusCode != 200)
            co_return std::nullopt;
        const QJsonObject body = lookup::jsonObject(response.body);
        for (const char* required : {"id", "acct", "note"})
            if (!body.value(QLatin1String(required)).isString())
                throw FormatException(QStringLiteral("account without ") + QLatin1String(required));
        MastodonUser user;
        user.id = body.value(QStringLiteral("id")).toString();
        user.username = body.value(QStringLiteral("username")).toString();
        user.avatar = body.value(QStringLiteral("avatar")).toString();
        user.note = body.value(QStringLiteral("note")).toString();
        co_return user;
    } catch (...) {
        printV(QStringLiteral("Error in lookupUserByUserName: ") + currentError());
    }
    co_return std::nullopt;
}

QCoro::Task<QStringList> MastodonAddressProvider::getPinnedPosts(QString host, QString accountId) {
    try {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(host);
        url.setPath(QStringLiteral("/api/v1/accounts/") + accountId + QStringLiteral("/statuses"));
        url.setQuery(QStringLiteral("pinned=true"));
        const HttpResponse response = co_await ProxyWrapper::instance().get(url, lookup::kMaxAnswerBytes);
        if (response.statusCode != 200)
            throw AddressResolverServerResponseException(QStringLiteral("Unexpected HTTP status: ") +
                                                         QString::number(response.statusCode));
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!document.isArray())
            throw FormatException(QStringLiteral("pinned posts are no list"));
        QStringList posts;
        for (const QJsonValue& element : document.array()) {
            const QJsonObject post = element.toObject();
            if (!post.value(QStringLiteral("id")).isString())
                throw FormatException(QStringLiteral("pinned post without id"));
            posts.push_back(post.value(QStringLiteral("content")).toString());
        }
        co_return posts;
    } catch (...) {
        printV(QStringLiteral("Error in getPinnedPosts: ") + currentError());
        throw;
    }
}

QCoro::Task<std::vector<ParsedAddress>>
MastodonAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                 const WalletBase*) {
    try {
        const QString rest = text.mid(1);
        const qsizetype at = rest.indexOf(QLatin1Char('@'));
        if (at <= 0 || at == rest.size() - 1)
            co_return std::vector<ParsedAddress>{};
        const QString userName = rest.left(at);
        const QString host = rest.mid(at + 1);
        const std::optional<MastodonUser> user = co_await lookupUserByUserName(host, userName);
        if (!user)
            co_return std::vector<ParsedAddress>{};
        CurrencyAddressMap addresses = AddressResolverUtils::extractAddressesFromText(
            currencies, AddressResolverUtils::stripHtmlTags(user->note));
        const QStringList posts = co_await getPinnedPosts(host, user->id);
        QStringList plain;
        for (const QString& post : posts) {
            const QString p = AddressResolverUtils::stripHtmlTags(post);
            if (!p.isEmpty())
                plain.push_back(p);
        }
        if (!plain.isEmpty())
            mergeInto(addresses, AddressResolverUtils::extractAddressesFromText(
                                     currencies, plain.join(QLatin1Char('\n'))));
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::mastodon, std::move(addresses), text, user->avatar,
                                 user->username);
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving Mastodon address: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- Nostr ----

namespace {

std::chrono::milliseconds gRelayLimit = 3s;
// What the identity's own server lists decides how many relays are dialled, each for up to twice the
// limit: a few are enough, and a profile is a small event.
constexpr qsizetype kMaxRelays = 8;
constexpr qint64 kMaxRelayMessageBytes = 1 << 20;

// NIP-01's string form: only these characters are escaped.
QByteArray nostrString(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

QByteArray nostrTags(const QJsonArray& tags) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (i)
            out += ',';
        out += '[';
        const QJsonArray tag = tags.at(i).toArray();
        for (qsizetype j = 0; j < tag.size(); ++j) {
            if (j)
                out += ',';
            out += nostrString(tag.at(j).toString());
        }
        out += ']';
    }
    return out + ']';
}

std::span<const std::uint8_t> bytesOf(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

bool isHex(const QJsonValue& v, qsizetype length) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]*$"));
    return v.isString() && v.toString().size() == length && hex.match(v.toString()).hasMatch();
}

std::optional<NostrUserMetadata> metadataOf(const QJsonObject& event) {
    const QJsonDocument content =
        QJsonDocument::fromJson(event.value(QStringLiteral("content")).toString().toUtf8());
    if (!content.isObject())
        return std::nullopt;
    const QJsonObject o = content.object();
    for (const char* key : {"lud06", "lud16", "nip05", "banner", "website"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull() && !v.isString())
            return std::nullopt;
    }
    return NostrUserMetadata{o.value(QStringLiteral("name")).toString(),
                             o.value(QStringLiteral("picture")).toString(),
                             o.value(QStringLiteral("about")).toString()};
}

QString relayDomain(const QString& relay, const QHash<QString, QString>& map) {
    const QString host = QUrl(relay).host();
    return map.value(host, host);
}

} // namespace

bool isValidNostrEvent(const QJsonObject& event) {
    if (!isHex(event.value(QStringLiteral("id")), 64) || !isHex(event.value(QStringLiteral("pubkey")), 64) ||
        !isHex(event.value(QStringLiteral("sig")), 128) ||
        !event.value(QStringLiteral("created_at")).isDouble() ||
        !event.value(QStringLiteral("kind")).isDouble() || !event.value(QStringLiteral("tags")).isArray() ||
        !event.value(QStringLiteral("content")).isString())
        return false;
    const QByteArray serialised = "[0," + nostrString(event.value(QStringLiteral("pubkey")).toString()) +
                                  ',' +
                                  QByteArray::number(event.value(QStringLiteral("created_at")).toInteger()) +
                                  ',' + QByteArray::number(event.value(QStringLiteral("kind")).toInteger()) +
                                  ',' + nostrTags(event.value(QStringLiteral("tags")).toArray()) + ',' +
                                  nostrString(event.value(QStringLiteral("content")).toString()) + ']';
    const qvcommon::Hash256 id = qvcommon::sha256(bytesOf(serialised));
    const QByteArray idBytes(reinterpret_cast<const char*>(id.data()), int(id.size()));
    if (idBytes.toHex() != event.value(QStringLiteral("id")).toString().toLatin1())
        return false;
    try {
        return qvcommon::secp256k1::schnorrVerify(
            bytesOf(QByteArray::fromHex(event.value(QStringLiteral("pubkey")).toString().toLatin1())),
            bytesOf(idBytes),
            bytesOf(QByteArray::fromHex(event.value(QStringLiteral("sig")).toString().toLatin1())));
    } catch (...) {
        return false;
    }
}

std::chrono::milliseconds NostrAddressProvider::relayLimit() {
    return gRelayLimit;
}

void NostrAddressProvider::setRelayLimit(std::chrono::milliseconds limit) {
    gRelayLimit = limit;
}

NostrAddressProvider::NostrAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::nostr, &SettingsStore::lookupsNostr, commonLookupCurrencies()),
      m_endpoints(std::move(endpoints)) {}

bool NostrAddressProvider::canHandle(const QString& text) const {
    return AddressResolverUtils::isEmailFormat(text);
}

QCoro::Task<std::optional<NostrProfilePointer>> NostrAddressProvider::queryProfile(QString identifier) {
    const qsizetype at = identifier.lastIndexOf(QLatin1Char('@'));
    const QString local = identifier.left(at);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(identifier.mid(at + 1));
    url.setPath(QStringLiteral("/.well-known/nostr.json"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("name"), local);
    url.setQuery(query);
    if (!url.isValid() || url.host().isEmpty())
        co_return std::nullopt;
    const HttpResponse response = co_await ProxyWrapper::instance().get(url, lookup::kMaxAnswerBytes);
    if (response.statusCode != 200)
        co_return std::nullopt;
    const QJsonObject body = lookup::jsonObject(response.body);
    const QJsonValue key = body.value(QStringLiteral("names")).toObject().value(local);
    if (!isHex(key, 64))
        co_return std::nullopt;
    NostrProfilePointer pointer;
    pointer.publicKey = key.toString();
    for (const QJsonValue& relay :
         body.value(QStringLiteral("relays")).toObject().value(pointer.publicKey).toArray())
        if (relay.isString() && pointer.relays.size() < kMaxRelays)
            pointer.relays.push_back(relay.toString());
    if (pointer.relays.isEmpty())
        co_return std::nullopt;
    co_return pointer;
}

QCoro::Task<std::optional<NostrUserMetadata>> NostrAddressProvider::fetchMetadata(QString relay,
                                                                                  QString publicKey) {
    QString text = relay;
    text.replace(QRegularExpression(QStringLiteral("^https?://")), QStringLiteral("wss://"));
    const QUrl parsed(text);
    if (!parsed.isValid() || parsed.host().isEmpty())
        co_return std::nullopt;
    QUrl url;
    url.setScheme(parsed.scheme().isEmpty() ? QStringLiteral("wss") : parsed.scheme());
    url.setHost(parsed.host());
    url.setPort(parsed.port(443));

    // Owned here and deleted with the coroutine's frame, whatever way it ends.
    auto socket = std::make_unique<QWebSocket>();
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxRelayMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxRelayMessageBytes));
    const QovaTorInstancePtr tor = sharedTorInstance();
    if (tor && tor->started())
        socket->setProxy(
            QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), quint16(tor->port())));
    else
        socket->setProxy(QNetworkProxy::NoProxy);
    std::optional<NostrUserMetadata> found;
    const auto inbox = std::make_shared<std::deque<QString>>();
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived, socket.get(),
                     [inbox](const QString& message) { inbox->push_back(message); });
    try {
        socket->open(url);
        if (socket->state() != QAbstractSocket::ConnectedState) {
            const auto connected = co_await qCoro(socket.get(), &QWebSocket::connected, relayLimit());
            if (!connected) {
                printV(QStringLiteral("Nostr relay ") + url.toString() +
                       QStringLiteral(": Relay connect timeout"));
                socket->abort();
                co_return std::nullopt;
            }
        }
        const QString subscription = QStringLiteral("profile");
        QJsonArray authors;
        authors.append(publicKey);
        QJsonArray kinds;
        kinds.append(0);
        QJsonObject filter;
        filter.insert(QStringLiteral("authors"), authors);
        filter.insert(QStringLiteral("kinds"), kinds);
        QJsonArray request;
        request.append(QStringLiteral("REQ"));
        request.append(subscription);
        request.append(filter);
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));

        const auto deadline = std::chrono::steady_clock::now() + relayLimit();
        bool finished = false;
        while (!finished) {
            // Several frames can arrive in one read; the inbox keeps those that came while none was
            // awaited.
            if (inbox->empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left <= 0ms || socket->state() != QAbstractSocket::ConnectedState)
                    break;
                co_await qCoro(socket.get(), &QWebSocket::textMessageReceived, left);
                if (inbox->empty())
                    break;
            }
            const QString message = inbox->front();
            inbox->pop_front();
            const QJsonArray frame = QJsonDocument::fromJson(message.toUtf8()).array();
            const QString type = frame.at(0).toString();
            if (type == QStringLiteral("EOSE") || type == QStringLiteral("CLOSED"))
                break;
            if (type != QStringLiteral("EVENT"))
                continue;
            const QJsonObject event = frame.at(2).toObject();
            // A relay can hand over anything: only the key's own, signed profile counts.
            if (event.value(QStringLiteral("kind")).toInteger(-1) != 0 ||
                event.value(QStringLiteral("pubkey")).toString() != publicKey || !isValidNostrEvent(event)) {
                printV(QStringLiteral("Nostr relay ") + url.toString() + QStringLiteral(": event ignored"));
                continue;
            }
            found = metadataOf(event);
            finished = true;
        }
        QJsonArray close;
        close.append(QStringLiteral("CLOSE"));
        close.append(subscription);
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(close).toJson(QJsonDocument::Compact)));
        socket->close();
    } catch (...) {
        printV(QStringLiteral("Nostr relay ") + url.toString() + QStringLiteral(": ") + currentError());
        found.reset();
    }
    co_return found;
}

QCoro::Task<std::optional<NostrUserMetadata>> NostrAddressProvider::processRelays(NostrProfilePointer pointer,
                                                                                  QString identifier) const {
    const QString domain = identifier.mid(identifier.lastIndexOf(QLatin1Char('@')) + 1);
    for (const QString& relay : pointer.relays) {
        if (relayDomain(relay, m_endpoints.nostrRelayDomains) != domain)
            continue;
        std::optional<NostrUserMetadata> m = co_await fetchMetadata(relay, pointer.publicKey);
        if (m)
            co_return m;
    }
    // The domain's own relays were asked above.
    for (const QString& relay : pointer.relays) {
        if (relayDomain(relay, m_endpoints.nostrRelayDomains) == domain)
            continue;
        std::optional<NostrUserMetadata> m = co_await fetchMetadata(relay, pointer.publicKey);
        if (m)
            co_return m;
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<ParsedAddress>>
NostrAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text, const WalletBase*) {
    try {
        const std::optional<NostrProfilePointer> pointer = co_await queryProfile(text);
        if (!pointer)
            co_return std::vector<ParsedAddress>{};
        const std::optional<NostrUserMetadata> metadata = co_await processRelays(*pointer, text);
        if (!metadata)
            co_return std::vector<ParsedAddress>{};
        CurrencyAddressMap addresses =
            AddressResolverUtils::extractAddressesFromText(currencies, metadata->about);
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::nostr, std::move(addresses), text, metadata->picture,
                                 metadata->name);
    } catch (...) {
        printV(QStringLiteral("Error looking up Nostr profile: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

} // namespace qv
