#pragma once
// The Swaps.XYZ routing API: chain list, token paths, quotes, actions, states from the ledger and
// registrations. Its actions are real transactions for the EVM test peer (ganache, chain 1): a token
// source (the fixture token, or Tether's address) is paid by a `transfer` of it to the service's
// account, or through the fixture router (MockSwapRouter) that pulls the approved tokens; the chain's coin goes through the router as
// value. A request without the expected "x-api-key" header is refused with 401.

#include "swap_providers/fake_swap_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace qv::test {

class FakeSwapsXyz : public FakeSwapService {
public:
    // Where the tests place the fixture contracts on the peer, and the account the service is paid to
    // (ganache's account of the private key 0x…07).
    static inline const QString kToken = QStringLiteral("0x7e57000000000000000000000000000000000001");
    static inline const QString kRouter = QStringLiteral("0x7e57000000000000000000000000000000000002");
    static inline const QString kServiceAccount =
        QStringLiteral("0xd41c057fd1c78805aac12b0a94a405c0461a6fbb");
    static inline const QString kArbitrumToken = QStringLiteral("0x7e57000000000000000000000000000000000003");
    static inline const QString kNative = QStringLiteral("0x0000000000000000000000000000000000000000");
    // Tether's contract on chain 1, listed beside the fixture token: the tests place a fixture token there.
    static inline const QString kUsdt = QStringLiteral("0xdac17f958d2ee523a2206206994597c13d831ec7");

    enum class TokenAction { transfer, router };

    QString apiKey;
    QJsonArray chains;
    // The paths answer for a chain's own coin, by chain id; chains without one answer no paths.
    std::map<int, QJsonObject> nativePaths;
    // The paths answer for a pair.
    QJsonObject pairPaths;
    double rate = 0.5;
    TokenAction tokenAction = TokenAction::transfer;
    // Turns the action built for a request into another.
    std::function<void(QJsonObject&)> alterAction;
    // What a status answer carries besides its state, by trade id; other ids are not known.
    std::map<QString, QJsonObject> transactions;
    // The registration answer's body; by default a success for a trade id the fake made.
    std::optional<QByteArray> registration;
    std::optional<int> forcedStatus;

    FakeSwapsXyz();

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    QJsonObject action(const QUrlQuery& query);
    QStringList m_created;
};

} // namespace qv::test
