// The wallet's chain history as rows: signatures paged 1000 at a time, transactions read 10 at a time, and
// each answer (hostile input: every index and count checked) turned into one SOL or SPL transfer row.
#include "core_services/print_v.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/solana/solana_clock.h"

#include <QJsonArray>
#include <QTimer>

#include <coroutine>
#include <limits>
#include <stdexcept>

namespace qv {

namespace sc = solanachain;

namespace {

constexpr int kSignaturePage = 1000;
constexpr int kTransactionBatch = 10;
constexpr std::chrono::milliseconds kBatchPause{100};
// The smallest SOL movement listed: 30 lamports.
constexpr qint64 kMinValidLamports = 30;
const QString kWrappedSolMint = QStringLiteral("So11111111111111111111111111111111111111112");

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
    qint64 blockTime = 0;
    BigInt fee = 0;
    QString signature;
    QStringList keys;
    QJsonArray instructions;
    QJsonObject meta;
};

Answer readAnswer(const QJsonObject& transaction) {
    Answer a;
    a.meta = transaction.value(QStringLiteral("meta")).toObject();
    a.blockTime = transaction.value(QStringLiteral("blockTime")).toInteger(0);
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

CryptoCurrency::Ptr SolanaWalletClient::currencyForRawAmount(std::shared_ptr<const SPLToken> splToken,
                                                             int decimals) {
    if (splToken && splToken->decimals() == decimals)
        return splToken;
    CryptoCurrency::Fields fields;
    fields.raw = -1;
    fields.title = splToken ? splToken->title() : QStringLiteral("TOKEN");
    fields.name = fields.title.toLower();
    fields.decimals = decimals;
    return std::make_shared<const CryptoCurrency>(fields);
}

bool SolanaWalletClient::_isSwapTransaction(const QJsonObject& transaction, const QString& walletAddress) {
    try {
        return isSwap(readAnswer(transaction), walletAddress);
    } catch (const std::exception&) {
        return false;
    }
}

QCoro::Task<QList<SolanaTransactionModel>> SolanaWalletClient::_parseSwapTransaction(QJsonObject transaction,
                                                                                     QString wallet) {
    const Answer a = readAnswer(transaction);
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
            const auto details = co_await getTokenInfo(mintOf(entry));
            outgoing = Money::fromInt(*given, currencyForRawAmount(details, *decimals));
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
                const sc::Bytes owner = solanaKey(wallet);
                const sc::Bytes mintKey = solanaKey(mint);
                const QString classic = QString::fromStdString(sc::encodeAddress(
                    sc::associatedTokenAddress(owner, mintKey, sc::programKey(sc::kTokenProgram))));
                const QString extended = QString::fromStdString(sc::encodeAddress(
                    sc::associatedTokenAddress(owner, mintKey, sc::programKey(sc::kToken2022Program))));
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
            const auto details = co_await getTokenInfo(mint);
            incoming = Money::fromInt(after - before, currencyForRawAmount(details, *decimals));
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
    co_return rows;
}

QCoro::Task<std::optional<QList<SolanaTransactionModel>>>
SolanaWalletClient::parseTransaction(std::shared_ptr<const SPLToken> splToken, QJsonObject transaction,
                                     QString walletAddress) {
    try {
        if (!transaction.value(QStringLiteral("meta")).isObject())
            co_return std::nullopt;
        const Answer a = readAnswer(transaction);
        if (isSwap(a, walletAddress)) {
            auto swapRows = co_await _parseSwapTransaction(transaction, walletAddress);
            if (!swapRows.isEmpty())
                co_return swapRows;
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
                    co_return QList<SolanaTransactionModel>{*row};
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
                if (!currencyToken && mint) {
                    auto details = co_await getTokenInfo(*mint);
                    currencyToken = details;
                }
                const auto currency = currencyForRawAmount(currencyToken, *decimals);
                co_return QList<SolanaTransactionModel>{
                    SolanaTransactionModel(a.signature, from.value_or(a.keys.at(qsizetype(source))),
                                           to.value_or(a.keys.at(qsizetype(destination))),
                                           Money::fromInt(delta < 0 ? BigInt(-delta) : delta, currency),
                                           outgoing, a.blockTime, lamports(a.fee))};
            } else if (program == associated) {
                if (a.instructions.size() == 1)
                    co_return std::nullopt;
                bool hasTokenInstruction = false;
                for (const QJsonValue& other : a.instructions) {
                    const QString p = programOf(other);
                    hasTokenInstruction = hasTokenInstruction || p == token || p == token2022;
                }
                if (!hasTokenInstruction)
                    co_return std::nullopt;
            }
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error parsing transaction: ") + QString::fromUtf8(e.what()) +
               QStringLiteral("\n"));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> SolanaWalletClient::signatureSlot(QString signature) {
    try {
        const QJsonArray params{QJsonArray{signature},
                                QJsonObject{{QStringLiteral("searchTransactionHistory"), true}}};
        const QJsonValue value =
            co_await requireProvider()->call(QString::fromLatin1("getSignatureStatuses"), params);
        const QJsonValue slot = value.toArray().at(0).toObject().value(QStringLiteral("slot"));
        if (slot.isDouble() && slot.toInteger(-1) >= 0)
            co_return slot.toInteger();
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

QCoro::Task<QStringList>
SolanaWalletClient::_getAllSignaturesSinceLastFetch(QString address, std::optional<QString> lastSignature,
                                                    KnownSignature isKnown) {
    const auto provider = requireProvider();
    QStringList all;
    std::optional<QString> cursor;
    // The slot of the known position, asked for only when a second page is about to be read.
    std::optional<std::optional<qint64>> knownSlot;
    while (true) {
        QJsonObject config{{QStringLiteral("limit"), kSignaturePage}};
        if (cursor)
            config.insert(QStringLiteral("before"), *cursor);
        if (lastSignature)
            config.insert(QStringLiteral("until"), *lastSignature);
        const QJsonArray params{address, config};
        const QJsonValue value =
            co_await provider->call(QString::fromLatin1("getSignaturesForAddress"), params);
        if (!value.isArray())
            throw std::invalid_argument("The node's signature list is not a list");
        const QJsonArray page = value.toArray();
        // A node never answers more than it was asked for; a longer list is not a page of this history.
        if (page.size() > kSignaturePage)
            throw std::invalid_argument("The node's signature list is longer than the page asked for");
        QString last;
        // A node that honours "until" never lists what the wallet already has; one that does has ignored it
        // and could page new signatures without end: no further page is read.
        bool reachedKnown = false;
        qint64 lowestSlot = std::numeric_limits<qint64>::max();
        for (const QJsonValue& entry : page) {
            last = entry.toObject().value(QStringLiteral("signature")).toString();
            if (last.isEmpty())
                throw std::invalid_argument("The node's signature list holds an entry without signature");
            const QJsonValue slot = entry.toObject().value(QStringLiteral("slot"));
            if (slot.isDouble())
                lowestSlot = std::min(lowestSlot, slot.toInteger());
            if ((lastSignature && last == *lastSignature) || (isKnown && isKnown(last))) {
                reachedKnown = true;
                continue;
            }
            if (!all.contains(last))
                all << last;
        }
        if (reachedKnown || page.isEmpty() || page.size() < kSignaturePage || !lastSignature ||
            (cursor && last == *cursor))
            break;
        if (!knownSlot)
            knownSlot = co_await signatureSlot(*lastSignature);
        if (*knownSlot && lowestSlot <= **knownSlot)
            break;
        cursor = last;
    }
    co_return all;
}

QCoro::Task<QJsonValue> SolanaWalletClient::transactionAnswer(std::shared_ptr<SolanaRpcProvider> provider,
                                                              QString signature) {
    const QJsonArray params{signature, QJsonObject{{QStringLiteral("maxSupportedTransactionVersion"), 1}}};
    auto value = co_await provider->call(QString::fromLatin1("getTransaction"), params);
    co_return value;
}

QCoro::Task<void> SolanaWalletClient::pause(std::chrono::milliseconds delay) {
    co_await ScheduledSleep{m_scheduler ? m_scheduler : reactive::defaultScheduler(), delay};
}

QCoro::Task<TransactionSyncResult> SolanaWalletClient::fetchTransactions(
    QString address, RowsCallback callback, std::optional<QString> lastSignature,
    std::shared_ptr<const SPLToken> splToken, std::optional<QString> walletAddress, KnownSignature isKnown) {
    TransactionSyncResult result;
    try {
        const QStringList signatures =
            co_await _getAllSignaturesSinceLastFetch(address, lastSignature, isKnown);
        if (signatures.isEmpty())
            co_return result;
        const auto provider = requireProvider();
        const QString owner = walletAddress.value_or(address);
        bool failed = false;
        for (qsizetype start = 0; start < signatures.size(); start += kTransactionBatch) {
            if (m_isStopped)
                co_return result;
            const QStringList batch = signatures.mid(start, kTransactionBatch);
            // All requests of the batch in flight at once, the answers taken in the batch's order.
            std::vector<QCoro::Task<QJsonValue>> requests;
            for (const QString& signature : batch)
                requests.push_back(transactionAnswer(provider, signature));
            QList<SolanaTransactionModel> rows;
            for (auto& request : requests) {
                QJsonValue answer;
                try {
                    answer = co_await request;
                } catch (const std::exception&) {
                    failed = true;
                    continue;
                }
                if (!answer.isObject()) {
                    failed = true;
                    continue;
                }
                const auto parsed = co_await parseTransaction(splToken, answer.toObject(), owner);
                if (parsed)
                    rows += *parsed;
            }
            if (!rows.isEmpty()) {
                result.transactions += rows;
                if (callback)
                    callback(rows);
            }
            if (start + kTransactionBatch < signatures.size())
                co_await pause(kBatchPause);
        }
        if (!failed)
            result.signature = signatures.first();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching transactions: ") + QString::fromUtf8(e.what()) +
               QStringLiteral(" \n"));
        result.signature.reset();
    }
    co_return result;
}

QCoro::Task<TransactionSyncResult>
SolanaWalletClient::getSPLTokenTransfers(QString mint, RowsCallback callback, sc::Bytes secret,
                                         std::shared_ptr<const SPLToken> splToken,
                                         std::optional<QString> lastSignature, KnownSignature isKnown) {
    const QString owner = QString::fromStdString(sc::encodeAddress(sc::publicKeyOf(secret)));
    QString account = tokenAccountCache.value(mint);
    if (account.isEmpty()) {
        std::optional<QString> found;
        try {
            (void)solanaKey(mint);
            found = co_await _findAssociatedTokenAccount(mint, owner);
        } catch (const std::exception& e) {
            printV(QString::fromUtf8(e.what()) + QStringLiteral(" \n "));
        }
        if (!found)
            co_return TransactionSyncResult{};
        account = *found;
        tokenAccountCache.insert(mint, account);
    }
    auto result = co_await fetchTransactions(account, std::move(callback), lastSignature, splToken, owner,
                                             std::move(isKnown));
    co_return result;
}

QCoro::Task<std::optional<TransactionFetchResult>>
SolanaWalletClient::fetchTransactionBySignature(QString signature, QString walletAddress) {
    try {
        const QJsonValue answer = co_await transactionAnswer(requireProvider(), signature);
        if (!answer.isObject())
            throw std::invalid_argument("the node does not know the transaction");
        const QJsonObject transaction = answer.toObject();
        TransactionFetchResult result;
        const QJsonObject meta = transaction.value(QStringLiteral("meta")).toObject();
        for (const QString& member : balanceMembers())
            for (const QJsonValue& entry : meta.value(member).toArray()) {
                const QString mint = entry.toObject().value(QStringLiteral("mint")).toString();
                if (!mint.isEmpty() && mint != kWrappedSolMint && !result.mints.contains(mint))
                    result.mints << mint;
            }
        const auto rows = co_await parseTransaction(nullptr, transaction, walletAddress);
        if (!rows)
            co_return std::nullopt;
        result.transactions = *rows;
        co_return result;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching transaction by signature: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace qv
