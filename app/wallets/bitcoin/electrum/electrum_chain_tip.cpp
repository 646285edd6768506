#include "wallets/bitcoin/electrum/electrum_chain_tip.h"

#include "wallets/bitcoin/electrum/electrum_client.h"

namespace qv {

QCoro::Task<qint64> ElectrumChainTip::getUpdatedChainTip() {
    const std::optional<qint64> height = co_await m_client.getCurrentBlockChainTip();
    if (height && *height > currentChainTip.value_or(0))
        currentChainTip = height;
    co_return currentChainTip.value_or(0);
}

QCoro::Task<qint64> ElectrumChainTip::getCurrentChainTip() {
    if (currentChainTip.value_or(0) > 0)
        co_return *currentChainTip;
    const std::optional<qint64> height = co_await m_client.getCurrentBlockChainTip();
    // A server that does not answer must not erase a tip learned meanwhile.
    if (height.value_or(0) > currentChainTip.value_or(0) || !currentChainTip)
        currentChainTip = height.value_or(0);
    co_return currentChainTip.value_or(0);
}

} // namespace qv
