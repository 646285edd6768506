#pragma once
// What the token-metadata API answers, read as hostile input: the tokens an address holds (one page) and
// the details of one contract. Qt-only and without logging, so that the fuzzer reads them as the client
// does.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace qv::evmchain {

// The token API's name of a chain; none for a chain it does not serve (no discovery there).
std::optional<QString> moralisChainName(int chainId);

// One token an address holds, as the API reports it. Records that fail a check are left out of a page.
struct MoralisWalletTokenBalance {
    QString tokenAddress; // "0x" and 40 lower-case hex digits
    QString name;
    QString symbol;
    int decimals = 0;
    std::optional<QString> logo; // an https URL
    bool possibleSpam = false;
    // Handed on to the discovery's caller as the API gives them.
    bool verifiedContract = false;
    std::optional<double> usdPrice;
    std::optional<double> usdValue;
};

struct TokenBalancesPage {
    QList<MoralisWalletTokenBalance> balances;
    std::optional<QString> cursor; // the next page's, none on the last
};

// One page of the wallet-tokens answer; EvmAnswerException for an HTTP failure or an answer that is not
// such a page. The native coin's record is left out.
TokenBalancesPage readTokenBalancesPage(int statusCode, const QByteArray& body);

struct TokenApiMetadata {
    QString name;
    QString symbol;
    int decimals = 0;
    std::optional<QString> logo;
};

// The metadata answer's entry for the contract (any letter case); none when it lists no such entry or
// the entry fails its checks; EvmAnswerException for an HTTP failure or an answer that is not a list.
std::optional<TokenApiMetadata> readTokenMetadata(int statusCode, const QByteArray& body,
                                                  const QString& contractAddress);

// A token text from outside: at most 256 UTF-8 bytes, no NUL, no lone surrogate; none otherwise.
std::optional<QString> checkedTokenText(const QString& text);

} // namespace qv::evmchain
