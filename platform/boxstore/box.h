#pragma once
// Stands in for the embedded typed box store the application keeps small records in: named boxes of
// keyed values, one append-only file per box, optionally encrypted; no lazy boxes. Every change is
// announced to the box's watchers once it is on the disk.
//
// A box file is a header followed by frames. Each frame is one atomic change (puts, deletes, a clear)
// with its own checksum, written and flushed to the disk before the call returns. On open the frames
// are replayed: a damaged last frame is what a crash mid-write leaves and is dropped; damage with
// intact frames after it is reported as CorruptBoxError. Superseded frames are compacted away by
// rewriting the file to a temporary one and renaming it over the old.
// An encrypted box (AES-256-GCM under a 32-byte key) seals each frame's contents, keys included.

#include "boxstore/codec.h"

#include <qvcommon/bytes.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvbox {

// Integers sort before texts; each kind in its natural order.
using Key = std::variant<std::int64_t, std::string>;

// One change of a box as its watchers hear it: a value put under `key`, or the removal of that key
// (a clear removes every key it held).
struct BoxChange {
    Key key;
    bool deleted = false;
    Value value; // null for a removal
};

class Box {
public:
    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const std::string& name() const { return m_name; }
    bool isEncrypted() const { return m_key.has_value(); }
    bool isOpen() const;

    std::size_t size() const;
    // Moves with every change of the contents: readers that keep decoded values use them while it
    // stays the same.
    std::uint64_t revision() const;
    bool containsKey(const Key& key) const;
    // Decodes the stored value; throws FormatError when an object's type has no adapter.
    std::optional<Value> get(const Key& key) const;
    std::vector<Key> keys() const;
    std::vector<Value> values() const;

    // Each call is one atomic change, on the disk when it returns. A failed write throws IoError and
    // changes neither the file nor the box.
    void put(const Key& key, const Value& value);
    void putAll(const std::vector<std::pair<Key, Value>>& entries);
    // Stores under the next integer key: one more than the largest integer key this box has seen.
    std::int64_t add(const Value& value);
    // Several values under consecutive next keys, as one change.
    std::vector<std::int64_t> addAll(const std::vector<Value>& values);
    void remove(const Key& key);
    void removeAll(const std::vector<Key>& keys);
    // Removes `removed` and stores `values` under consecutive next keys, as one change: a crash leaves
    // either the box before or the box after, never one without the records (a reorder of records that
    // must keep their order in the box). The removals are announced first.
    std::vector<std::int64_t> replaceAll(const std::vector<Key>& removed, const std::vector<Value>& values);
    void clear();

    // Rewrites the file with only the live entries.
    void compact();

    // Every change made through this box after it is on the disk, in order, on the thread that made
    // it, after the box's lock is released (a watcher may read or write the box). A change that
    // failed is not announced. Watchers stay through close and reopen; unwatch ends one.
    using Watcher = std::function<void(const BoxChange&)>;
    std::uint64_t watch(Watcher watcher);
    void unwatch(std::uint64_t id);
    void close();

    // What opening found and dropped at the end of the file (a write cut short); 0 when nothing.
    std::uint64_t droppedTailBytes() const { return m_droppedTail; }

private:
    friend class BoxStore;
    struct Op;

    Box(std::string name, std::filesystem::path directory, std::shared_ptr<const TypeRegistry> registry,
        std::optional<qvcommon::SecureBytes> key);
    void open();
    void load(const qvcommon::Bytes& file);
    void apply(const std::vector<Op>& ops);
    void append(const std::vector<Op>& ops);
    Bytes frame(const std::vector<Op>& ops) const;
    Bytes header() const;
    void writeFileAtomically(const std::vector<Bytes>& parts);
    void compactIfWasteful();
    void compactLocked();
    void requireOpen() const;
    void announce(const std::vector<BoxChange>& changes) const;

    std::filesystem::path boxPath() const;
    std::filesystem::path tempPath() const;
    std::filesystem::path lockPath() const;

    const std::string m_name; // lower case; also the file name
    const std::filesystem::path m_directory;
    const std::shared_ptr<const TypeRegistry> m_registry;
    const std::optional<qvcommon::SecureBytes> m_key;

    mutable std::mutex m_mutex;
    int m_fd = -1;
    int m_lockFd = -1;
    bool m_failed = false;               // a write could not be undone; no further writes until reopened
    bool m_directorySyncPending = false; // a compaction's rename is not known to be on the disk yet
    std::map<Key, qvcommon::SecureBytes> m_entries; // encoded values
    std::int64_t m_nextIntKey = 0;
    std::uint64_t m_revision = 0;
    std::size_t m_size = 0; // bytes of the file that hold intact frames
    std::size_t m_dead = 0; // stored changes that later ones made obsolete
    std::size_t m_compactAfter = 0;
    std::uint64_t m_droppedTail = 0;

    mutable std::mutex m_watchMutex;
    std::map<std::uint64_t, std::shared_ptr<const Watcher>> m_watchers;
    std::uint64_t m_nextWatcher = 1;
};

// The boxes of one directory and the type registry their values use.
class BoxStore {
public:
    // The directory is created when missing.
    explicit BoxStore(std::filesystem::path directory);
    // Where every box store reports what it repaired on its own (a dropped damaged tail); standard
    // error until set. Process-wide.
    static void setWarningHandler(std::function<void(const std::string& message)> handler);
    ~BoxStore();

    const std::filesystem::path& directory() const { return m_directory; }

    void registerAdapter(std::shared_ptr<const TypeAdapter> adapter);
    bool isAdapterRegistered(std::uint32_t typeId) const;
    const std::shared_ptr<TypeRegistry>& registry() const { return m_registry; }

    // Opens the box (creating its file when missing), or returns it when already open. Names are
    // case-insensitive. A key opens an encrypted box and must be 32 bytes; opening an existing box
    // with a different key throws WrongKeyError, with or without a key against the way it was made
    // throws BoxError.
    std::shared_ptr<Box> openBox(const std::string& name,
                                 std::optional<qvcommon::SecureBytes> key = std::nullopt);
    bool isBoxOpen(const std::string& name) const;
    // The open box; throws BoxError when it is not open.
    std::shared_ptr<Box> box(const std::string& name) const;
    bool boxExists(const std::string& name) const;
    void closeBox(const std::string& name);
    // Closes the box when open and deletes its files.
    void deleteBoxFromDisk(const std::string& name);
    void closeAll();

private:
    std::filesystem::path m_directory;
    std::shared_ptr<TypeRegistry> m_registry;
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Box>> m_open;
};

// True when the file is a box file with anything after its header: some installation wrote records
// to it (later ones may have removed them again). False for a missing, empty or foreign file.
bool boxFileHasRecords(const std::filesystem::path& file);

namespace testing {
// The next `count` directory flushes fail with EIO, as a failing disk makes them: for tests only.
void failDirectorySyncs(int count);
} // namespace testing

} // namespace qvbox
