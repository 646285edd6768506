#include "boxstore/box.h"

#include <qvcommon/cipher.h>
#include <qvcommon/hash.h>
#include <qvcommon/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvbox {

using qvcommon::ByteView;
using qvcommon::SecureBytes;

namespace {

// File layout, stored data:
//   header: "QVBX", format version, flags (bit 0: encrypted), two zero bytes,
//           [encrypted: 12-byte nonce, 16-byte GCM tag of nothing: proves the key],
//           16-byte BLAKE2b of the bytes before it.
//   frame:  marker 0xF5, 4-byte little-endian payload length, payload,
//           16-byte BLAKE2b of marker, length and payload.
//   payload: the ops; in an encrypted box a 12-byte nonce followed by the GCM-sealed ops.
//   ops:    4-byte count, then per op its kind byte, the key (puts, removes, seen-key marks) and, for
//           a put, the 4-byte length and bytes of the encoded value.
constexpr char kMagic[4] = {'Q', 'V', 'B', 'X'};
constexpr std::uint8_t kFormatVersion = 1;
constexpr std::uint8_t kFlagEncrypted = 1;
constexpr std::uint8_t kFrameMarker = 0xF5;
constexpr std::size_t kChecksumSize = 16;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kFrameOverhead = 1 + 4 + kChecksumSize;
constexpr std::size_t kMaxPayload = 256u << 20;
constexpr std::size_t kCompactChunk = 1u << 20;
constexpr std::size_t kCompactMinDead = 64;

enum OpKind : std::uint8_t { opPut = 1, opRemove = 2, opClear = 3, opSeenKey = 4 };
enum KeyTag : std::uint8_t { keyInt = 0, keyText = 1 };

std::string errnoText(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

qvcommon::Bytes checksum(ByteView data) {
    return qvcommon::blake2b(data, kChecksumSize);
}

void putU32(SecureBytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}
void putI64(SecureBytes& out, std::int64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(std::uint8_t(std::uint64_t(v) >> (8 * i)));
}

void writeAll(int fd, ByteView data, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(errnoText("write", path));
        }
        done += std::size_t(n);
    }
}

std::atomic<int> g_failingDirectorySyncs{0};

std::function<void(const std::string&)>& warningSink() {
    static std::function<void(const std::string&)> sink = [](const std::string& message) {
        std::fprintf(stderr, "qvbox: %s\n", message.c_str());
    };
    return sink;
}

void syncDirectory(const std::filesystem::path& dir) {
    if (g_failingDirectorySyncs.load() > 0 && g_failingDirectorySyncs.fetch_sub(1) > 0) {
        errno = EIO;
        throw IoError(errnoText("fsync", dir));
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw IoError(errnoText("open", dir));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw IoError(errnoText("fsync", dir));
}

qvcommon::Bytes readWholeFile(int fd, const std::filesystem::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw IoError(errnoText("stat", path));
    qvcommon::Bytes out(std::size_t(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(errnoText("read", path));
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    out.resize(done);
    return out;
}

std::uint32_t readU32(ByteView b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(b[at + std::size_t(i)]) << (8 * i);
    return v;
}

// The length of a complete, intact frame at `at`, or 0.
std::size_t intactFrameAt(ByteView file, std::size_t at) {
    if (file.size() - at < kFrameOverhead || file[at] != kFrameMarker)
        return 0;
    const std::size_t payload = readU32(file, at + 1);
    if (payload > kMaxPayload || file.size() - at - kFrameOverhead < payload)
        return 0;
    const std::size_t body = 1 + 4 + payload;
    const auto sum = checksum(file.subspan(at, body));
    if (!std::equal(sum.begin(), sum.end(), file.begin() + std::ptrdiff_t(at + body)))
        return 0;
    return body + kChecksumSize;
}

std::string frameAad(const std::string& box) {
    return "qvbox frame " + box;
}
constexpr std::string_view kKeyCheckAad = "qvbox key check";

} // namespace

struct Box::Op {
    std::uint8_t kind;
    Key key;
    SecureBytes value;
};

namespace {

void putKey(SecureBytes& out, const Key& key) {
    if (const auto* i = std::get_if<std::int64_t>(&key)) {
        out.push_back(keyInt);
        putI64(out, *i);
    } else {
        const std::string& s = std::get<std::string>(key);
        out.push_back(keyText);
        putU32(out, std::uint32_t(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
}

Key readKey(BinaryReader& r) {
    const std::uint8_t tag = r.readByte();
    if (tag == keyInt)
        return r.readInt64();
    if (tag == keyText) {
        const auto raw = r.readRaw(r.readUint32());
        return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
    }
    throw FormatError("unknown key tag " + std::to_string(tag));
}

} // namespace

Box::Box(std::string name, std::filesystem::path directory, std::shared_ptr<const TypeRegistry> registry,
         std::optional<SecureBytes> key)
    : m_name(std::move(name)), m_directory(std::move(directory)), m_registry(std::move(registry)),
      m_key(std::move(key)) {}

Box::~Box() {
    close();
}

std::filesystem::path Box::boxPath() const {
    return m_directory / (m_name + ".box");
}
std::filesystem::path Box::tempPath() const {
    return m_directory / (m_name + ".box.tmp");
}
std::filesystem::path Box::lockPath() const {
    return m_directory / (m_name + ".lock");
}

Bytes Box::header() const {
    Bytes h;
    h.reserve(64);
    for (char c : kMagic)
        h.push_back(std::uint8_t(c));
    h.push_back(kFormatVersion);
    h.push_back(m_key ? kFlagEncrypted : 0);
    h.push_back(0);
    h.push_back(0);
    if (m_key) {
        const SecureBytes nonce = qvcommon::secureRandom(kNonceSize);
        const Bytes tag = qvcommon::aesGcmEncrypt(*m_key, nonce, {}, qvcommon::view(kKeyCheckAad));
        h.insert(h.end(), nonce.begin(), nonce.end());
        h.insert(h.end(), tag.begin(), tag.end());
    }
    const auto sum = checksum(h);
    h.insert(h.end(), sum.begin(), sum.end());
    return h;
}

void Box::open() {
    if (m_key && m_key->size() != 32)
        throw BoxError("a box key is 32 bytes");
    m_lockFd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        throw IoError(errnoText("open", lockPath()));
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(m_lockFd);
        m_lockFd = -1;
        if (err == EWOULDBLOCK)
            throw BoxLockedError("box '" + m_name + "' is open elsewhere");
        errno = err;
        throw IoError(errnoText("lock", lockPath()));
    }
    try {
        // A temporary file is what an interrupted compaction leaves; the box file is still whole.
        std::error_code ignored;
        std::filesystem::remove(tempPath(), ignored);
        if (!std::filesystem::exists(boxPath())) {
            writeFileAtomically({header()});
            syncDirectory(m_directory);
        }
        m_fd = ::open(boxPath().c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (m_fd < 0)
            throw IoError(errnoText("open", boxPath()));
        load(readWholeFile(m_fd, boxPath()));
    } catch (...) {
        close();
        throw;
    }
}

void Box::load(const qvcommon::Bytes& file) {
    const ByteView all(file);
    const std::size_t headerSize = 8 + (m_key ? kNonceSize + qvcommon::kAeadTagSize : 0) + kChecksumSize;
    if (file.size() < 8 + kChecksumSize || !std::equal(kMagic, kMagic + 4, file.begin()))
        throw CorruptBoxError(m_name, 0, "not a box file");
    if (file[4] != kFormatVersion)
        throw BoxError("box '" + m_name + "' has unknown format version " + std::to_string(file[4]));
    const bool encrypted = (file[5] & kFlagEncrypted) != 0;
    if (encrypted && !m_key)
        throw BoxError("box '" + m_name + "' is encrypted and needs its key");
    if (!encrypted && m_key)
        throw BoxError("box '" + m_name + "' is not encrypted");
    if (file.size() < headerSize)
        throw CorruptBoxError(m_name, 0, "short header");
    const auto sum = checksum(all.first(headerSize - kChecksumSize));
    if (!std::equal(sum.begin(), sum.end(), file.begin() + std::ptrdiff_t(headerSize - kChecksumSize)))
        throw CorruptBoxError(m_name, 0, "header checksum mismatch");
    if (m_key) {
        try {
            qvcommon::aesGcmDecrypt(*m_key, all.subspan(8, kNonceSize),
                                    all.subspan(8 + kNonceSize, qvcommon::kAeadTagSize),
                                    qvcommon::view(kKeyCheckAad));
        } catch (const qvcommon::CryptoError&) {
            throw WrongKeyError("box '" + m_name + "' was made with another key");
        }
    }

    const std::string aad = frameAad(m_name);
    std::size_t pos = headerSize;
    while (pos < file.size()) {
        const std::size_t length = intactFrameAt(all, pos);
        if (length == 0) {
            // A crash can only cut the last write short. An intact frame further on means this one was
            // damaged afterwards, and dropping it would lose acknowledged data silently.
            for (std::size_t later = pos + 1; later < file.size(); ++later) {
                if (intactFrameAt(all, later) != 0)
                    throw CorruptBoxError(m_name, pos, "record checksum mismatch");
            }
            if (::ftruncate(m_fd, off_t(pos)) != 0 || ::fdatasync(m_fd) != 0)
                throw IoError(errnoText("truncate", boxPath()));
            m_droppedTail = file.size() - pos;
            warningSink()("box '" + m_name + "': dropped " + std::to_string(m_droppedTail) +
                          " bytes of a damaged last record (a write cut short)");
            break;
        }
        const ByteView payload = all.subspan(pos + 5, length - kFrameOverhead);
        std::vector<Op> ops;
        try {
            SecureBytes plain;
            if (m_key) {
                if (payload.size() < kNonceSize)
                    throw FormatError("sealed record too short");
                plain = qvcommon::aesGcmDecrypt(*m_key, payload.first(kNonceSize),
                                                payload.subspan(kNonceSize), qvcommon::view(aad));
            } else {
                plain.assign(payload.begin(), payload.end());
            }
            BinaryReader r(plain);
            const std::uint32_t count = r.readUint32();
            for (std::uint32_t i = 0; i < count; ++i) {
                Op op{r.readByte(), Key{}, {}};
                if (op.kind == opPut || op.kind == opRemove || op.kind == opSeenKey)
                    op.key = readKey(r);
                else if (op.kind != opClear)
                    throw FormatError("unknown record operation " + std::to_string(op.kind));
                if (op.kind == opPut) {
                    const auto raw = r.readRaw(r.readUint32());
                    op.value.assign(raw.begin(), raw.end());
                }
                ops.push_back(std::move(op));
            }
            if (r.availableBytes() != 0)
                throw FormatError("bytes left after the last operation");
        } catch (const CorruptBoxError&) {
            throw;
        } catch (const std::exception& e) {
            // The checksum held, so these bytes were written as they are: not a crash's doing.
            throw CorruptBoxError(m_name, pos, e.what());
        }
        apply(ops);
        pos += length;
    }
    m_size = pos;
}

void Box::apply(const std::vector<Op>& ops) {
    ++m_revision;
    for (const Op& op : ops) {
        switch (op.kind) {
        case opPut: {
            auto [it, inserted] = m_entries.insert_or_assign(op.key, op.value);
            (void)it;
            if (!inserted)
                ++m_dead;
            if (const auto* i = std::get_if<std::int64_t>(&op.key))
                m_nextIntKey = std::max(m_nextIntKey, *i + 1);
            break;
        }
        case opRemove:
            m_dead += m_entries.erase(op.key) ? 2 : 1;
            break;
        case opClear:
            m_dead += m_entries.size() + 1;
            m_entries.clear();
            break;
        case opSeenKey:
            if (const auto* i = std::get_if<std::int64_t>(&op.key))
                m_nextIntKey = std::max(m_nextIntKey, *i + 1);
            ++m_dead;
            break;
        }
    }
}

Bytes Box::frame(const std::vector<Op>& ops) const {
    // Sized once: a wiping buffer grown step by step clears each block it leaves behind.
    std::size_t size = 4;
    for (const Op& op : ops) {
        size += 1 + 1 + 4 + 8 + op.value.size();
        if (const auto* text = std::get_if<std::string>(&op.key))
            size += text->size();
    }
    SecureBytes plain;
    plain.reserve(size);
    putU32(plain, std::uint32_t(ops.size()));
    for (const Op& op : ops) {
        plain.push_back(op.kind);
        if (op.kind != opClear)
            putKey(plain, op.key);
        if (op.kind == opPut) {
            putU32(plain, std::uint32_t(op.value.size()));
            plain.insert(plain.end(), op.value.begin(), op.value.end());
        }
    }
    Bytes payload;
    if (m_key) {
        const SecureBytes nonce = qvcommon::secureRandom(kNonceSize);
        const Bytes sealed = qvcommon::aesGcmEncrypt(*m_key, nonce, plain, qvcommon::view(frameAad(m_name)));
        payload.assign(nonce.begin(), nonce.end());
        payload.insert(payload.end(), sealed.begin(), sealed.end());
    } else {
        payload.assign(plain.begin(), plain.end());
    }
    if (payload.size() > kMaxPayload)
        throw BoxError("change too large for one record");
    Bytes out;
    out.reserve(payload.size() + kFrameOverhead);
    out.push_back(kFrameMarker);
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(std::uint32_t(payload.size()) >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    const auto sum = checksum(out);
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

void Box::append(const std::vector<Op>& ops) {
    requireOpen();
    if (m_failed)
        throw IoError("box '" + m_name + "' could not undo a failed write; reopen it");
    const Bytes f = frame(ops);
    try {
        writeAll(m_fd, f, boxPath());
        if (::fdatasync(m_fd) != 0)
            throw IoError(errnoText("fdatasync", boxPath()));
        // Until the directory holds the compacted file for sure, a crash could bring back the old
        // one and lose this change with it.
        if (m_directorySyncPending) {
            syncDirectory(m_directory);
            m_directorySyncPending = false;
        }
    } catch (...) {
        // Take the partial frame back, so the next frame does not follow garbage.
        if (::ftruncate(m_fd, off_t(m_size)) != 0 || ::fdatasync(m_fd) != 0)
            m_failed = true;
        throw;
    }
    m_size += f.size();
    apply(ops);
    compactIfWasteful();
}

void Box::compactIfWasteful() {
    if (m_dead < std::max(kCompactMinDead, m_entries.size()) || m_dead < m_compactAfter)
        return;
    try {
        compactLocked();
    } catch (const std::exception&) {
        // The old file is still whole; try again after as many more changes.
        m_compactAfter = m_dead * 2;
    }
}

void Box::writeFileAtomically(const std::vector<Bytes>& parts) {
    const auto tmp = tempPath();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw IoError(errnoText("open", tmp));
    try {
        for (const Bytes& part : parts)
            writeAll(fd, part, tmp);
        if (::fsync(fd) != 0)
            throw IoError(errnoText("fsync", tmp));
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    // Some file systems report a failed write-back only here.
    if (::close(fd) != 0) {
        const std::string message = errnoText("close", tmp);
        ::unlink(tmp.c_str());
        throw IoError(message);
    }
    if (::rename(tmp.c_str(), boxPath().c_str()) != 0) {
        const std::string message = errnoText("rename", tmp);
        ::unlink(tmp.c_str());
        throw IoError(message);
    }
}

void Box::compactLocked() {
    requireOpen();
    std::vector<Bytes> parts{header()};
    std::vector<Op> chunk;
    std::size_t chunkBytes = 0;
    std::int64_t maxLive = -1;
    bool anyInt = false;
    for (const auto& [key, value] : m_entries) {
        if (const auto* i = std::get_if<std::int64_t>(&key)) {
            maxLive = anyInt ? std::max(maxLive, *i) : *i;
            anyInt = true;
        }
        chunk.push_back(Op{opPut, key, value});
        chunkBytes += value.size();
        if (chunkBytes >= kCompactChunk) {
            parts.push_back(frame(chunk));
            chunk.clear();
            chunkBytes = 0;
        }
    }
    // Keys handed out by add() stay used even when their entries are gone.
    if (m_nextIntKey > 0 && (!anyInt || maxLive + 1 < m_nextIntKey))
        chunk.push_back(Op{opSeenKey, Key{m_nextIntKey - 1}, {}});
    if (!chunk.empty())
        parts.push_back(frame(chunk));

    writeFileAtomically(parts);
    // From the rename on, the name holds the new file: whatever fails next, the box must not go on
    // writing to the old one, whose changes nobody would ever read again.
    const int fd = ::open(boxPath().c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        m_failed = true;
        throw IoError(errnoText("open", boxPath()));
    }
    ::close(m_fd);
    m_fd = fd;
    m_size = 0;
    for (const Bytes& part : parts)
        m_size += part.size();
    m_dead = 0;
    m_compactAfter = 0;
    m_failed = false;
    m_directorySyncPending = true;
    syncDirectory(m_directory);
    m_directorySyncPending = false;
}

void Box::requireOpen() const {
    if (m_fd < 0)
        throw BoxError("box '" + m_name + "' is closed");
}

bool Box::isOpen() const {
    std::lock_guard lock(m_mutex);
    return m_fd >= 0;
}

std::size_t Box::size() const {
    std::lock_guard lock(m_mutex);
    requireOpen();
    return m_entries.size();
}

std::uint64_t Box::revision() const {
    std::lock_guard lock(m_mutex);
    requireOpen();
    return m_revision;
}

bool Box::containsKey(const Key& key) const {
    std::lock_guard lock(m_mutex);
    requireOpen();
    return m_entries.count(key) != 0;
}

std::optional<Value> Box::get(const Key& key) const {
    SecureBytes encoded;
    {
        std::lock_guard lock(m_mutex);
        requireOpen();
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        encoded = it->second;
    }
    return decodeValue(encoded, m_registry.get());
}

std::vector<Key> Box::keys() const {
    std::lock_guard lock(m_mutex);
    requireOpen();
    std::vector<Key> out;
    out.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        out.push_back(entry.first);
    return out;
}

std::vector<Value> Box::values() const {
    std::vector<SecureBytes> encoded;
    {
        std::lock_guard lock(m_mutex);
        requireOpen();
        for (const auto& entry : m_entries)
            encoded.push_back(entry.second);
    }
    std::vector<Value> out;
    out.reserve(encoded.size());
    for (const auto& e : encoded)
        out.push_back(decodeValue(e, m_registry.get()));
    return out;
}

void Box::put(const Key& key, const Value& value) {
    putAll({{key, value}});
}

void Box::putAll(const std::vector<std::pair<Key, Value>>& entries) {
    // Encode first: a value that cannot be written fails before anything reaches the file.
    std::vector<Op> ops;
    ops.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        const Bytes encoded = encodeValue(value, m_registry.get());
        ops.push_back(Op{opPut, key, SecureBytes(encoded.begin(), encoded.end())});
    }
    {
        std::lock_guard lock(m_mutex);
        append(ops);
    }
    std::vector<BoxChange> changes;
    changes.reserve(entries.size());
    for (const auto& [key, value] : entries)
        changes.push_back(BoxChange{key, false, value});
    announce(changes);
}

std::int64_t Box::add(const Value& value) {
    const Bytes encoded = encodeValue(value, m_registry.get());
    std::int64_t key = 0;
    {
        std::lock_guard lock(m_mutex);
        requireOpen();
        key = m_nextIntKey;
        append({Op{opPut, Key{key}, SecureBytes(encoded.begin(), encoded.end())}});
    }
    announce({BoxChange{Key{key}, false, value}});
    return key;
}

std::vector<std::int64_t> Box::addAll(const std::vector<Value>& values) {
    std::vector<Bytes> encoded;
    encoded.reserve(values.size());
    for (const Value& value : values)
        encoded.push_back(encodeValue(value, m_registry.get()));
    std::vector<std::int64_t> keys;
    {
        std::lock_guard lock(m_mutex);
        requireOpen();
        std::vector<Op> ops;
        for (const Bytes& bytes : encoded) {
            keys.push_back(m_nextIntKey + std::int64_t(keys.size()));
            ops.push_back(Op{opPut, Key{keys.back()}, SecureBytes(bytes.begin(), bytes.end())});
        }
        if (!ops.empty())
            append(ops);
    }
    std::vector<BoxChange> changes;
    for (std::size_t i = 0; i < keys.size(); ++i)
        changes.push_back(BoxChange{Key{keys[i]}, false, values[i]});
    announce(changes);
    return keys;
}

void Box::remove(const Key& key) {
    removeAll({key});
}

void Box::removeAll(const std::vector<Key>& keys) {
    std::vector<BoxChange> changes;
    {
        std::lock_guard lock(m_mutex);
        requireOpen();
        std::vector<Op> ops;
        for (const Key& key : keys) {
            if (m_entries.count(key)) {
                ops.push_back(Op{opRemove, key, {}});
                changes.push_back(BoxChange{key, true, Value()});
            }
        }
        if (!ops.empty())
            append(ops);
    }
    announce(changes);
}

std::vector<std::int64_t> Box::replaceAll(const std::vector<Key>& removed, const std::vector<Value>& values) {
    std::vector<Bytes> encoded;
    encoded.reserve(values.size());
    for (const Value& value : values)
        encoded.push_back(encodeValue(value, m_registry.get()));
    std::vector<BoxChange> changes;
    std::vector<std::int64_t> keys;
    {
        std::lock_guard lock(m_mutex);
        requireOpen();
        std::vector<Op> ops;
        std::set<Key> seen;
        for (const Key& key : removed) {
            if (m_entries.count(key) && seen.insert(key).second) {
                ops.push_back(Op{opRemove, key, {}});
                changes.push_back(BoxChange{key, true, Value()});
            }
        }
        for (const Bytes& bytes : encoded) {
            keys.push_back(m_nextIntKey + std::int64_t(keys.size()));
            ops.push_back(Op{opPut, Key{keys.back()}, SecureBytes(bytes.begin(), bytes.end())});
        }
        if (!ops.empty())
            append(ops);
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        changes.push_back(BoxChange{Key{keys[i]}, false, values[i]});
    announce(changes);
    return keys;
}

void Box::clear() {
    std::vector<BoxChange> changes;
    {
        std::lock_guard lock(m_mutex);
        requireOpen();
        if (m_entries.empty())
            return;
        for (const auto& entry : m_entries)
            changes.push_back(BoxChange{entry.first, true, Value()});
        append({Op{opClear, Key{}, {}}});
    }
    announce(changes);
}

std::uint64_t Box::watch(Watcher watcher) {
    std::lock_guard lock(m_watchMutex);
    const std::uint64_t id = m_nextWatcher++;
    m_watchers.emplace(id, std::make_shared<const Watcher>(std::move(watcher)));
    return id;
}

void Box::unwatch(std::uint64_t id) {
    std::lock_guard lock(m_watchMutex);
    m_watchers.erase(id);
}

void Box::announce(const std::vector<BoxChange>& changes) const {
    if (changes.empty())
        return;
    for (const BoxChange& change : changes) {
        // Taken afresh for every change: a watcher that ends another one (or itself) is heeded.
        std::vector<std::pair<std::uint64_t, std::shared_ptr<const Watcher>>> watchers;
        {
            std::lock_guard lock(m_watchMutex);
            watchers.assign(m_watchers.begin(), m_watchers.end());
        }
        for (const auto& [id, watcher] : watchers) {
            bool stillWatching = false;
            {
                std::lock_guard lock(m_watchMutex);
                stillWatching = m_watchers.count(id) != 0;
            }
            if (stillWatching)
                (*watcher)(change);
        }
    }
}

void Box::compact() {
    std::lock_guard lock(m_mutex);
    compactLocked();
}

void Box::close() {
    std::lock_guard lock(m_mutex);
    ++m_revision;
    if (m_fd >= 0 && m_directorySyncPending) {
        try {
            syncDirectory(m_directory);
        } catch (const IoError& e) {
            warningSink()("box '" + m_name + "': its last changes may not survive a crash: " + e.what());
        }
        m_directorySyncPending = false;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
    m_lockFd = -1;
    m_entries.clear();
}

// ---------------------------------------------------------------------------------------------------

namespace {

std::string boxFileName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw BoxError("not a valid box name: '" + name + "'");
    std::string lower = name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

void BoxStore::setWarningHandler(std::function<void(const std::string&)> handler) {
    warningSink() = std::move(handler);
}

bool boxFileHasRecords(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size < 8)
        return false;
    std::uint8_t head[8] = {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (n != ssize_t(sizeof head) || !std::equal(kMagic, kMagic + 4, head))
        return false;
    const std::size_t headerSize =
        8 + ((head[5] & kFlagEncrypted) ? kNonceSize + qvcommon::kAeadTagSize : 0) + kChecksumSize;
    return size > headerSize;
}

namespace testing {
void failDirectorySyncs(int count) {
    g_failingDirectorySyncs = count;
}
} // namespace testing

BoxStore::BoxStore(std::filesystem::path directory)
    : m_directory(std::move(directory)), m_registry(std::make_shared<TypeRegistry>()) {
    std::error_code ec;
    std::filesystem::create_directories(m_directory, ec);
    if (ec)
        throw IoError("create " + m_directory.string() + ": " + ec.message());
}

BoxStore::~BoxStore() {
    closeAll();
}

void BoxStore::registerAdapter(std::shared_ptr<const TypeAdapter> adapter) {
    m_registry->registerAdapter(std::move(adapter));
}

bool BoxStore::isAdapterRegistered(std::uint32_t typeId) const {
    return m_registry->isAdapterRegistered(typeId);
}

std::shared_ptr<Box> BoxStore::openBox(const std::string& name, std::optional<SecureBytes> key) {
    const std::string file = boxFileName(name);
    std::lock_guard lock(m_mutex);
    if (const auto it = m_open.find(file); it != m_open.end()) {
        const auto& box = it->second;
        if (box->isEncrypted() != key.has_value())
            throw BoxError("box '" + file + "' is already open " +
                           (box->isEncrypted() ? "encrypted" : "not encrypted"));
        if (key && *key != *box->m_key)
            throw WrongKeyError("box '" + file + "' is open under another key");
        return box;
    }
    std::shared_ptr<Box> box(new Box(file, m_directory, m_registry, std::move(key)));
    box->open();
    m_open.emplace(file, box);
    return box;
}

bool BoxStore::isBoxOpen(const std::string& name) const {
    const std::string file = boxFileName(name);
    std::lock_guard lock(m_mutex);
    return m_open.count(file) != 0;
}

std::shared_ptr<Box> BoxStore::box(const std::string& name) const {
    const std::string file = boxFileName(name);
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(file);
    if (it == m_open.end())
        throw BoxError("box '" + file + "' is not open");
    return it->second;
}

bool BoxStore::boxExists(const std::string& name) const {
    return std::filesystem::exists(m_directory / (boxFileName(name) + ".box"));
}

void BoxStore::closeBox(const std::string& name) {
    const std::string file = boxFileName(name);
    std::shared_ptr<Box> box;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_open.find(file);
        if (it == m_open.end())
            return;
        box = it->second;
        m_open.erase(it);
    }
    box->close();
}

void BoxStore::deleteBoxFromDisk(const std::string& name) {
    const std::string file = boxFileName(name);
    closeBox(name);
    for (const char* suffix : {".box", ".box.tmp", ".lock"}) {
        std::error_code ec;
        std::filesystem::remove(m_directory / (file + suffix), ec);
        if (ec)
            throw IoError("delete " + (m_directory / (file + suffix)).string() + ": " + ec.message());
    }
    syncDirectory(m_directory);
}

void BoxStore::closeAll() {
    std::map<std::string, std::shared_ptr<Box>> open;
    {
        std::lock_guard lock(m_mutex);
        open.swap(m_open);
    }
    for (auto& [name, box] : open)
        box->close();
}

} // namespace qvbox
