// One getTransaction answer (hostile input: every index, count and length checked before use) turned into
// rows: a swap's two, one SOL or SPL transfer row, or none. No network here: token details come from the
// caller, which looks a mint up when asked and parses again.
#include "wallets/solana/client/solana_transaction_parser.h"

#include "core/qova_exception.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"

#include <QHash>
#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace sc = solanachain;

const QString kWrappedSolMint = QStringLiteral("So11111111111111111111111111111111111111112");

CryptoCurrency::Ptr solCurrency() {
    return CryptoCurrency::deserialize(currency_raw::sol);
}

Money lamports(const BigInt& amount) {
    return Money::fromInt(amount, solCurrency());
}

sc::Bytes solanaKey(const QString& address) {
    const auto key = sc::parseAddress(address.toStdString());
    if (!key)
        throw ArgumentException(QString::fromLatin1("Invalid Solana address"));
    return *key;
}

namespace solanaparse {

namespace {

// The smallest SOL movement listed: 30 lamports.
constexpr qint64 kMinValidLamports = 30;

QString programText(std::string_view id) {
    return QString::fromLatin1(id.data(), qsizetype(id.size()));
}

// Thrown for an answer that breaks its own counts or indexes: such a transaction gives no row.
const QStringList& balanceMembers() {
    static const QStringList members{QStringLiteral("preTokenBalances"), QStringLiteral("postTokenBalances")};
    return members;
}

struct MalformedAnswer : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::size_t indexIn(const QJsonValue& value, std::size_t size, const char* what) {
    if (!value.isDouble())
        throw MalformedAnswer(std::string(what) + " is not an index");
    const qint64 index = value.toInteger(-1);
    if (index < 0 || std::size_t(index) >= size)
        throw MalformedAnswer(std::string(what) + " lies outside the message's account keys");
    return std::size_t(index);
}

BigInt lamportsAt(const QJsonArray& balances, std::size_t i) {
    const QJsonValue v = balances.at(qsizetype(i));
    if (!v.isDouble() || v.toInteger(-1) < 0)
        throw MalformedAnswer("a balance is not a lamport amount");
    return BigInt(v.toInteger());
}

std::optional<BigInt> integerText(const QJsonValue& value) {
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > 40)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return BigInt(text.toStdString());
}

struct Answer {
    QDateTime blockTime;
    BigInt fee = 0;
    QString signature;
    QStringList keys;
    QJsonArray instructions;
    QJsonObject meta;
};

// The zone is the caller's, looked up once for a whole run: a local time made from the process's zone
// settings asks the system for them again on every row.
Answer readAnswer(const QJsonObject& transaction, const QTimeZone& zone) {
    Answer a;
    a.meta = transaction.value(QStringLiteral("meta")).toObject();
    a.blockTime =
        QDateTime::fromSecsSinceEpoch(transaction.value(QStringLiteral("blockTime")).toInteger(0), zone);
    const QJsonValue fee = a.meta.value(QStringLiteral("fee"));
    if (!fee.isDouble() || fee.toInteger(-1) < 0)
        throw MalformedAnswer("the fee is not a lamport amount");
    a.fee = BigInt(fee.toInteger());
    const QJsonObject tx = transaction.value(QStringLiteral("transaction")).toObject();
    const QJsonArray signatures = tx.value(QStringLiteral("signatures")).toArray();
    a.signature = signatures.isEmpty() ? QString() : signatures.at(0).toString();
    const QJsonObject message = tx.value(QStringLiteral("message")).toObject();
    for (const QJsonValue& key : message.value(QStringLiteral("accountKeys")).toArray())
        a.keys << (key.isObject() ? key.toObject().value(QStringLiteral("pubkey")).toString()
                                  : key.toString());
    a.instructions = message.value(QStringLiteral("instructions")).toArray();
    return a;
}

std::optional<SolanaTransactionModel> nativeRow(const Answer& a, const QString& wallet) {
    const QJsonArray pre = a.meta.value(QStringLiteral("preBalances")).toArray();
    const QJsonArray post = a.meta.value(QStringLiteral("postBalances")).toArray();
    const std::size_t n =
        std::min({std::size_t(a.keys.size()), std::size_t(pre.size()), std::size_t(post.size())});
    std::optional<std::size_t> i;
    for (std::size_t k = 0; k < n && !i; ++k)
        if (a.keys.at(qsizetype(k)) == wallet)
            i = k;
    if (!i)
        return std::nullopt;
    BigInt change = lamportsAt(pre, *i) - lamportsAt(post, *i);
    if (a.keys.at(0) == wallet)
        change -= a.fee;
    const bool outgoing = change > 0;
    const BigInt amount = change < 0 ? BigInt(-change) : change;
    if (amount < kMinValidLamports)
        return std::nullopt;
    std::optional<std::size_t> counterparty;
    BigInt best = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (j == *i)
            continue;
        const BigInt d = lamportsAt(post, j) - lamportsAt(pre, j);
        const BigInt moved = outgoing ? d : BigInt(-d);
        if (moved > best) {
            best = moved;
            counterparty = j;
        }
    }
    if (!counterparty)
        return std::nullopt;
    const QString other = a.keys.at(qsizetype(*counterparty));
    return SolanaTransactionModel(a.signature, outgoing ? wallet : other, outgoing ? other : wallet,
                                  lamports(amount), outgoing, a.blockTime, lamports(a.fee));
}

struct TokenSide {
    BigInt amount = 0;
    bool found = false;
};

// The token balance entries of one side ("preTokenBalances" or "postTokenBalances"), absent when the meta
// has no such list.
std::optional<QJsonArray> tokenBalances(const QJsonObject& meta, const char* member) {
    const QJsonValue value = meta.value(QLatin1String(member));
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

bool ownedBy(const QJsonObject& entry, const QString& wallet) {
    const QJsonValue owner = entry.value(QStringLiteral("owner"));
    return owner.isString() && owner.toString() == wallet;
}

QString mintOf(const QJsonObject& entry) {
    return entry.value(QStringLiteral("mint")).toString();
}

QJsonObject uiTokenAmount(const QJsonObject& entry) {
    return entry.value(QStringLiteral("uiTokenAmount")).toObject();
}

double uiAmountOf(const QJsonObject& entry) {
    const QJsonValue value = uiTokenAmount(entry).value(QStringLiteral("uiAmount"));
    return value.isDouble() ? value.toDouble() : 0.0;
}

BigInt rawAmountOf(const QJsonObject& entry) {
    return integerText(uiTokenAmount(entry).value(QStringLiteral("amount"))).value_or(0);
}

std::optional<int> decimalsOfEntry(const QJsonObject& entry) {
    const QJsonValue value = uiTokenAmount(entry).value(QStringLiteral("decimals"));
    if (!value.isDouble())
        return std::nullopt;
    const qint64 places = value.toInteger(-1);
    if (places < 0 || places > 30)
        throw MalformedAnswer("a token balance has no usable decimals");
    return int(places);
}

// The first post entry of the wallet with the entry's mint.
std::optional<QJsonObject> walletPostEntry(const QJsonArray& post, const QString& mint,
                                           const QString& wallet) {
    for (const QJsonValue& value : post) {
        const QJsonObject entry = value.toObject();
        if (ownedBy(entry, wallet) && mintOf(entry) == mint)
            return entry;
    }
    return std::nullopt;
}

// The owner's associated token account of the mint. A history names the same few owners and mints again
// and again, and each derivation costs up to 255 curve checks: the answers are kept (per thread, bounded).
QString associatedAccount(const QString& owner, const QString& mint, std::string_view program) {
    thread_local QHash<QString, QString> derived;
    const QString key = owner + u'/' + mint + u'/' + QLatin1String(program.data(), qsizetype(program.size()));
    if (const auto found = derived.constFind(key); found != derived.constEnd())
        return *found;
    const QString account = QString::fromStdString(sc::encodeAddress(
        sc::associatedTokenAddress(solanaKey(owner), solanaKey(mint), sc::programKey(program))));
    if (derived.size() >= 4096)
        derived.clear();
    derived.insert(key, account);
    return account;
}

struct TokenChange {
    QString mint;
    double change = 0;
};

// Per pre entry of the wallet, in order: how its real-number amount moved (a missing post entry: not at
// all).
QList<TokenChange> walletTokenChanges(const QJsonArray& pre, const QJsonArray& post, const QString& wallet) {
    QList<TokenChange> out;
    for (const QJsonValue& value : pre) {
        const QJsonObject entry = value.toObject();
        if (!ownedBy(entry, wallet))
            continue;
        const double before = uiAmountOf(entry);
        const auto after = walletPostEntry(post, mintOf(entry), wallet);
        out.append({mintOf(entry), (after ? uiAmountOf(*after) : before) - before});
    }
    return out;
}

struct LamportSides {
    QJsonArray pre;
    QJsonArray post;
    std::size_t n = 0; // indexes below n have a key and both balances
};

LamportSides lamportSides(const Answer& a) {
    LamportSides s;
    s.pre = a.meta.value(QStringLiteral("preBalances")).toArray();
    s.post = a.meta.value(QStringLiteral("postBalances")).toArray();
    s.n = std::min({std::size_t(a.keys.size()), std::size_t(s.pre.size()), std::size_t(s.post.size())});
    return s;
}

// Whether the wallet both gave and got something: its lamports (beyond the fee) or a token balance.
bool isSwap(const Answer& a, const QString& wallet) {
    bool sent = false;
    bool received = false;
    const LamportSides sol = lamportSides(a);
    if (!sol.pre.isEmpty() && !sol.post.isEmpty()) {
        for (std::size_t i = 0; i < sol.n; ++i) {
            if (a.keys.at(qsizetype(i)) != wallet)
                continue;
            const BigInt change = lamportsAt(sol.post, i) - lamportsAt(sol.pre, i);
            received = change > 0;
            sent = change < 0 && BigInt(-change) - a.fee > 0;
            break;
        }
    }
    const auto pre = tokenBalances(a.meta, "preTokenBalances");
    const auto post = tokenBalances(a.meta, "postTokenBalances");
    if (pre && post) {
        for (const TokenChange& moved : walletTokenChanges(*pre, *post, wallet)) {
            sent = sent || moved.change < 0;
            received = received || moved.change > 0;
        }
        for (const QJsonValue& value : *post) {
            const QJsonObject entry = value.toObject();
            if (!ownedBy(entry, wallet) || uiAmountOf(entry) <= 0)
                continue;
            bool hadBefore = false;
            for (const QJsonValue& p : *pre)
                hadBefore =
                    hadBefore || (ownedBy(p.toObject(), wallet) && mintOf(p.toObject()) == mintOf(entry));
            received = received || !hadBefore;
        }
    }
    return sent && received;
}

} // namespace

CryptoCurrency::Ptr currencyForRawAmount(const std::shared_ptr<const SPLToken>& splToken, int decimals) {
    if (splToken && splToken->decimals() == decimals)
        return splToken;
    CryptoCurrency::Fields fields;
    fields.raw = -1;
    fields.title = splToken ? splToken->title() : QStringLiteral("TOKEN");
    fields.name = fields.title.toLower();
    fields.decimals = decimals;
    return std::make_shared<const CryptoCurrency>(fields);
}

bool isSwapTransaction(const QJsonObject& transaction, const QString& walletAddress) {
    try {
        return isSwap(readAnswer(transaction, QTimeZone::utc()), walletAddress);
    } catch (const std::exception&) {
        return false;
    }
}

QList<SolanaTransactionModel> parseSwapTransaction(const QJsonObject& transaction, const QString& wallet,
                                                   const TokenDetails& details, const QTimeZone& zone) {
    const Answer a = readAnswer(transaction, zone);
    const std::size_t keyCount = std::size_t(a.keys.size());
    const BigInt feePaid = !a.keys.isEmpty() && a.keys.first() == wallet ? a.fee : BigInt(0);
    const auto pre = tokenBalances(a.meta, "preTokenBalances");
    const auto post = tokenBalances(a.meta, "postTokenBalances");

    std::optional<QString> sentMint;
    std::optional<QString> receivedMint;
    if (pre && post)
        for (const TokenChange& moved : walletTokenChanges(*pre, *post, wallet)) {
            if (!sentMint && moved.change < 0)
                sentMint = moved.mint;
            if (!receivedMint && moved.change > 0)
                receivedMint = moved.mint;
        }
    const bool tokenToToken = sentMint && receivedMint && *sentMint != *receivedMint;

    QString counterparty = wallet;
    if (!a.instructions.isEmpty()) {
        const QJsonArray accounts =
            a.instructions.at(0).toObject().value(QStringLiteral("accounts")).toArray();
        if (!accounts.isEmpty() && accounts.at(0).isDouble()) {
            const qint64 index = accounts.at(0).toInteger(-1);
            if (index >= 0 && std::size_t(index) < keyCount)
                counterparty = a.keys.at(qsizetype(index));
        }
    }

    const LamportSides sol = lamportSides(a);
    const bool haveLamports = !sol.pre.isEmpty() && !sol.post.isEmpty();
    // Lamports the wallet lost (sign 1) or gained (sign -1), the fee it paid set aside.
    const auto lamportMove = [&](int sign) -> std::optional<Money> {
        if (!haveLamports)
            return std::nullopt;
        for (std::size_t i = 0; i < sol.n; ++i) {
            if (a.keys.at(qsizetype(i)) != wallet)
                continue;
            const BigInt v = sign > 0 ? lamportsAt(sol.pre, i) - lamportsAt(sol.post, i) - feePaid
                                      : lamportsAt(sol.post, i) - lamportsAt(sol.pre, i) + feePaid;
            if (v > 0)
                return lamports(v);
        }
        return std::nullopt;
    };

    std::optional<Money> outgoing = tokenToToken ? std::nullopt : lamportMove(1);
    if (!outgoing && pre && post) {
        for (const QJsonValue& value : *pre) {
            const QJsonObject entry = value.toObject();
            if (!ownedBy(entry, wallet) || (tokenToToken && mintOf(entry) != *sentMint))
                continue;
            const BigInt before = rawAmountOf(entry);
            std::optional<BigInt> given;
            for (const QJsonValue& p : *post) {
                const QJsonObject after = p.toObject();
                if (ownedBy(after, wallet) && mintOf(after) == mintOf(entry) &&
                    before - rawAmountOf(after) > 0) {
                    given = before - rawAmountOf(after);
                    break;
                }
            }
            const auto decimals = decimalsOfEntry(entry);
            if (!given || !decimals)
                continue;
            const auto token = details(mintOf(entry));
            outgoing = Money::fromInt(*given, currencyForRawAmount(token, *decimals));
            break;
        }
    }

    std::optional<Money> incoming = lamportMove(-1);
    if (!incoming && pre && post) {
        QStringList candidates;
        for (const QJsonArray* side : {&*pre, &*post})
            for (const QJsonValue& value : *side) {
                const QString mint = mintOf(value.toObject());
                if (!mint.isEmpty() && mint != kWrappedSolMint && !candidates.contains(mint))
                    candidates << mint;
            }
        for (const QString& mint : candidates) {
            std::optional<qsizetype> index;
            try {
                const QString classic = associatedAccount(wallet, mint, sc::kTokenProgram);
                const QString extended = associatedAccount(wallet, mint, sc::kToken2022Program);
                for (qsizetype k = 0; k < a.keys.size() && !index; ++k)
                    if (a.keys.at(k) == classic || a.keys.at(k) == extended)
                        index = k;
            } catch (const std::exception&) {
                continue; // an owner off the curve, or a mint that is no address
            }
            if (!index)
                continue;
            std::optional<int> decimals;
            const auto sideAmount = [&](const QJsonArray& side) {
                for (const QJsonValue& value : side) {
                    const QJsonObject entry = value.toObject();
                    if (entry.value(QStringLiteral("accountIndex")).toInteger(-1) != *index ||
                        mintOf(entry) != mint)
                        continue;
                    if (const auto places = decimalsOfEntry(entry))
                        decimals = places;
                    return rawAmountOf(entry);
                }
                return BigInt(0);
            };
            const BigInt before = sideAmount(*pre);
            const BigInt after = sideAmount(*post);
            if (after - before <= 0 || !decimals)
                continue;
            const auto token = details(mint);
            incoming = Money::fromInt(after - before, currencyForRawAmount(token, *decimals));
            break;
        }
    }

    QList<SolanaTransactionModel> rows;
    if (outgoing)
        rows.append(SolanaTransactionModel(a.signature + QStringLiteral("_outgoing"), wallet, counterparty,
                                           *outgoing, true, a.blockTime, lamports(a.fee)));
    if (incoming)
        rows.append(SolanaTransactionModel(a.signature + QStringLiteral("_incoming"), counterparty, wallet,
                                           *incoming, false, a.blockTime, lamports(0)));
    return rows;
}

std::optional<QList<SolanaTransactionModel>>
parseTransaction(const std::shared_ptr<const SPLToken>& splToken, const QJsonObject& transaction,
                 const QString& walletAddress, const TokenDetails& details, const QTimeZone& zone) {
    {
        if (!transaction.value(QStringLiteral("meta")).isObject())
            return std::nullopt;
        const Answer a = readAnswer(transaction, zone);
        if (isSwap(a, walletAddress)) {
            auto swapRows = parseSwapTransaction(transaction, walletAddress, details, zone);
            if (!swapRows.isEmpty())
                return swapRows;
        }
        const auto keyCount = std::size_t(a.keys.size());
        const QString system = programText(sc::kSystemProgram);
        const QString computeBudget = programText(sc::kComputeBudgetProgram);
        const QString token = programText(sc::kTokenProgram);
        const QString token2022 = programText(sc::kToken2022Program);
        const QString associated = programText(sc::kAssociatedTokenProgram);
        const auto programOf = [&](const QJsonValue& instruction) {
            return a.keys.at(qsizetype(indexIn(instruction.toObject().value(QStringLiteral("programIdIndex")),
                                               keyCount, "a program index")));
        };

        for (const QJsonValue& instruction : a.instructions) {
            const QString program = programOf(instruction);
            const QJsonArray accounts = instruction.toObject().value(QStringLiteral("accounts")).toArray();
            if (program == system || program == computeBudget) {
                if (accounts.size() < 2)
                    continue;
                if (auto row = nativeRow(a, walletAddress))
                    return QList<SolanaTransactionModel>{*row};
            } else if (program == token || program == token2022) {
                if (accounts.size() < 2)
                    continue;
                // The checked form names source, mint, destination, owner; the plain one source, destination.
                const std::size_t source = indexIn(accounts.at(0), keyCount, "a token account index");
                const bool checked = accounts.size() >= 4;
                const std::size_t destination =
                    indexIn(accounts.at(checked ? 2 : 1), keyCount, "a token account index");
                std::optional<QString> mint;
                if (checked)
                    mint = a.keys.at(qsizetype(indexIn(accounts.at(1), keyCount, "a mint index")));
                std::optional<int> decimals;
                const auto side = [&](const QString& member) {
                    TokenSide s;
                    for (const QJsonValue& entryValue : a.meta.value(member).toArray()) {
                        const QJsonObject entry = entryValue.toObject();
                        const qint64 index = entry.value(QStringLiteral("accountIndex")).toInteger(-1);
                        if (index != qint64(source) && index != qint64(destination))
                            continue;
                        if (entry.value(QStringLiteral("owner")).toString() != walletAddress)
                            continue;
                        const QString entryMint = entry.value(QStringLiteral("mint")).toString();
                        if (mint && entryMint != *mint)
                            continue;
                        if (!mint)
                            mint = entryMint;
                        const QJsonObject ui = entry.value(QStringLiteral("uiTokenAmount")).toObject();
                        const int places = ui.value(QStringLiteral("decimals")).toInt(-1);
                        if (places < 0 || places > 30)
                            throw MalformedAnswer("a token balance has no usable decimals");
                        decimals = places;
                        s.amount = integerText(ui.value(QStringLiteral("amount"))).value_or(0);
                        s.found = true;
                        break;
                    }
                    return s;
                };
                const TokenSide pre = side(QStringLiteral("preTokenBalances"));
                const TokenSide post = side(QStringLiteral("postTokenBalances"));
                const BigInt delta = pre.amount - post.amount;
                if (delta == 0 || !decimals)
                    continue;
                const bool outgoing = delta > 0;

                std::optional<QString> from;
                std::optional<QString> to;
                for (const QString& member : balanceMembers()) {
                    for (const QJsonValue& entryValue : a.meta.value(member).toArray()) {
                        const QJsonObject entry = entryValue.toObject();
                        if (mint && entry.value(QStringLiteral("mint")).toString() != *mint)
                            continue;
                        const qint64 index = entry.value(QStringLiteral("accountIndex")).toInteger(-1);
                        const QJsonValue owner = entry.value(QStringLiteral("owner"));
                        if (!from && index == qint64(source) && owner.isString())
                            from = owner.toString();
                        if (!to && index == qint64(destination) && owner.isString())
                            to = owner.toString();
                        if (from && to)
                            break;
                    }
                    if (from && to)
                        break;
                }
                std::shared_ptr<const SPLToken> currencyToken = splToken;
                if (!currencyToken && mint)
                    currencyToken = details(*mint);
                const auto currency = currencyForRawAmount(currencyToken, *decimals);
                return QList<SolanaTransactionModel>{
                    SolanaTransactionModel(a.signature, from.value_or(a.keys.at(qsizetype(source))),
                                           to.value_or(a.keys.at(qsizetype(destination))),
                                           Money::fromInt(delta < 0 ? BigInt(-delta) : delta, currency),
                                           outgoing, a.blockTime, lamports(a.fee))};
            } else if (program == associated) {
                if (a.instructions.size() == 1)
                    return std::nullopt;
                bool hasTokenInstruction = false;
                for (const QJsonValue& other : a.instructions) {
                    const QString p = programOf(other);
                    hasTokenInstruction = hasTokenInstruction || p == token || p == token2022;
                }
                if (!hasTokenInstruction)
                    return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

QStringList tokenMintsOf(const QJsonObject& meta) {
    QStringList mints;
    for (const QString& member : balanceMembers())
        for (const QJsonValue& entry : meta.value(member).toArray()) {
            const QString mint = entry.toObject().value(QStringLiteral("mint")).toString();
            if (!mint.isEmpty() && mint != kWrappedSolMint && !mints.contains(mint))
                mints << mint;
        }
    return mints;
}

} // namespace solanaparse

} // namespace qv
