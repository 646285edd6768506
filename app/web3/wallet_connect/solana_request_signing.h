#pragma once
// The signing core of the Solana WalletConnect requests: reading a request's parameters into what the
// signing sheet shows and what gets signed, and signing it with the wallet's Ed25519 seed into the
// JSON-RPC result. Widget-free and client-free; the handler that finds the request, asks the user and
// answers the dapp is built on these.

#include "wallets/solana/chain/solana_message.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <variant>

namespace qv {

inline constexpr int kSolanaMalformedParamsCode = 11002;
inline constexpr auto kSolanaMalformedParamsMessage = "Malformed request parameters.";

// The error a request is answered with: its code and message go to the dapp; `cause` is for the
// diagnostic log and never holds key material.
struct SolanaRequestError {
    int code = kSolanaMalformedParamsCode;
    QString message = QString::fromLatin1(kSolanaMalformedParamsMessage);
    QString cause;
};

template <class T> using SolanaOutcome = std::variant<T, SolanaRequestError>;

// The parameter object as the sheet shows it: JSON indented by two spaces.
QString solanaParamsText(const QJsonValue& params);

// "solana_signMessage": the base58 "message" decoded; its bytes must be strict UTF-8, the text shown.
struct SolanaMessageToSign {
    QByteArray bytes;
    QString text;
};
SolanaOutcome<SolanaMessageToSign> readSolanaSignMessage(const QJsonValue& params);
// {"signature": base58 of the Ed25519 signature of the bytes as they are}. `privateKey` is the
// wallet's key text (the hex of its 32-byte seed); an empty one (no private key) is an error.
SolanaOutcome<QJsonObject> signSolanaMessage(const QString& privateKey, const SolanaMessageToSign& message);

// "solana_signTransaction": a base64 "transaction", or a legacy one built from "feePayer",
// "recentBlockhash" and "instructions". Instruction accounts may be any 32-byte address, on the curve
// or not, since program-derived addresses are off it.
struct SolanaTransactionToSign {
    solanachain::Transaction transaction;
    QString text;
};
SolanaOutcome<SolanaTransactionToSign> readSolanaSignTransaction(const QJsonValue& params);
// {"signature": base58 of the signature of the transaction's message}; the wallet need not be a signer.
SolanaOutcome<QJsonObject> signSolanaTransaction(const QString& privateKey,
                                                 const SolanaTransactionToSign& transaction);

// "solana_signAllTransactions", once approved: each base64 transaction of "transactions" signed in the
// wallet's signer slot, {"transactions": the signed ones in base64, in the order given}. A missing
// list, a transaction that does not name the wallet as a required signer, or any other fault fails the
// whole request before anything is signed.
SolanaOutcome<QJsonObject> signAllSolanaTransactions(const QString& privateKey, const QJsonValue& params);

} // namespace qv
