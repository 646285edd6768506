// Swap transactions that a service prepares: what the wallet's node must show before the wallet signs one.
#include "qvcommon/ed25519.h"
#include "wallets/solana/chain/solana_accounts.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/solana/solana_exceptions.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <map>

namespace qv {

namespace sc = solanachain;

namespace {

// The lookup table layout: a 56-byte header, then the addresses.
constexpr std::size_t kLookupTableHeaderSize = 56;
constexpr const char* kWrappedSolMint = "So11111111111111111111111111111111111111112";

[[noreturn]] void refuse() {
    throw SolanaSwapRefusedException();
}

struct AccountState {
    std::uint64_t lamports = 0;
    sc::Bytes program;
    QByteArray data;
};

// One account of a node answer; none for null. Anything else malformed refuses the swap.
std::optional<AccountState> accountState(const QJsonValue& value) {
    if (value.isNull())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue lamports = object.value(QStringLiteral("lamports"));
    const std::optional<sc::Bytes> program =
        sc::parseAddress(object.value(QStringLiteral("owner")).toString().toStdString());
    const QJsonArray data = object.value(QStringLiteral("data")).toArray();
    if (!value.isObject() || !lamports.isDouble() || lamports.toDouble() < 0 || !program ||
        data.at(1).toString() != QLatin1String("base64"))
        refuse();
    const auto decoded = QByteArray::fromBase64Encoding(data.at(0).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        refuse();
    return AccountState{std::uint64_t(lamports.toInteger()), *program, decoded.decoded};
}

bool isTokenProgram(const sc::Bytes& program) {
    return program == sc::programKey(sc::kTokenProgram) || program == sc::programKey(sc::kToken2022Program);
}

// The token account an account state holds, when it holds one.
std::optional<sc::TokenAccount> tokenAccount(const std::optional<AccountState>& state) {
    if (!state || !isTokenProgram(state->program) || state->data.size() < qsizetype(sc::kTokenAccountSize))
        return std::nullopt;
    // A Token-2022 mint with extensions is as long as an account; its account-type byte tells them apart.
    if (state->data.size() > qsizetype(sc::kTokenAccountSize) &&
        state->data[qsizetype(sc::kTokenAccountSize)] != 2)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(state->data.constData());
    try {
        sc::TokenAccount account =
            sc::decodeTokenAccount(sc::ByteView(bytes, std::size_t(state->data.size())));
        if (account.state == 0)
            return std::nullopt;
        return account;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct Holdings {
    BigInt lamports = 0;
    std::map<sc::Bytes, BigInt> tokens; // by mint, wrapped SOL left out: its lamports count as SOL
};

// Whether the states before and after keep the wallet within the allowance: its lamports and token amounts
// over every account it owns, and every owner, delegate and close authority of its token accounts.
bool withinAllowance(const sc::Bytes& wallet, const std::vector<sc::Bytes>& keys,
                     const std::vector<std::optional<AccountState>>& before,
                     const std::vector<std::optional<AccountState>>& after,
                     const SolanaWalletClient::SwapAllowance& allowance) {
    const sc::Bytes wrappedSol = sc::programKey(kWrappedSolMint);
    Holdings had;
    Holdings has;
    auto add = [&](Holdings& holdings, const std::optional<AccountState>& state,
                   const std::optional<sc::TokenAccount>& token) {
        if (state)
            holdings.lamports += BigInt(state->lamports);
        if (token && token->mint != wrappedSol)
            holdings.tokens[token->mint] += BigInt(token->amount);
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& pre = before[i];
        const auto& post = after[i];
        if (keys[i] == wallet) {
            // The wallet's own account stays a plain account of the System program.
            if (!post || !pre || post->program != pre->program || post->data != pre->data)
                return false;
            add(had, pre, std::nullopt);
            add(has, post, std::nullopt);
            continue;
        }
        const auto preToken = tokenAccount(pre);
        const auto postToken = tokenAccount(post);
        const bool ownedBefore = preToken && preToken->owner == wallet;
        const bool ownedAfter = postToken && postToken->owner == wallet;
        // The wallet's associated account of a mint is the wallet's, whoever the token program says owns it.
        bool associated = false;
        for (const auto& token : {preToken, postToken})
            if (token && (pre || post))
                associated =
                    associated || sc::associatedTokenAddress(wallet, token->mint,
                                                             post ? post->program : pre->program) == keys[i];
        if (!ownedBefore && !ownedAfter && !associated)
            continue;
        if (ownedBefore) {
            // Kept with the same authorities, or closed.
            const bool closed = !post || post->lamports == 0;
            if (!closed && (!ownedAfter || post->program != pre->program ||
                            postToken->mint != preToken->mint || postToken->delegate != preToken->delegate ||
                            postToken->delegatedAmount > preToken->delegatedAmount ||
                            postToken->closeAuthority != preToken->closeAuthority))
                return false;
        } else if (postToken && (!ownedAfter || postToken->delegate || postToken->closeAuthority)) {
            // Made for the wallet in this transaction: the wallet's alone.
            return false;
        }
        add(had, pre, ownedBefore ? preToken : std::optional<sc::TokenAccount>());
        add(has, post, ownedAfter ? postToken : std::optional<sc::TokenAccount>());
    }
    const std::optional<sc::Bytes> inputMint =
        allowance.inputMint ? sc::parseAddress(allowance.inputMint->toStdString()) : std::nullopt;
    if (allowance.inputMint && !inputMint)
        return false;
    BigInt solAllowed = BigInt(allowance.feeLamports);
    if (!inputMint || *inputMint == wrappedSol)
        solAllowed += BigInt(allowance.inputUnits);
    if (had.lamports - has.lamports > solAllowed)
        return false;
    for (const auto& [mint, amount] : had.tokens) {
        const auto now = has.tokens.find(mint);
        const BigInt lost = amount - (now == has.tokens.end() ? BigInt(0) : now->second);
        const BigInt allowed = inputMint && mint == *inputMint ? BigInt(allowance.inputUnits) : BigInt(0);
        if (lost > allowed)
            return false;
    }
    return true;
}

QJsonArray addressList(const std::vector<sc::Bytes>& keys) {
    QJsonArray out;
    for (const auto& key : keys)
        out.append(QString::fromStdString(sc::encodeAddress(key)));
    return out;
}

} // namespace

QCoro::Task<QString> SolanaWalletClient::signSwapTransaction(QString base64Transaction,
                                                             SwapAllowance allowance, sc::Bytes secret) {
    const auto provider = requireProvider();
    const sc::Bytes wallet = sc::publicKeyOf(secret);
    const auto decoded =
        QByteArray::fromBase64Encoding(base64Transaction.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        refuse();
    const QByteArray wire = decoded.decoded;
    sc::Transaction transaction;
    try {
        transaction = sc::deserializeTransaction(
            sc::ByteView(reinterpret_cast<const std::uint8_t*>(wire.constData()), std::size_t(wire.size())));
    } catch (const std::exception&) {
        refuse();
    }
    const sc::Message& message = transaction.message;
    // The wallet pays the fee, and every other signer has signed already.
    if (message.accountKeys.front() != wallet)
        refuse();
    const sc::Bytes empty(sc::kSignatureSize, 0);
    for (std::size_t i = 1; i < transaction.signatures.size(); ++i)
        if (transaction.signatures[i] == empty || message.accountKeys[i] == wallet)
            refuse();

    // The accounts the lookup tables load, in the order the message counts them.
    std::vector<sc::Bytes> keys = message.accountKeys;
    if (!message.addressTableLookups.empty()) {
        QJsonArray tables;
        for (const auto& lookup : message.addressTableLookups)
            tables.append(QString::fromStdString(sc::encodeAddress(lookup.accountKey)));
        const QJsonArray params{tables, QJsonObject{{QStringLiteral("encoding"), QStringLiteral("base64")}}};
        const QJsonValue answer = co_await provider->call(QStringLiteral("getMultipleAccounts"), params);
        const QJsonArray states = answer.toArray();
        if (states.size() != tables.size())
            refuse();
        std::vector<std::vector<sc::Bytes>> contents;
        for (const auto& value : states) {
            const std::optional<AccountState> table = accountState(value);
            if (!table || (table->data.size() - qsizetype(kLookupTableHeaderSize)) % 32 != 0 ||
                table->data.size() < qsizetype(kLookupTableHeaderSize))
                refuse();
            std::vector<sc::Bytes> addresses;
            for (qsizetype at = qsizetype(kLookupTableHeaderSize); at < table->data.size(); at += 32)
                addresses.emplace_back(
                    reinterpret_cast<const std::uint8_t*>(table->data.constData() + at),
                    reinterpret_cast<const std::uint8_t*>(table->data.constData() + at + 32));
            contents.push_back(std::move(addresses));
        }
        for (const bool writable : {true, false})
            for (std::size_t t = 0; t < message.addressTableLookups.size(); ++t)
                for (const std::uint8_t index : writable ? message.addressTableLookups[t].writableIndexes
                                                         : message.addressTableLookups[t].readonlyIndexes) {
                    if (index >= contents[t].size())
                        refuse();
                    keys.push_back(contents[t][index]);
                }
    }
    // Only writable accounts can change.
    std::vector<sc::Bytes> writable;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (message.isWritable(i) && std::find(writable.begin(), writable.end(), keys[i]) == writable.end())
            writable.push_back(keys[i]);
    const QJsonArray addresses = addressList(writable);

    const QJsonArray beforeParams{addresses,
                                  QJsonObject{{QStringLiteral("commitment"), QStringLiteral("confirmed")},
                                              {QStringLiteral("encoding"), QStringLiteral("base64")}}};
    const QJsonValue beforeAnswer =
        co_await provider->call(QStringLiteral("getMultipleAccounts"), beforeParams);
    const QJsonObject config{
        {QStringLiteral("encoding"), QStringLiteral("base64")},
        {QStringLiteral("commitment"), QStringLiteral("confirmed")},
        {QStringLiteral("sigVerify"), false},
        {QStringLiteral("replaceRecentBlockhash"), false},
        {QStringLiteral("accounts"), QJsonObject{{QStringLiteral("encoding"), QStringLiteral("base64")},
                                                 {QStringLiteral("addresses"), addresses}}}};
    const QJsonArray simulationParams{base64Transaction, config};
    const QJsonValue simulation =
        co_await provider->call(QStringLiteral("simulateTransaction"), simulationParams);
    const QJsonObject result = simulation.toObject();
    const QJsonArray beforeStates = beforeAnswer.toArray();
    const QJsonArray afterStates = result.value(QStringLiteral("accounts")).toArray();
    if (!result.value(QStringLiteral("err")).isNull() || beforeStates.size() != addresses.size() ||
        afterStates.size() != addresses.size())
        refuse();
    std::vector<std::optional<AccountState>> before;
    std::vector<std::optional<AccountState>> after;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        before.push_back(accountState(beforeStates.at(i)));
        after.push_back(accountState(afterStates.at(i)));
    }
    if (!withinAllowance(wallet, writable, before, after, allowance))
        refuse();

    transaction.signatures.front() = qvcommon::ed25519::sign(secret, sc::serializeMessage(message));
    const sc::Bytes signedWire = sc::serializeTransaction(transaction);
    co_return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(signedWire.data()), qsizetype(signedWire.size()))
            .toBase64());
}

} // namespace qv
