#include "hardware/ledger_litecoin/litecoin_transformer.h"

#include "core_services/print_v.h"
#include "qvcommon/encoding.h"

namespace qv::ledger_litecoin {

namespace {

QString statusText(std::uint8_t sw1, std::uint8_t sw2) {
    const Bytes status{sw1, sw2};
    return QString::fromStdString(qvcommon::toHex(status));
}

QString noResponse() {
    return QStringLiteral("No response data from Ledger.");
}

} // namespace

Bytes LitecoinTransformer::onTransform(const std::vector<Bytes>& replies) const {
    QString line = QStringLiteral("[Ledger] <= [");
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (i > 0)
            line += QStringLiteral(", ");
        line += QString::fromStdString(qvcommon::toHex(replies[i]));
    }
    line += QStringLiteral("]");
    printV(line);

    // A device that answered nothing at all has not said success either.
    if (replies.empty() || replies.back().empty())
        throw LitecoinLedgerException(noResponse());
    const Bytes& last = replies.back();
    if (last.size() != 2) {
        Bytes all;
        for (const Bytes& r : replies)
            all.insert(all.end(), r.begin(), r.end());
        return all;
    }
    if (last[0] == 0x90 && last[1] == 0x00)
        return {};
    throw LitecoinLedgerException(statusText(last[0], last[1]));
}

const LitecoinTransformer& litecoinTransformer() {
    static const LitecoinTransformer instance;
    return instance;
}

Bytes withoutSuccessStatus(ByteView reply) {
    if (reply.size() < 2)
        throw LitecoinLedgerException(noResponse());
    const std::uint8_t sw1 = reply[reply.size() - 2];
    const std::uint8_t sw2 = reply[reply.size() - 1];
    if (sw1 != 0x90 || sw2 != 0x00)
        throw LitecoinLedgerException(statusText(sw1, sw2));
    return Bytes(reply.begin(), reply.end() - 2);
}

} // namespace qv::ledger_litecoin
