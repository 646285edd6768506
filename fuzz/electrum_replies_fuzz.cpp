// What an Electrum server sends, read into replies. Nothing may crash or grow without bound, the
// replies may not depend on how the stream was cut into chunks (the input is read once whole and once
// in pieces whose sizes come from the input itself), and a line read as a reply is what the JSON reader
// makes of that whole line, decoded entries written back.

#include "wallets/bitcoin/electrum/electrum_reply_reader.h"

#include <QJsonDocument>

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
        const auto* va = std::get_if<qv::ElectrumMessage>(&a[i]);
        const auto* vb = std::get_if<qv::ElectrumMessage>(&b[i]);
        if (bool(va) != bool(vb))
            return false;
        if (va) {
            if (va->json != vb->json || !(va->json.isObject() || va->json.isArray()) ||
                va->toJson() != vb->toJson())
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

    // Each line on its own, as the JSON reader reads it.
    for (const QByteArray& line : stream.split('\n')) {
        if (line.size() > kMaxLine)
            continue;
        qv::ElectrumReplyReader single(kMaxLine);
        const auto replies = single.feed(line + '\n');
        if (replies.size() > 1)
            std::abort();
        if (replies.empty() || !std::holds_alternative<qv::ElectrumMessage>(replies[0]))
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
        if (error.error != QJsonParseError::NoError)
            std::abort(); // read as a reply what is no JSON
        const QJsonValue whole =
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        if (std::get<qv::ElectrumMessage>(replies[0]).toJson() != whole)
            std::abort();
    }
    return 0;
}
