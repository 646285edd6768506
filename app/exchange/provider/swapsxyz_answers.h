#pragma once
// Reading the answers of the swap-routing service behind the Swaps.XYZ client: its chain list, the
// tokens reachable per chain, route limits, quotes, the transaction to build for a trade, trade states
// and registrations; and the check that the transaction it hands out pays no more than was asked.
// Plain functions over answer bodies: no network, no logging. Unusable answers throw
// ServerResponseException with the text the client passes on.

#include "core/big_int.h"
#include "core/crypto_currency.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace qv::swapsxyz {

// The token address the service uses for a chain's own coin.
inline const QString kNativeTokenAddress = QStringLiteral("0x0000000000000000000000000000000000000000");
inline const QString kTransferSelector = QStringLiteral("0xa9059cbb");
inline const QString kRouterSelector = QStringLiteral("0x9be111d1");

struct Chain {
    int chainId = 0;
    QString name;
};

// A token reachable on a chain; no address for the chain's own coin.
struct TokenPathInfo {
    QString symbol; // upper case
    std::optional<QString> address;
    std::optional<int> decimals;
};

// Tokens by chain id, as the paths answers name them.
using TokenCache = std::map<int, std::vector<TokenPathInfo>>;

// Every element of the chain list; one unusable element makes the whole answer unusable.
std::vector<Chain> parseChainList(const QByteArray& body);
// The service's chain name of a tag (or of a title when the currency has none).
QString normalizeNetwork(const QString& tagOrTitle);
// The service's chain name of a currency.
QString networkOf(const CryptoCurrency& currency);
// The token symbol the service knows a currency by.
QString nativeTokenName(const CryptoCurrency& currency);
// The first chain of that name (any case), or none.
std::optional<Chain> chainNamed(const std::vector<Chain>& chains, const QString& name);

// Adds tokens to a chain's entry: a new symbol is appended; a known one is replaced only by a token that
// brings an address or decimals the known one lacks.
void mergeCache(TokenCache& cache, int chainId, const std::vector<TokenPathInfo>& tokens);
// What a paths answer asked for a chain's own coin tells about reachable tokens, merged into the cache.
// An answer that is no JSON object changes nothing.
void cacheTokensFromPaths(TokenCache& cache, int chainId, const QByteArray& body);
// The address the service knows the symbol by on the chain: the native address for a token without
// one, and the symbol itself when the chain's tokens are not known or the symbol is not among them.
QString tokenAddress(const TokenCache& cache, int chainId, const QString& symbol);

struct AmountLimits {
    std::optional<double> min;
    std::optional<double> max;
};

// The limits of a route from a paths answer for a pair. The destination is the pair's second currency
// as asked (its chain, token symbol and token address).
AmountLimits limitsFromPaths(const QByteArray& body, bool isFixedRateMode, int destinationChainId,
                             const QString& destinationSymbol, const QString& destinationAddress,
                             const QString& sourceTitle, const QString& destinationTitle);
// Whether the first path of a paths answer takes an exact output amount; false without paths.
bool firstPathSupportsExactOut(const QByteArray& body);
// The quote's rate; 0 when it has none.
double exchangeRate(const QByteArray& body);

// The transaction the service builds for a trade, as the trade stores it.
struct Action {
    QString txId;
    QString vmId;
    QString to;
    QString chainId; // as text: a number, or the name of a chain that has none
    std::optional<QString> data;
    QString value;                             // native value as the service wrote it; "0" when absent
    std::optional<QString> sourceTokenAddress; // "amountIn"."address"
    std::optional<int> sourceTokenDecimals;
    QString sourceTokenAmountRaw; // base units of the source token to approve or transfer
    bool requiresTokenApproval = false;
    bool needToRegister = false;
};

// The first ten characters of call data that starts with "0x" and has them; else empty.
QString selectorOf(const QString& data);
// The action answer; refuses a selector other than a token transfer's or the router's, and a missing
// trade id.
Action readAction(const QByteArray& body);

// What the user asked to pay, as the wallet knows it.
struct RequestedPayment {
    bool nativeSource = false; // the chain's own coin
    QString sourceToken;       // the token's address in lower case; empty when not known as an address
    BigInt amount;             // base units of the source
};
// Refuses an action that would move more than the requested amount, or another asset than the source:
// a token amount above the request, a coin value above the request for a native source, a token to
// approve that is not the source, and a token transfer that is not exactly the action's amount of the
// source token.
void checkActionPays(const Action& action, const RequestedPayment& requested);
// A native value as a number: decimal digits (a final "n" allowed) or "0x" hex; none otherwise.
std::optional<BigInt> nativeValue(const QString& text);

// One side of a trade in a status answer.
struct StatusSide {
    QString toAddress;
    std::optional<QString> txHash;
    QJsonValue timestamp;
    QString symbol;
    int decimals = 0;
    QJsonValue amount;
    bool present = false;
};

struct Status {
    std::optional<QString> errorCode; // set for an error answer
    QString state;                    // a stored state text
    QString sender;
    std::optional<QString> txId;
    StatusSide source;
    StatusSide destination;
};

Status readStatus(const QByteArray& body);
// The stored state of a service status text (in lower case); unknown texts are still pending.
QString mapStatus(const QString& status);
// A big-integer text without its final "n"; a missing value reads "0".
QString stripN(const QJsonValue& value);
// Seconds since 1970 from a number or a text; none otherwise.
std::optional<qint64> parseUnixSeconds(const QJsonValue& value);
// Whether the registration answer confirms: its first element's "success".
bool registrationConfirmed(const QByteArray& body);

} // namespace qv::swapsxyz
