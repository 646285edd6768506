// What an Electrum server sends, read into replies. Nothing may crash or grow without bound, and the
// replies may not depend on how the stream was cut into chunks: the input is read once whole and once
// in pieces whose sizes come from the input itself.

#include "wallets/bitcoin/electrum/electrum_reply_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Small enough for the fuzzer to reach over-long lines, not below the id search window.
constexpr qsizetype kMaxLine = 512;

bool same(const std::vector<qv::ElectrumReply>& a, const std::vector<qv::ElectrumReply>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto* va = std::get_if<QJsonValue>(&a[i]);
        const auto* vb = std::get_if<QJsonValue>(&b[i]);
        if (bool(va) != bool(vb))
            return false;
        if (va) {
            if (*va != *vb || !(va->isObject() || va->isArray()))
                return false;
            continue;
        }
        const auto& ua = std::get<qv::ElectrumUnreadableReply>(a[i]);
        const auto& ub = std::get<qv::ElectrumUnreadableReply>(b[i]);
        if (ua.reason != ub.reason || ua.id != ub.id || ua.isBatch != ub.isBatch)
            return false;
        if (ua.id && (ua.id->isEmpty() || ua.id->size() > 9))
            return false;
    }
    return true;
}

void append(std::vector<qv::ElectrumReply>& to, std::vector<qv::ElectrumReply> more) {
    for (auto& r : more)
        to.push_back(std::move(r));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));

    qv::ElectrumReplyReader whole(kMaxLine);
    const std::vector<qv::ElectrumReply> once = whole.feed(stream);

    qv::ElectrumReplyReader pieces(kMaxLine);
    std::vector<qv::ElectrumReply> inPieces;
    qsizetype at = 0;
    std::size_t step = 0;
    while (at < stream.size()) {
        const qsizetype length = 1 + qsizetype(data[step++ % size]) * 7;
        append(inPieces, pieces.feed(stream.mid(at, length)));
        at += length;
    }
    if (!same(once, inPieces))
        std::abort();
    return 0;
}
