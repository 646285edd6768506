#pragma once
// Look-ups of the addresses people publish in their social profiles: a Twitter/X handle, a Mastodon
// account, a Nostr identity (NIP-05, then a kind-0 metadata event from its relays).

#include "send/address_resolver/lookup_support.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace qv {

// A profile service answered, but not with a profile.
class AddressResolverServerResponseException : public QovaException {
public:
    using QovaException::QovaException;
};

struct TwitterUser {
    QString name;
    QString description;
    QString location;
    QString profileImageUrl;
    std::optional<QString> pinnedTweet;
};

class TwitterAddressProvider : public SwitchedLookupProvider {
public:
    explicit TwitterAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    // Throws AddressResolverServerResponseException.
    QCoro::Task<TwitterUser> lookupUserByName(QString userName) const;

private:
    LookupEndpoints m_endpoints;
};

struct MastodonUser {
    QString id;
    QString username;
    QString avatar;
    QString note;
};

class MastodonAddressProvider : public SwitchedLookupProvider {
public:
    MastodonAddressProvider();
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    static QCoro::Task<std::optional<MastodonUser>> lookupUserByUserName(QString host, QString userName);
    // The pinned posts' HTML; throws on a status other than 200 or a malformed list.
    static QCoro::Task<QStringList> getPinnedPosts(QString host, QString accountId);
};

struct NostrUserMetadata {
    QString name;
    QString picture;
    QString about;
};

struct NostrProfilePointer {
    QString publicKey; // 64 hexadecimal digits
    QStringList relays;
};

class NostrAddressProvider : public SwitchedLookupProvider {
public:
    explicit NostrAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    // The NIP-05 pointer, or none without a key or relays.
    static QCoro::Task<std::optional<NostrProfilePointer>> queryProfile(QString identifier);
    // First the relays serving the identifier's domain, then all; the first valid answer wins.
    QCoro::Task<std::optional<NostrUserMetadata>> processRelays(NostrProfilePointer pointer,
                                                                QString identifier) const;
    // One relay: a connection within `limit`, then the first valid kind-0 event of the key within
    // `limit`. Never fails.
    static QCoro::Task<std::optional<NostrUserMetadata>> fetchMetadata(QString relay, QString publicKey);
    // The longest a relay may take to connect, and then to answer.
    static std::chrono::milliseconds relayLimit();
    static void setRelayLimit(std::chrono::milliseconds limit);

private:
    LookupEndpoints m_endpoints;
};

// A Nostr event checks out: its id is the hash of its serialised fields and its signature is the
// author's BIP-340 signature of that id.
bool isValidNostrEvent(const QJsonObject& event);

} // namespace qv
