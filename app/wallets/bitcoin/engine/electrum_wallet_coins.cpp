// Coins, the user's choices about them, and balances of the Bitcoin-family engine.

#include "wallets/bitcoin/engine/electrum_wallet.h"

#include "core/coin_supply.h"
#include "core/crypto_currency.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"

#include "qvcommon/encoding.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace qv {

namespace {

// A coin as the stale check compares it: address, hash, value, output and key image, read in place
// rather than joined into a text for each coin.
struct Comparable {
    const UnspentComparable* coin;
    friend bool operator==(const Comparable& a, const Comparable& b) { return *a.coin == *b.coin; }
    friend std::size_t qHash(const Comparable& c, std::size_t seed) {
        const auto image = c.coin->keyImage();
        return qHashMulti(seed, c.coin->address(), c.coin->hash(), c.coin->value(), c.coin->vout(),
                          image.has_value(), image.value_or(QString()));
    }
};

constexpr int kChunk = 150;

bool isMweb(const BitcoinUnspent& coin) {
    return coin.addressRecord && coin.addressRecord->type == BitcoinAddressType::mweb;
}

// MWEB addresses are Litecoin's only; their coins and records are the MWEB daemon's business.
bool isMwebAddress(const QString& address, const btc::Network& network) {
    return network.coin == btc::Coin::litecoin &&
           (address.startsWith(QLatin1String("ltcmweb1")) || address.startsWith(QLatin1String("tmweb1")));
}

bool isSilentPayment(const BitcoinUnspent& coin) {
    return isSilentPaymentCoin(coin);
}

// A balance above every coin that can exist is the server's lie, never an amount to show.
[[noreturn]] void aboveSupply(const QString& coins, const CryptoCurrency::Ptr& coin) {
    throw ElectrumServerFaultException(
        QStringLiteral("The server sent a balance of %1 %2, more than the %3 %2 that can ever exist")
            .arg(coins, coin->title(), fixedSupplyText(coin).value_or(QString())));
}

void checkWithinSupply(const BigInt& baseUnits, const CryptoCurrency::Ptr& coin) {
    const std::optional<Money> cap = fixedSupply(coin);
    if (cap && (baseUnits > cap->amount() || -baseUnits > cap->amount()))
        aboveSupply(formatFixed(baseUnits, coin->decimals()), coin);
}

// One field of the server's balance answer in base units; a missing one counts as 0. JSON numbers reach
// us as doubles, exact only up to 2^53 (above every capped coin's supply): a value that is no whole
// number within that is a false answer.
qint64 balanceField(const QJsonObject& answer, const QString& key, const CryptoCurrency::Ptr& coin) {
    const QJsonValue value = answer.value(key);
    if (value.isUndefined() || value.isNull())
        return 0;
    constexpr double kExact = 9007199254740992.0; // 2^53
    const double number = value.toDouble(std::nan(""));
    const QString written =
        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    const std::optional<Money> cap = fixedSupply(coin);
    if (value.isDouble() && std::isfinite(number) && cap &&
        std::fabs(number) > cap->amount().convert_to<double>())
        aboveSupply(QStringLiteral("%1 base units of").arg(written.mid(1, written.size() - 2)), coin);
    if (!value.isDouble() || !std::isfinite(number) || std::floor(number) != number ||
        std::fabs(number) > kExact)
        throw ElectrumServerFaultException(
            QStringLiteral("The server sent a balance that is no whole number of base units: ") + written);
    const qint64 units = value.toInteger();
    checkWithinSupply(BigInt(units), coin);
    return units;
}

} // namespace

std::vector<std::shared_ptr<BitcoinUnspent>> ElectrumWalletBase::unspentCoinsForCurrentAccount() const {
    if (!isBitcoin())
        return m_unspentCoins;
    std::vector<std::shared_ptr<BitcoinUnspent>> out;
    for (const auto& coin : m_unspentCoins) {
        if (coin->addressRecord && coin->addressRecord->accountIndex == walletInfo()->currentAccountIndex)
            out.push_back(coin);
    }
    return out;
}

void ElectrumWalletBase::removeUnspentCoinsOf(const QSet<QString>& transactionIds) {
    std::erase_if(m_unspentCoins, [&](const auto& coin) { return transactionIds.contains(coin->hash()); });
}

namespace {

QString outputKey(const QString& hash, int vout) {
    return hash.toLower() + QLatin1Char(':') + QString::number(vout);
}

QString handedOverHex(const TransactionInfo& record) {
    static const QString key = QString::fromLatin1(kHandedOverHexInfo);
    return record.additionalInfo().value(key).toString();
}

} // namespace

QSet<QString> ElectrumWalletBase::handedOverSpends() const {
    QSet<QString> out;
    m_history->forEachRecord([&](const ElectrumTransactionInfo& record) {
        if (!record.isPending())
            return;
        const QString hex = handedOverHex(record);
        if (hex.isEmpty())
            return;
        try {
            const btc::Transaction tx =
                btc::Transaction::parse(qvcommon::fromHex(hex.toStdString()), btc::encodingOf(network()));
            for (const btc::TxInput& in : tx.inputs)
                out.insert(outputKey(QString::fromStdString(btc::txidToHex(in.prevTxid)), int(in.prevIndex)));
        } catch (const std::exception& e) {
            printV(QStringLiteral("A stored send does not parse: ") + QString::fromUtf8(e.what()));
        }
    });
    return out;
}

void ElectrumWalletBase::dropHandedOverSpends(std::vector<std::shared_ptr<BitcoinUnspent>>& coins) const {
    const QSet<QString> spent = handedOverSpends();
    if (spent.isEmpty())
        return;
    std::erase_if(coins,
                  [&](const auto& coin) { return spent.contains(outputKey(coin->hash(), coin->vout())); });
}

QCoro::Task<void> ElectrumWalletBase::storeHandedOver(std::shared_ptr<ElectrumTransactionInfo> record) {
    const QString id = record->id();
    // A transaction the history holds already (a signed PSBT sent a second time) keeps its record as it
    // is: the second one may know less of it, and a refusal of the second broadcast must not take out a
    // record the server had confirmed.
    if (m_history->find(id))
        co_return;
    m_history->addOne(record);
    try {
        co_await m_history->saveOrThrow();
    } catch (const std::exception& e) {
        m_history->transactions.remove(id);
        throw BitcoinTransactionCommitFailed(
            QStringLiteral("The transaction was not sent: it could not be recorded (%1)")
                .arg(QString::fromUtf8(e.what())));
    }
    dropHandedOverSpends(m_unspentCoins);
}

QCoro::Task<void> ElectrumWalletBase::dropHandedOver(QString id) {
    const auto stored = m_history->find(id);
    if (!stored || handedOverHex(*stored).isEmpty())
        co_return;
    m_history->transactions.remove(id);
    const auto alive = m_alive;
    co_await m_history->save();
    if (!*alive)
        co_return;
    co_await updateAllUnspents();
    if (!*alive)
        co_return;
    co_await updateBalance();
}

QCoro::Task<bool> ElectrumWalletBase::settleHandedOverElsewhere(std::shared_ptr<ElectrumTransactionInfo>) {
    co_return false;
}

QCoro::Task<void> ElectrumWalletBase::settleHandedOver() {
    const auto alive = m_alive;
    bool changed = false;
    // The stored sends, taken before the first wait: most records are none.
    const auto handedOver = m_history->recordsWhere(
        [](const ElectrumTransactionInfo& record) { return !handedOverHex(record).isEmpty(); });
    for (const auto& record : handedOver) {
        const QString hex = handedOverHex(*record);
        if (record->additionalInfo().value(QString::fromLatin1(kHandedOverMwebInfo)).toBool()) {
            // The Electrum server never had it: its own relay is asked.
            const bool settled = co_await settleHandedOverElsewhere(record);
            if (!*alive)
                co_return;
            changed = changed || settled;
            continue;
        }
        if (!m_client->isConnected())
            continue;
        const QString id = record->id();
        const QString held = co_await m_client->getTransactionHex(id);
        if (!*alive)
            co_return;
        const auto stored = m_history->find(id);
        if (!stored || handedOverHex(*stored).isEmpty())
            continue;
        if (!held.isEmpty() || !stored->isPending()) {
            // The server holds it: from here on it is like any other record.
            auto settled = ElectrumTransactionHistory::copyOf(*stored);
            settled->additionalInfo().remove(QString::fromLatin1(kHandedOverHexInfo));
            m_history->addOne(settled);
            changed = true;
            continue;
        }
        if (stored->date().msecsTo(now()) >= std::chrono::milliseconds(timings.pendingGrace).count()) {
            printV(QStringLiteral("A send the server never took has expired: its coins are spendable again"));
            m_history->transactions.remove(id);
            changed = true;
            continue;
        }
        auto requestId = std::make_shared<std::optional<int>>();
        // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
        std::function<void(int)> onRequest = [requestId](int request) { *requestId = request; };
        const QString taken = co_await m_client->broadcastTransaction(hex, std::move(onRequest));
        if (!*alive)
            co_return;
        const QString refusal = *requestId ? m_client->getErrorMessage(**requestId) : QString();
        if (taken.isEmpty() && !refusal.isEmpty()) {
            printV(QStringLiteral("The server refused a stored send again: ") + refusal);
            m_history->transactions.remove(id);
            changed = true;
        }
        // Taken, or no answer: the mark stays until a later sync sees the server hold it.
    }
    if (changed)
        co_await m_history->save();
}

QCoro::Task<ElectrumWalletBase::CoinFetch> ElectrumWalletBase::fetchUnspentsOf(AddressRecordPtr record) {
    CoinFetch result;
    const auto alive = m_alive;
    const auto entries = co_await m_client->getListUnspent(record->getScriptHash(*m_network));
    if (!*alive || !entries)
        co_return result;
    std::vector<std::shared_ptr<BitcoinUnspent>> coins;
    std::vector<std::shared_ptr<BitcoinUnspent>> listed;
    // Coins of one transaction share its look-up: an address paid many times by one transaction would
    // otherwise fetch and resolve that transaction once per coin.
    std::vector<std::pair<QString, QCoro::Task<std::shared_ptr<ElectrumTransactionInfo>>>> lookups;
    QSet<QString> asked;
    for (const QJsonObject& entry : *entries) {
        try {
            auto coin = std::make_shared<BitcoinUnspent>(BitcoinUnspent::fromJSON(record, entry));
            coin->setIsChange(record->isHidden);
            if (!asked.contains(coin->hash())) {
                asked.insert(coin->hash());
                lookups.emplace_back(coin->hash(), fetchTransactionInfo(coin->hash(), std::nullopt));
            }
            listed.push_back(std::move(coin));
        } catch (const std::exception&) {
            result.lookupsComplete = false;
        }
    }
    QHash<QString, std::shared_ptr<ElectrumTransactionInfo>> infos;
    for (auto& [hash, lookup] : lookups) {
        auto info = co_await std::move(lookup);
        if (!*alive)
            co_return CoinFetch{};
        infos.insert(hash, std::move(info));
    }
    for (auto& coin : listed) {
        const auto info = infos.value(coin->hash());
        if (!info) {
            // The coin is unknown until the next refresh; its record must survive that.
            result.lookupsComplete = false;
            continue;
        }
        coin->confirmations = info->confirmations();
        coin->isHogEx = info->isHogEx;
        coins.push_back(std::move(coin));
    }
    result.coins = std::move(coins);
    co_return result;
}

QCoro::Task<std::vector<ElectrumWalletBase::CoinFetch>>
ElectrumWalletBase::fetchUnspentsEach(std::vector<AddressRecordPtr> records) {
    std::vector<CoinFetch> out(records.size());
    const auto alive = m_alive;
    std::vector<QCoro::Task<std::optional<QList<QJsonObject>>>> listings;
    listings.reserve(records.size());
    for (const auto& r : records)
        listings.push_back(m_client->getListUnspent(r->getScriptHash(*m_network)));
    std::vector<std::vector<std::shared_ptr<BitcoinUnspent>>> coinsOf(records.size());
    // A transaction paying several addresses, or one many times, is looked up once for all its coins.
    QStringList txids;
    QSet<QString> listed;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto entries = co_await std::move(listings[i]);
        if (!*alive)
            co_return std::vector<CoinFetch>(records.size());
        if (!entries)
            continue;
        out[i].coins.emplace();
        for (const QJsonObject& entry : *entries) {
            try {
                auto coin = std::make_shared<BitcoinUnspent>(BitcoinUnspent::fromJSON(records[i], entry));
                coin->setIsChange(records[i]->isHidden);
                if (!listed.contains(coin->hash())) {
                    listed.insert(coin->hash());
                    txids.append(coin->hash());
                }
                coinsOf[i].push_back(std::move(coin));
            } catch (const std::exception&) {
                out[i].lookupsComplete = false;
            }
        }
    }
    const auto facts = co_await fetchCoinFactsEach(txids);
    if (!*alive)
        co_return std::vector<CoinFetch>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!out[i].coins)
            continue;
        for (auto& coin : coinsOf[i]) {
            const CoinFacts* found = facts.find(coin->hash());
            if (!found) {
                // The coin is unknown until the next refresh; its record must survive that.
                out[i].lookupsComplete = false;
                continue;
            }
            coin->confirmations = found->confirmations;
            coin->isHogEx = found->isHogEx;
            out[i].coins->push_back(std::move(coin));
        }
    }
    co_return out;
}

QCoro::Task<std::optional<std::vector<std::shared_ptr<BitcoinUnspent>>>>
ElectrumWalletBase::fetchUnspent(AddressRecordPtr record) {
    co_return (co_await fetchUnspentsOf(std::move(record))).coins;
}

QCoro::Task<std::vector<ElectrumWalletBase::CoinFetch>>
ElectrumWalletBase::fetchUnspentsBatch(std::vector<AddressRecordPtr> records) {
    std::vector<CoinFetch> out(records.size());
    const auto alive = m_alive;
    try {
        QStringList hashes;
        for (const auto& r : records)
            hashes.append(r->getScriptHash(*m_network));
        // Script hashes are 32 bytes written in hex, as transaction ids are.
        TransactionIdTable<QJsonArray> answers;
        answers.reserve(std::size_t(hashes.size()));
        for (qsizetype at = 0; at < hashes.size(); at += kChunk) {
            const QStringList chunk = hashes.mid(at, kChunk);
            QList<QJsonArray> params;
            for (const QString& h : chunk)
                params.append(QJsonArray{h});
            try {
                const auto values = co_await m_client->callBatchWithTimeout(
                    QStringLiteral("blockchain.scripthash.listunspent"), params,
                    ElectrumClient::batchTimeout);
                if (!*alive)
                    co_return std::vector<CoinFetch>(records.size());
                for (qsizetype i = 0; i < chunk.size() && i < values.size(); ++i) {
                    if (values[i].isArray())
                        answers[chunk[i]] = values[i].toArray();
                }
            } catch (const std::exception& e) {
                printV(QStringLiteral("fetchUnspentsBatch chunk failed: ") + QString::fromUtf8(e.what()));
            }
        }
        std::vector<std::vector<std::shared_ptr<BitcoinUnspent>>> coinsOf(records.size());
        QStringList txids;
        TransactionIdTable<bool> listed;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const QJsonArray* answer = answers.find(hashes[qsizetype(i)]);
            if (!answer)
                continue;
            for (const QJsonValue& v : *answer) {
                auto coin =
                    std::make_shared<BitcoinUnspent>(BitcoinUnspent::fromJSON(records[i], v.toObject()));
                coin->setIsChange(records[i]->isHidden);
                if (bool& seen = listed[coin->hash()]; !seen) {
                    seen = true;
                    txids.append(coin->hash());
                }
                coinsOf[i].push_back(coin);
            }
        }
        const auto infos = co_await fetchCoinFactsBatch(txids);
        if (!*alive)
            co_return std::vector<CoinFetch>(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!answers.contains(hashes[qsizetype(i)]))
                continue;
            CoinFetch& fetch = out[i];
            fetch.coins.emplace();
            for (auto& coin : coinsOf[i]) {
                const CoinFacts* info = infos.find(coin->hash());
                if (!info) {
                    fetch.lookupsComplete = false;
                    coin->confirmations.reset();
                } else {
                    coin->confirmations = info->confirmations;
                    coin->isHogEx = info->isHogEx;
                }
                fetch.coins->push_back(coin);
            }
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("fetchUnspentsBatch failed: ") + QString::fromUtf8(e.what()));
        co_return std::vector<CoinFetch>(records.size());
    }
    co_return out;
}

QCoro::Task<void> ElectrumWalletBase::updateAllUnspents() {
    const reactive::AsyncAction action(reactive::Name("ElectrumWalletBase.updateAllUnspents"));
    std::vector<std::shared_ptr<BitcoinUnspent>> gathered;
    std::vector<std::shared_ptr<BitcoinUnspent>> previous;
    for (const auto& coin : m_unspentCoins) {
        if (!isMweb(*coin) && !isSilentPayment(*coin))
            previous.push_back(coin);
    }
    // Silent-payment coins live on their transaction records.
    if (hasSilentPaymentsScanning()) {
        for (auto& coin : silentPaymentCoins())
            gathered.push_back(std::move(coin));
    }

    std::vector<AddressRecordPtr> records;
    for (const AddressRecordPtr& r : m_addresses->allAddresses()) {
        if (r->type == BitcoinAddressType::mweb)
            continue;
        r->balance = 0;
        if (auto it = m_countedCoinsByAddress.find(r->address); it != m_countedCoinsByAddress.end())
            it->clear();
        records.push_back(r);
    }

    const auto alive = m_alive;
    std::vector<CoinFetch> results;
    if (batchSupported.value_or(false)) {
        results = co_await fetchUnspentsBatch(records);
    } else {
        results = co_await fetchUnspentsEach(records);
    }
    if (!*alive)
        co_return;

    int failed = 0;
    bool complete = true;
    for (const CoinFetch& f : results) {
        if (!f.coins)
            ++failed;
        else if (!f.lookupsComplete)
            complete = false;
    }
    if (failed == 0) {
        for (const CoinFetch& f : results)
            gathered.insert(gathered.end(), f.coins->begin(), f.coins->end());
        // A send of this wallet that the server may not know yet has spent these coins already.
        dropHandedOverSpends(gathered);
        m_unspentCoins = gathered;
        m_unspentsLoaded = true;
    } else {
        complete = false;
        std::vector<std::shared_ptr<BitcoinUnspent>> fallback;
        std::vector<std::shared_ptr<BitcoinUnspent>> answered;
        for (const CoinFetch& f : results) {
            if (f.coins)
                answered.insert(answered.end(), f.coins->begin(), f.coins->end());
        }
        if (failed == int(results.size())) {
            printV(QStringLiteral("All UTXOs failed to fetch, falling back to previous UTXOs"));
            fallback = previous;
        } else if (!answered.empty()) {
            printV(QStringLiteral("Some UTXOs failed, updating with successful UTXOs"));
            fallback = answered;
        } else {
            printV(
                QStringLiteral("Some UTXOs failed, but no successful UTXOs, falling back to previous UTXOs"));
            fallback = previous;
        }
        // Silent-payment coins stay beside whatever the fallback keeps.
        gathered.insert(gathered.end(), fallback.begin(), fallback.end());
        dropHandedOverSpends(gathered);
        m_unspentCoins = gathered;
    }

    if (m_coinsStore) {
        auto known = storedCoinKeys();
        if (known.size() != qsizetype(gathered.size()))
            addCoinInfos(m_unspentCoins, known);
    }
    co_await updateCoins(m_unspentCoins);
    if (!*alive)
        co_return;
    updateAccountBalancesFromUnspents();
    // Only a refresh that saw every coin may call a record stale: a failed look-up would
    // otherwise delete the user's notes and "not for sending" marks.
    if (complete)
        refreshUnspentCoinsInfo();
}

QCoro::Task<void> ElectrumWalletBase::updateCoins(std::vector<std::shared_ptr<BitcoinUnspent>> coins) {
    if (!m_coinsStore)
        co_return;
    const StoredCoinIndex& index = storedCoinIndex();
    const auto& byOutput = index.byOutput;
    // Shared with the index until a new coin is added to it.
    QSet<OutputRef> known = index.known;
    std::vector<std::shared_ptr<BitcoinUnspent>> unrecorded;
    for (const auto& coin : coins) {
        // The output is also the coin's identity among those counted at its address.
        const OutputRef output{coin->hash(), coin->vout()};
        const auto match = byOutput.constFind(output);
        if (match == byOutput.constEnd()) {
            unrecorded.push_back(coin);
            continue;
        }
        const UnspentCoinsInfo& info = **match;
        coin->matchedRecord = *match;
        coin->matchedRevision = index.revision;
        coin->setIsFrozen(info.isFrozen);
        coin->setIsSending(info.isSending);
        coin->setNote(info.note);
        if (isSilentPayment(*coin) || !coin->addressRecord)
            continue;
        QSet<OutputRef>& counted = m_countedCoinsByAddress[coin->address()];
        const qsizetype before = counted.size();
        counted.insert(output);
        if (counted.size() != before)
            coin->addressRecord->balance += info.value();
    }
    addCoinInfos(unrecorded, known);
}

const ElectrumWalletBase::StoredCoinIndex& ElectrumWalletBase::storedCoinIndex() const {
    StoredCoinIndex& index = m_storedCoinIndex;
    const QString& walletId = walletInfo()->id;
    const std::uint64_t revision = m_coinsStore->revision();
    if (index.built && index.revision == revision && index.walletId == walletId)
        return index;
    const std::vector<UnspentCoinsStore::SharedEntry> records = m_coinsStore->sharedEntriesOf(walletId);
    index = StoredCoinIndex{true, revision, walletId, {}, {}};
    index.byOutput.reserve(qsizetype(records.size()));
    index.known.reserve(qsizetype(records.size()));
    for (const auto& [_, record] : records) {
        const OutputRef output{record->hash(), record->vout()};
        if (!index.byOutput.contains(output))
            index.byOutput.insert(output, record);
        index.known.insert(output);
    }
    return index;
}

const UnspentCoinsInfo* ElectrumWalletBase::storedCoinOf(const BitcoinUnspent& coin) const {
    if (!m_coinsStore)
        return nullptr;
    const StoredCoinIndex& index = storedCoinIndex();
    if (coin.matchedRecord && coin.matchedRevision == index.revision)
        return coin.matchedRecord.get();
    const auto found = index.byOutput.constFind(OutputRef{coin.hash(), coin.vout()});
    return found == index.byOutput.constEnd() ? nullptr : found->get();
}

QSet<ElectrumWalletBase::OutputRef> ElectrumWalletBase::storedCoinKeys() const {
    return m_coinsStore ? storedCoinIndex().known : QSet<OutputRef>();
}

void ElectrumWalletBase::addCoinInfo(const BitcoinUnspent& coin) {
    const reactive::Action action(reactive::Name("ElectrumWalletBase.addCoinInfo"));
    auto known = storedCoinKeys();
    addCoinInfos({std::make_shared<BitcoinUnspent>(coin)}, known);
}

void ElectrumWalletBase::addCoinInfos(const std::vector<std::shared_ptr<BitcoinUnspent>>& coins,
                                      QSet<OutputRef>& known) {
    if (!m_coinsStore)
        return;
    const QString walletId = walletInfo()->id;
    std::vector<UnspentCoinsInfo> records;
    // A first sync adds every coin here: sized once, the set is not hashed again at each growth.
    known.reserve(known.size() + qsizetype(coins.size()));
    for (const auto& coin : coins) {
        // One look-up: an output already known leaves the set as it was.
        const qsizetype before = known.size();
        known.insert(OutputRef{coin->hash(), coin->vout()});
        if (known.size() == before)
            continue;
        records.emplace_back(walletId, coin->hash(), coin->isFrozen(), coin->isSending(), coin->note(),
                             coin->address(), coin->value(), coin->vout(), coin->isChange(), 0,
                             isSilentPayment(*coin));
    }
    if (records.empty())
        return;
    try {
        m_coinsStore->addAll(records);
    } catch (const std::exception& e) {
        printV(QStringLiteral("addCoinInfo ") + QString::fromUtf8(e.what()));
    }
}

void ElectrumWalletBase::refreshUnspentCoinsInfo() {
    if (!m_coinsStore)
        return;
    try {
        std::vector<std::int64_t> stale;
        QSet<Comparable> held;
        held.reserve(qsizetype(m_unspentCoins.size()));
        for (const auto& coin : m_unspentCoins)
            held.insert(Comparable{coin.get()});
        for (const auto& [key, record] : m_coinsStore->sharedEntriesOf(walletInfo()->id)) {
            if (record->isFrozen || isMwebAddress(record->address(), *m_network))
                continue;
            if (!held.contains(Comparable{record.get()}))
                stale.push_back(key);
        }
        if (!stale.empty())
            m_coinsStore->removeAll(stale);
    } catch (const std::exception& e) {
        printV(QStringLiteral("refreshUnspentCoinsInfo ") + QString::fromUtf8(e.what()));
    }
}

void ElectrumWalletBase::cleanUpDuplicateUnspentCoins() {
    if (!m_coinsStore)
        return;
    QSet<QString> seen;
    std::vector<std::int64_t> duplicates;
    for (const auto& [key, record] : m_coinsStore->entriesOf(walletInfo()->id)) {
        const QString identity = record->hash() + QLatin1Char(':') + QString::number(record->vout());
        if (seen.contains(identity))
            duplicates.push_back(key);
        else
            seen.insert(identity);
    }
    if (!duplicates.empty())
        m_coinsStore->removeAll(duplicates);
}

// ---- balances ----

ElectrumBalance ElectrumWalletBase::balanceForAccount(int account) const {
    return accountBalances.get(account).value_or(ElectrumBalance::zero(currency()));
}

void ElectrumWalletBase::updateCurrentAccountBalance(std::optional<int> account) {
    if (!isBitcoin())
        return;
    balance.set(currency(), std::make_shared<ElectrumBalance>(
                                balanceForAccount(account.value_or(walletInfo()->currentAccountIndex))));
}

void ElectrumWalletBase::setAccountBalances(const std::map<int, ElectrumBalance>& balances) {
    reactive::runInAction([&] {
        for (const int account : accountBalances.keys()) {
            if (!balances.contains(account))
                accountBalances.remove(account);
        }
        for (const auto& [account, value] : balances)
            accountBalances.set(account, value);
    });
}

void ElectrumWalletBase::updateAccountBalancesFromUnspents() {
    if (!m_unspentsLoaded)
        return;
    const auto c = currency();
    std::map<int, std::array<qint64, 3>> sums; // confirmed, unconfirmed, frozen
    for (const auto& coin : m_unspentCoins) {
        auto& s = sums[coin->addressRecord ? coin->addressRecord->accountIndex : 0];
        if (coin->isFrozen())
            s[2] += coin->value();
        if (!coin->confirmations || *coin->confirmations < 1)
            s[1] += coin->value();
        else
            s[0] += coin->value();
    }
    for (const int a : m_addresses->accountIndexes)
        sums.try_emplace(a, std::array<qint64, 3>{0, 0, 0});
    std::map<int, ElectrumBalance> balances;
    for (const auto& [a, s] : sums)
        balances.emplace(a, ElectrumBalance(Money(s[0], c), Money(s[1], c), Money(s[2], c)));
    setAccountBalances(balances);
    updateCurrentAccountBalance();
}

QCoro::Task<QList<QJsonObject>> ElectrumWalletBase::fetchBalancesOf(std::vector<AddressRecordPtr> records) {
    QList<QJsonObject> out;
    const auto alive = m_alive;
    if (batchSupported.value_or(false)) {
        QStringList hashes;
        for (const auto& r : records)
            hashes.append(r->getScriptHash(*m_network));
        std::map<QString, QJsonObject> answers;
        try {
            for (qsizetype at = 0; at < hashes.size(); at += kChunk) {
                const auto chunk = co_await m_client->getBatchBalance(hashes.mid(at, kChunk));
                if (!*alive)
                    co_return QList<QJsonObject>();
                for (const auto& [h, v] : chunk) {
                    if (!v.isEmpty())
                        answers[h] = v;
                }
            }
            bool missing = false;
            for (const QString& h : hashes) {
                out.append(answers[h]);
                missing = missing || !answers[h].contains(QStringLiteral("confirmed"));
            }
            if (!missing)
                co_return out;
            printV(
                QStringLiteral("fetchBalancesBatch returned missing balances, falling back to regular flow"));
        } catch (const std::exception& e) {
            printV(QStringLiteral("fetchBalancesBatch failed, falling back to regular flow: ") +
                   QString::fromUtf8(e.what()));
        }
        out.clear();
    }
    std::vector<QCoro::Task<QJsonObject>> calls;
    for (const auto& r : records)
        calls.push_back(m_client->getBalance(r->getScriptHash(*m_network)));
    for (auto& c : calls)
        out.append(co_await std::move(c));
    co_return out;
}

QCoro::Task<ElectrumBalance> ElectrumWalletBase::fetchBalances() {
    const auto c = currency();
    std::vector<AddressRecordPtr> records;
    for (const AddressRecordPtr& r : m_addresses->allAddresses()) {
        if (!r->address.isEmpty() && r->type != BitcoinAddressType::mweb &&
            !isMwebAddress(r->address, *m_network))
            records.push_back(r);
    }
    const auto alive = m_alive;
    QList<QJsonObject> answers;
    try {
        answers = co_await fetchBalancesOf(records);
    } catch (const std::exception& e) {
        printV(QStringLiteral("fetchBalances network error, returning last known balance: ") +
               QString::fromUtf8(e.what()));
        if (*alive)
            setSyncStatus(std::make_shared<LostConnectionSyncStatus>());
        co_return currentBalance();
    }
    if (!*alive)
        co_return ElectrumBalance::zero(c);
    printV(QStringLiteral("Fetched balances for %1 addresses. Batch fetching: %2")
               .arg(records.size())
               .arg(batchSupported.value_or(false)));
    if (answers.isEmpty())
        co_return currentBalance();

    qint64 totalFrozen = 0;
    qint64 totalConfirmed = 0;
    std::map<int, qint64> confirmed, unconfirmed, frozen;
    if (hasSilentPaymentsScanning()) {
        const auto frozenEntries = m_coinsStore ? m_coinsStore->entriesOf(walletInfo()->id)
                                                : std::vector<UnspentCoinsStore::Entry>{};
        for (const auto& coin : silentPaymentCoins()) {
            const int account = coin->addressRecord->accountIndex;
            totalConfirmed += coin->value();
            confirmed[account] += coin->value();
            const bool isFrozen = std::ranges::any_of(frozenEntries, [&](const auto& e) {
                return e.second->isFrozen && e.second->hash() == coin->hash() &&
                       e.second->vout() == coin->vout();
            });
            if (isFrozen) {
                totalFrozen += coin->value();
                frozen[account] += coin->value();
            }
        }
    }
    if (m_coinsStore) {
        // Only this wallet's frozen records count, and only for coins it holds now.
        for (const auto& [_, info] : m_coinsStore->sharedEntriesOf(walletInfo()->id)) {
            if (!info->isFrozen)
                continue;
            for (const auto& coin : m_unspentCoins) {
                if (isSilentPayment(*coin) || coin->hash() != info->hash() || coin->vout() != info->vout() ||
                    coin->address() != info->address() || coin->value() != info->value())
                    continue;
                totalFrozen += coin->value();
                frozen[coin->addressRecord ? coin->addressRecord->accountIndex : 0] += coin->value();
            }
        }
    }
    if (std::ranges::none_of(answers,
                             [](const QJsonObject& a) { return a.contains(QStringLiteral("confirmed")); })) {
        printV(
            QStringLiteral("got null balance responses from the server, setting connection status to lost"));
        setSyncStatus(std::make_shared<LostConnectionSyncStatus>());
        co_return currentBalance();
    }
    qint64 totalUnconfirmed = 0;
    // Every field is read before any is kept, so a false answer changes nothing.
    BigInt total = 0;
    for (std::size_t i = 0; i < records.size() && qsizetype(i) < answers.size(); ++i) {
        total += BigInt(balanceField(answers[qsizetype(i)], QStringLiteral("confirmed"), c)) +
                 BigInt(balanceField(answers[qsizetype(i)], QStringLiteral("unconfirmed"), c));
        checkWithinSupply(total, c);
    }
    for (std::size_t i = 0; i < records.size() && qsizetype(i) < answers.size(); ++i) {
        const qint64 conf = answers[qsizetype(i)].value(QStringLiteral("confirmed")).toInteger();
        const qint64 unconf = answers[qsizetype(i)].value(QStringLiteral("unconfirmed")).toInteger();
        totalConfirmed += conf;
        totalUnconfirmed += unconf;
        confirmed[records[i]->accountIndex] += conf;
        unconfirmed[records[i]->accountIndex] += unconf;
        records[i]->balance = conf + unconf;
        // A balance alone proves no use: the history's fetched transactions do.
        if (conf > 0 || unconf > 0)
            m_addresses->clearLockIfMatches(records[i]->type, records[i]->address);
    }
    if (hasAccountsSupport()) {
        QSet<int> accounts(m_addresses->accountIndexes.begin(), m_addresses->accountIndexes.end());
        for (const auto* m : {&confirmed, &unconfirmed, &frozen}) {
            for (const auto& [a, _] : *m)
                accounts.insert(a);
        }
        std::map<int, ElectrumBalance> balances;
        for (const int a : accounts)
            balances.emplace(
                a, ElectrumBalance(Money(confirmed[a], c), Money(unconfirmed[a], c), Money(frozen[a], c)));
        setAccountBalances(balances);
    }
    co_return ElectrumBalance(Money(totalConfirmed, c), Money(totalUnconfirmed, c), Money(totalFrozen, c));
}

QCoro::Task<void> ElectrumWalletBase::updateBalance() {
    co_await refreshBalance(false);
}

QCoro::Task<void> ElectrumWalletBase::refreshBalance(bool raiseServerFault) {
    printV(QStringLiteral("updateBalance() called!"));
    if (!m_client->isConnected()) {
        printV(QStringLiteral("updateBalance: not connected, keeping existing balance"));
        co_return;
    }
    const auto alive = m_alive;
    try {
        const ElectrumBalance fetched = co_await fetchBalances();
        if (!*alive)
            co_return;
        if (!m_client->isConnected() || isSyncStatus<LostConnectionSyncStatus>(syncStatus.get())) {
            printV(QStringLiteral("updateBalance: connection lost during fetch, keeping existing balance"));
            co_return;
        }
        if (isBitcoin() && hasAccountsSupport()) {
            const int account = walletInfo()->currentAccountIndex;
            if (!accountBalances.contains(account))
                printV(QStringLiteral("updateBalance: no balance for account %1, keeping existing")
                           .arg(account));
            else
                balance.set(currency(), std::make_shared<ElectrumBalance>(accountBalances.at(account)));
        } else {
            balance.set(currency(), std::make_shared<ElectrumBalance>(fetched));
        }
        co_await save();
    } catch (const ElectrumServerFaultException& e) {
        // The shown balance stays as it was; the sync fails and says why.
        printV(QStringLiteral("updateBalance: ") + e.message());
        if (raiseServerFault)
            throw;
        if (*alive)
            setSyncStatus(std::make_shared<FailedSyncStatus>(e.message()));
    } catch (const std::exception& e) {
        printV(QStringLiteral("updateBalance failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace qv
