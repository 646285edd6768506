#include "hardware/ledger_ethereum/ethereum_transformer.h"

#include "core/qova_exception.h"
#include "qvcommon/encoding.h"

namespace qv::ledger_ethereum {

qvcommon::Bytes EthereumTransformer::onTransform(const std::vector<qvcommon::Bytes>& replies) const {
    if (replies.empty())
        throw QovaException(QStringLiteral("No response data from Ledger."));
    const qvcommon::Bytes& last = replies.back();
    if (last.size() != 2) {
        qvcommon::Bytes joined;
        for (const qvcommon::Bytes& reply : replies)
            if (reply.size() >= 2)
                joined.insert(joined.end(), reply.begin(), reply.end() - 2);
        return joined;
    }
    if (last[0] == 0x90 && last[1] == 0x00)
        return {};
    throw QovaException(QString::fromStdString(qvcommon::toHex(last)));
}

} // namespace qv::ledger_ethereum
