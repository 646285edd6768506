#pragma once
// The user's choices about coins (frozen, chosen for sending, note): the shared "Unspent" box, whose
// records of all wallets sit together, each with its wallet's id.

#include "core/unspent_coins_info.h"

#include <boxstore/box.h>

#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

class UnspentCoinsStore {
public:
    using Entry = std::pair<std::int64_t, std::shared_ptr<UnspentCoinsInfo>>;

    explicit UnspentCoinsStore(std::shared_ptr<qvbox::Box> box) : m_box(std::move(box)) {}

    // Every record in box order, with its key.
    std::vector<Entry> entries() const;
    // The records of one wallet: `walletId` equal to it.
    std::vector<Entry> entriesOf(const QString& walletId) const;
    // The same records in the same order, shared with the store instead of copied: for a caller that only
    // reads them. They stay as read when the store changes.
    using SharedEntry = std::pair<std::int64_t, std::shared_ptr<const UnspentCoinsInfo>>;
    std::vector<SharedEntry> sharedEntriesOf(const QString& walletId) const;
    // The same records in the same order, read in place: for a caller that only reads them; `visit` must
    // not change the store.
    void forEachOf(const QString& walletId,
                   const std::function<void(std::int64_t, const UnspentCoinsInfo&)>& visit) const;
    // Changes with every write to the box.
    std::uint64_t revision() const { return m_box->revision(); }
    std::int64_t add(const UnspentCoinsInfo& record);
    // As one write: a refresh that finds many new coins waits for the disk once.
    void addAll(const std::vector<UnspentCoinsInfo>& records);
    void put(std::int64_t key, const UnspentCoinsInfo& record);
    void removeAll(const std::vector<std::int64_t>& keys);

private:
    // The decoded records and the box revision they were read at: a synchronisation reads them several
    // times between two changes, and decoding thousands of records is most of each read.
    struct Decoded {
        std::uint64_t revision = 0;
        std::vector<Entry> entries;
        // Positions in `entries` by wallet id: the box holds the records of every wallet, and a wallet
        // with few records must not walk all of them.
        QHash<QString, std::vector<std::size_t>> byWallet;
    };
    const Decoded& decoded() const;
    std::vector<Entry> decode() const;
    std::shared_ptr<UnspentCoinsInfo> decodeOne(std::int64_t key) const;
    // The box revision before a write when the decoded records are current, to extend them after it.
    std::optional<std::uint64_t> currentRevision() const;
    // Adds the records just stored under `keys` to the decoded ones when the write was the only change
    // since `before`; otherwise the next read decodes the box anew.
    void appendDecoded(std::optional<std::uint64_t> before, const std::vector<std::int64_t>& keys);
    // The positions in `all`'s entries of the records of `walletId`; none when it has no record.
    static const std::vector<std::size_t>* positionsOf(const Decoded& all, const QString& walletId);

    std::shared_ptr<qvbox::Box> m_box;
    mutable std::optional<Decoded> m_decoded;
};

} // namespace qv
