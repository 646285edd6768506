#include "age/age.h"

#include "qvcommon/cipher.h"
#include "qvcommon/hash.h"
#include "qvcommon/random.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace qvage {

using qvcommon::ByteView;
using qvcommon::Bytes;
using qvcommon::CryptoError;
using qvcommon::SecureBytes;

namespace {

constexpr std::string_view kVersionLine = "age-encryption.org/v1\n";
constexpr std::string_view kScryptLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t kFileKeySize = 16;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 16;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kColumns = 64;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int alphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

[[noreturn]] void headerError(const std::string& what) { throw AgeError(AgeError::Kind::Header, what); }
[[noreturn]] void payloadError(const std::string& what) { throw AgeError(AgeError::Kind::Payload, what); }

struct Stanza {
    std::vector<std::string> args; // args[0] is the recipient type
    Bytes body;
};

struct Header {
    std::vector<Stanza> stanzas;
    std::size_t macCovered = 0; // bytes up to and including "---"
    Bytes mac;
    std::size_t end = 0; // first payload byte
};

bool isVchar(char c) { return c >= 0x21 && c <= 0x7e; }

// Returns the line starting at pos without its LF, moving pos past the LF; a missing LF is a
// truncated header.
std::string_view nextLine(std::string_view text, std::size_t& pos) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) headerError("age header is truncated");
    std::string_view line = text.substr(pos, lf - pos);
    pos = lf + 1;
    return line;
}

Bytes decodeField(std::string_view text, const char* what) {
    try {
        return base64DecodeCanonical(text);
    } catch (const CryptoError&) {
        headerError(std::string("age header has a malformed ") + what);
    }
}

Header parseHeader(ByteView file) {
    std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (!text.starts_with(kVersionLine)) {
        if (text.starts_with("-----BEGIN AGE ENCRYPTED FILE-----"))
            headerError("armoured age files are not accepted");
        headerError("not an age v1 file");
    }
    Header h;
    std::size_t pos = kVersionLine.size();
    for (;;) {
        if (pos >= text.size()) headerError("age header is truncated");
        std::size_t lineStart = pos;
        std::string_view line = nextLine(text, pos);
        if (line.starts_with("---")) {
            if (h.stanzas.empty()) headerError("age header has no recipient");
            if (line.size() != 4 + 43 || line[3] != ' ') headerError("age header MAC line is malformed");
            h.macCovered = lineStart + 3;
            h.mac = decodeField(line.substr(4), "MAC");
            h.end = pos;
            return h;
        }
        if (!line.starts_with("-> ")) headerError("age header has a malformed line");
        Stanza s;
        std::string_view rest = line.substr(3);
        for (;;) {
            std::size_t sp = rest.find(' ');
            std::string_view arg = rest.substr(0, sp);
            if (arg.empty()) headerError("age stanza has an empty argument");
            for (char c : arg)
                if (!isVchar(c)) headerError("age stanza argument has a forbidden character");
            s.args.emplace_back(arg);
            if (sp == std::string_view::npos) break;
            rest = rest.substr(sp + 1);
        }
        std::string body;
        for (;;) {
            std::string_view bodyLine = nextLine(text, pos);
            if (bodyLine.size() > kColumns) headerError("age stanza body line is too long");
            body.append(bodyLine);
            if (bodyLine.size() < kColumns) break;
        }
        s.body = decodeField(body, "stanza body");
        h.stanzas.push_back(std::move(s));
    }
}

// ^[1-9][0-9]*$, read without overflow: anything longer than two digits is over every limit we allow.
int parseWorkFactor(std::string_view text, int maxWorkFactor) {
    if (text.empty() || text.size() > 2 || text[0] < '1' || text[0] > '9')
        headerError("age scrypt work factor is malformed");
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') headerError("age scrypt work factor is malformed");
        value = value * 10 + (c - '0');
    }
    if (value > maxWorkFactor) headerError("age scrypt work factor is too high");
    return value;
}

SecureBytes wrapKey(ByteView passphrase, ByteView salt, int workFactor) {
    Bytes fullSalt(kScryptLabel.begin(), kScryptLabel.end());
    fullSalt.insert(fullSalt.end(), salt.begin(), salt.end());
    return qvcommon::scrypt(passphrase, fullSalt, std::uint64_t{1} << workFactor, 8, 1, 32);
}

std::array<std::uint8_t, 12> chunkNonce(std::uint64_t counter, bool last) {
    std::array<std::uint8_t, 12> n{};
    for (int i = 0; i < 8; ++i) n[10 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
    n[11] = last ? 1 : 0;
    return n;
}

const std::array<std::uint8_t, 12> kZeroNonce{};

} // namespace

std::string base64Encode(ByteView data) {
    std::string out;
    out.reserve((data.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        for (int k = 3; k >= 0; --k) out.push_back(kAlphabet[(v >> (6 * k)) & 63]);
    }
    std::size_t left = data.size() - i;
    if (left == 1) {
        std::uint32_t v = std::uint32_t{data[i]} << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
    } else if (left == 2) {
        std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
    }
    return out;
}

Bytes base64DecodeCanonical(std::string_view text) {
    if (text.size() % 4 == 1) throw CryptoError("base64: impossible length");
    Bytes out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = alphabetIndex(c);
        if (v < 0) throw CryptoError("base64: character outside the alphabet");
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    if (acc != 0) throw CryptoError("base64: non-canonical trailing bits");
    return out;
}

Bytes encrypt(ByteView passphrase, ByteView data, int workFactor) {
    if (workFactor < 1 || workFactor > kMaxWorkFactor) throw CryptoError("age: scrypt work factor out of range");
    SecureBytes fileKey = qvcommon::secureRandom(kFileKeySize);
    SecureBytes salt = qvcommon::secureRandom(kSaltSize);
    SecureBytes key = wrapKey(passphrase, salt, workFactor);
    Bytes body = qvcommon::chacha20Poly1305Encrypt(key, kZeroNonce, fileKey);

    std::string header(kVersionLine);
    header += "-> scrypt " + base64Encode(salt) + " " + std::to_string(workFactor) + "\n";
    std::string encodedBody = base64Encode(body);
    for (std::size_t i = 0; i < encodedBody.size(); i += kColumns) header += encodedBody.substr(i, kColumns) + "\n";
    if (encodedBody.size() % kColumns == 0) header += "\n";
    header += "---";
    SecureBytes macKey = qvcommon::hkdfSha256(fileKey, {}, qvcommon::view("header"), 32);
    qvcommon::Hash256 mac = qvcommon::hmacSha256(macKey, qvcommon::view(header));
    header += " " + base64Encode(mac) + "\n";

    Bytes out(header.begin(), header.end());
    SecureBytes nonce = qvcommon::secureRandom(kNonceSize);
    out.insert(out.end(), nonce.begin(), nonce.end());
    SecureBytes payloadKey = qvcommon::hkdfSha256(fileKey, nonce, qvcommon::view("payload"), 32);
    out.reserve(out.size() + data.size() + (data.size() / kChunkSize + 1) * kTagSize);
    std::uint64_t counter = 0;
    std::size_t offset = 0;
    do {
        std::size_t n = std::min(kChunkSize, data.size() - offset);
        bool last = offset + n == data.size();
        Bytes sealed = qvcommon::chacha20Poly1305Encrypt(payloadKey, chunkNonce(counter, last),
                                                         data.subspan(offset, n));
        out.insert(out.end(), sealed.begin(), sealed.end());
        offset += n;
        ++counter;
    } while (offset < data.size());
    return out;
}

SecureBytes decrypt(ByteView passphrase, ByteView file, int maxWorkFactor) {
    Header h = parseHeader(file);

    const Stanza* scrypt = nullptr;
    for (const Stanza& s : h.stanzas)
        if (s.args[0] == "scrypt") scrypt = &s;
    if (!scrypt) throw AgeError(AgeError::Kind::NoMatch, "age file has no passphrase recipient");
    if (h.stanzas.size() != 1) headerError("age passphrase recipient must be the only recipient");
    if (scrypt->args.size() != 3) headerError("age scrypt stanza must have two arguments");
    Bytes salt = decodeField(scrypt->args[1], "scrypt salt");
    if (salt.size() != kSaltSize) headerError("age scrypt salt must be 16 bytes");
    int workFactor = parseWorkFactor(scrypt->args[2], maxWorkFactor);
    // The length is checked before any decryption so a wrong size never reaches the cipher.
    if (scrypt->body.size() != kFileKeySize + kTagSize) headerError("age scrypt stanza body must be 32 bytes");

    SecureBytes fileKey;
    {
        SecureBytes key = wrapKey(passphrase, salt, workFactor);
        try {
            fileKey = qvcommon::chacha20Poly1305Decrypt(key, kZeroNonce, scrypt->body);
        } catch (const CryptoError&) {
            throw AgeError(AgeError::Kind::NoMatch, "incorrect passphrase");
        }
    }

    SecureBytes macKey = qvcommon::hkdfSha256(fileKey, {}, qvcommon::view("header"), 32);
    qvcommon::Hash256 mac = qvcommon::hmacSha256(macKey, file.first(h.macCovered));
    if (h.mac.size() != mac.size() || CRYPTO_memcmp(mac.data(), h.mac.data(), mac.size()) != 0)
        headerError("age header MAC does not match");

    ByteView payload = file.subspan(h.end);
    if (payload.size() < kNonceSize) payloadError("age payload is truncated");
    SecureBytes payloadKey = qvcommon::hkdfSha256(fileKey, payload.first(kNonceSize), qvcommon::view("payload"), 32);
    payload = payload.subspan(kNonceSize);
    if (payload.size() < kTagSize) payloadError("age payload is truncated");

    SecureBytes out;
    out.reserve(payload.size());
    std::uint64_t counter = 0;
    constexpr std::size_t kSealedChunk = kChunkSize + kTagSize;
    while (!payload.empty()) {
        std::size_t n = std::min(kSealedChunk, payload.size());
        bool last = n == payload.size();
        if (n < kTagSize) payloadError("age payload is truncated");
        if (last && n == kTagSize && counter > 0) payloadError("age payload ends with an empty chunk");
        SecureBytes plain;
        try {
            plain = qvcommon::chacha20Poly1305Decrypt(payloadKey, chunkNonce(counter, last), payload.first(n));
        } catch (const CryptoError&) {
            // A full chunk at the very end that does not open as the last one means the file was cut
            // at a chunk boundary.
            payloadError(last ? "age payload is truncated or damaged" : "age payload chunk is damaged");
        }
        out.insert(out.end(), plain.begin(), plain.end());
        payload = payload.subspan(n);
        ++counter;
    }
    return out;
}

} // namespace qvage
