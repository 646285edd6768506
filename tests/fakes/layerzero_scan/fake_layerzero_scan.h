#pragma once
// The LayerZero scan API ("/v1/messages/tx/<hash>") on 127.0.0.1, over plain HTTP, answering from its own
// record of the OFT sends it finds on the source node: a send is in flight until the amount has been
// minted to its recipient on the destination node, then delivered, or failed while the test says so.
// The faulty answers (404, "[]", {"data": []}, members of the wrong type) are switches of their own.

#include "http/fake_http_server.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qv::test {

class FakeLayerZeroScan : public FakeHttpServer {
public:
    // A node's JSON-RPC, called synchronously (as GanacheNode::rpc is).
    using Rpc = std::function<QJsonValue(const QString& method, const QJsonArray& params)>;

    // `oft` is the OFT contract on the source chain, `destinationToken` the token minted on the other.
    FakeLayerZeroScan(Rpc source, QString oft, Rpc destination, QString destinationToken);

    // "http://127.0.0.1:port/v1", as the scan setting holds it.
    QString baseUrl() const;

    enum class Answer {
        fromChains,  // the record's state
        failed,      // every recorded send has FAILED
        notFound,    // 404
        serverError, // 500
        emptyList,   // "[]"
        emptyData,   // {"data": []}
        wrongTypes,  // "status" a string
    };
    Answer answer = Answer::fromChains;

    struct Send {
        QString recipient; // "0x" and 40 lower-case hex digits
        QString amount;    // decimal base units
        bool delivered = false;
    };
    // The sends seen, by lower-case source hash.
    const std::map<QString, Send>& sends() const { return m_sends; }
    // The hashes asked for, in order.
    std::vector<QString> asked;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    std::optional<Send> findSend(const QString& hash);
    bool minted(const Send& send);

    Rpc m_source;
    QString m_oft;
    Rpc m_destination;
    QString m_destinationToken;
    std::map<QString, Send> m_sends;
    // Mint logs already taken by a delivered send ("block:index").
    std::vector<QString> m_claimed;
};

} // namespace qv::test
