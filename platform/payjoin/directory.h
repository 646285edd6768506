#pragma once
// How the library talks to a payjoin directory: one request at a time, as an Oblivious HTTP request
// through a relay, and the end-to-end messages between sender and receiver inside it.

#include "payjoin/uri.h"

#include "qvcommon/ohttp.h"

#include <optional>
#include <string>

namespace qvpayjoin {

// What the caller POSTs: the URL, the "Content-Type" header and the body.
struct Request {
    std::string url;
    std::string contentType;
    qvcommon::Bytes body;
};

// The context of one request through a relay: what opens the directory's answer.
class OhttpContext {
public:
    explicit OhttpContext(qvcommon::ohttp::ClientExchange exchange) : m_exchange(std::move(exchange)) {}
    // The mailbox's answer: its content for 200, nothing for 202 (no message yet). A body that does
    // not open, or any other inner status, is a Transport error: the exchange failed, not the peer.
    std::optional<qvcommon::Bytes> openMailboxResponse(qvcommon::ByteView body) const;
    // The same for a POST or PUT that stores a message: success or a Transport error.
    void expectStored(qvcommon::ByteView body) const;

private:
    qvcommon::SecureBytes open(qvcommon::ByteView body, unsigned& status) const;
    qvcommon::ohttp::ClientExchange m_exchange;
};

inline constexpr std::size_t kOhttpMessageSize = 8192;
inline constexpr std::size_t kBhttpPaddedRequestSize = 8104;
inline constexpr std::size_t kMailboxMessageSize = 7168;

// The URL the relay takes a request at: the relay, then the directory's gateway URL.
std::string relayUrl(const std::string& relay, const Url& directory);
// Where the directory's key configuration is fetched through a relay (a GET with "Accept:
// application/ohttp-keys").
std::string ohttpKeysUrl(const std::string& relay, const std::string& directory);
qvcommon::ohttp::KeyConfig parseOhttpKeys(qvcommon::ByteView body);

// An OHTTP request to the directory for method and mailbox URL, with an optional body.
std::pair<Request, OhttpContext> mailboxRequest(const std::string& relay,
                                                const qvcommon::ohttp::KeyConfig& keys,
                                                const std::string& method, const std::string& mailboxUrl,
                                                qvcommon::ByteView body);

// The end-to-end message: 64 bytes ElligatorSwift of the HPKE key, then the sealed, zero-padded
// plaintext; 7168 bytes in all. Message A (base mode) carries the sender's reply key and original;
// message B (auth mode with the receiver's key) the proposal.
qvcommon::Bytes sealMessageA(qvcommon::ByteView receiverKey, qvcommon::ByteView replyKey,
                             std::string_view text);
struct MessageA {
    qvcommon::Bytes replyKey; // compressed
    std::string text;
};
MessageA openMessageA(qvcommon::ByteView message, qvcommon::ByteView receiverSecret);
qvcommon::Bytes sealMessageB(qvcommon::ByteView replyKey, qvcommon::ByteView receiverSecret,
                             std::string_view text);
std::string openMessageB(qvcommon::ByteView message, qvcommon::ByteView replySecret,
                         qvcommon::ByteView receiverKey);

} // namespace qvpayjoin
