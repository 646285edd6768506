#include "wallets/bitcoin/litecoin/litecoin_wallet_addresses.h"

#include "core_services/print_v.h"
#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"

#include <qvcommon/mweb_address.h>
#include <qvcommon/thread_state.h>

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace qv {

namespace {

std::string_view mwebHrpOf(const btc::Network& network) {
    return network.isTestnet ? qvcommon::mweb::kTestnetHrp : qvcommon::mweb::kMainnetHrp;
}

bool isSendableMwebCoin(const BitcoinUnspent& coin) {
    const QString address = coin.addressRecord ? coin.addressRecord->address : coin.address();
    return coin.isSending() && !coin.isFrozen() && address.startsWith(QLatin1String("ltcmweb"));
}

} // namespace

LitecoinWalletAddresses::LitecoinWalletAddresses(LitecoinWalletAddressesParams params)
    : ElectrumWalletAddresses(std::move(params.book)), mwebEnabled(params.mwebEnabled),
      m_mwebKeys(std::move(params.mwebKeys)),
      m_allAddresses(reactive::Name("LitecoinWalletAddressesBase.allAddresses"), [this] {
          std::vector<AddressRecordPtr> all = ElectrumWalletAddresses::allAddresses();
          const auto mweb = mwebAddressRecords.values();
          all.insert(all.end(), mweb.begin(), mweb.end());
          return all;
      }) {
    for (const auto& record : mwebAddressRecords.values())
        m_mwebAddrs.push_back(record->address);
    printV(QStringLiteral("initialized with %1 mweb addresses").arg(m_mwebAddrs.size()));
}

QCoro::Task<void> LitecoinWalletAddresses::init() {
    return init({});
}

QCoro::Task<void> LitecoinWalletAddresses::init(QList<int> accounts) {
    if (!isHardwareWallet())
        co_await initMwebAddresses();
    co_await ElectrumWalletAddresses::init(std::move(accounts));
}

QCoro::Task<void> LitecoinWalletAddresses::initMwebAddresses() {
    if (m_mwebAddrs.size() < std::size_t(mwebAddressesKept))
        co_await ensureMwebAddressUpToIndexExists(mwebAddressesAtInit);
}

QCoro::Task<void> LitecoinWalletAddresses::ensureMwebAddressUpToIndexExists(int index) {
    if (!m_mwebKeys || isHardwareWallet() || index < 0)
        co_return;
    const auto lock = co_await m_deriving.lock();
    const int from = int(m_mwebAddrs.size());
    if (from > index)
        co_return;
    // Each address costs a few curve operations: a thousand of them would hold the window's thread.
    QFuture<QStringList> derived =
        QtConcurrent::run([keys = *m_mwebKeys, hrp = mwebHrpOf(network()), from, index] {
            const qvcommon::ThreadCryptoStateRelease release;
            QStringList out;
            for (int i = from; i <= index; ++i) {
                const qvcommon::Bytes payload = qvcommon::mweb::stealthAddressPayload(
                    keys.scanSecret, keys.spendPubKey, std::uint32_t(i));
                out.append(QString::fromStdString(qvcommon::mweb::encodeStealthAddress(hrp, payload)));
            }
            return out;
        });
    const QStringList texts = co_await derived;
    std::vector<AddressRecordPtr> records;
    records.reserve(std::size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        BitcoinAddressRecord::Options options;
        // Element 0 is the MWEB change address.
        options.isHidden = from + i == 0;
        options.isHiddenChecked = true;
        records.push_back(std::make_shared<BitcoinAddressRecord>(texts[i], from + int(i), &network(),
                                                                 BitcoinAddressType::mweb, options));
        m_mwebAddrs.push_back(texts[i]);
    }
    mwebAddressRecords.append(std::move(records));
}

QString LitecoinWalletAddresses::getAddress(BitcoinAddressType type, const HdNode& hd, int index) const {
    if (type != BitcoinAddressType::mweb)
        return generateP2WPKHAddress(hd, index, network());
    if (m_mwebAddrs.empty())
        return {};
    if (changeChainKey() && hd.publicKey() == changeChainKey()->publicKey())
        return m_mwebAddrs.front();
    const std::size_t element = std::size_t(index) + 1;
    return index >= 0 && element < m_mwebAddrs.size() ? m_mwebAddrs[element] : QString();
}

QCoro::Task<QString> LitecoinWalletAddresses::getAddressAsync(BitcoinAddressType type, HdNode hd,
                                                              int index) const {
    if (type == BitcoinAddressType::mweb)
        co_await const_cast<LitecoinWalletAddresses*>(this)->ensureMwebAddressUpToIndexExists(index + 1);
    co_return getAddress(type, hd, index);
}

QCoro::Task<AddressRecordPtr>
LitecoinWalletAddresses::getChangeAddress(const std::vector<std::shared_ptr<BitcoinUnspent>>* inputs,
                                          bool outputsGiven, UnspentCoinType coinTypeToSpendFrom) {
    const reactive::AsyncAction action(reactive::Name("LitecoinWalletAddressesBase.getChangeAddress"));
    if (mwebEnabled && coinTypeToSpendFrom != UnspentCoinType::nonMweb) {
        const bool spendsMweb = inputs && std::any_of(inputs->begin(), inputs->end(), [](const auto& coin) {
                                    return coin && isSendableMwebCoin(*coin);
                                });
        if (!(inputs && outputsGiven && !spendsMweb)) {
            co_await ensureMwebAddressUpToIndexExists(1);
            if (!m_mwebAddrs.empty()) {
                updateChangeAddresses();
                co_return std::make_shared<BitcoinAddressRecord>(m_mwebAddrs.front(), 0, &network(),
                                                                 BitcoinAddressType::mweb,
                                                                 BitcoinAddressRecord::Options{});
            }
        }
    }
    auto change = ElectrumWalletAddresses::getChangeAddress();
    co_return co_await change;
}

QList<ReceivePageOption> LitecoinWalletAddresses::receivePageOptions() const {
    return {BitcoinReceivePageOption::standard};
}

QString LitecoinWalletAddresses::addressForExchange() const {
    auto* self = const_cast<LitecoinWalletAddresses*>(this);
    const QString fresh = self->getFreshAddress();
    const auto receive = receiveAddressRecords.values();
    const bool freshIsMweb = std::any_of(receive.begin(), receive.end(), [&](const auto& r) {
        return r->address == fresh && r->type == BitcoinAddressType::mweb;
    });
    if (!freshIsMweb)
        return fresh;
    for (const auto& r : receive)
        if (r->type == BitcoinAddressType::p2wpkh && !r->isUsed() && !r->isHidden &&
            !hiddenAddresses.contains(r->address))
            return r->address;
    return fresh;
}

std::vector<AddressRecordPtr> LitecoinWalletAddresses::allAddresses() const {
    return m_allAddresses.get();
}

QString LitecoinWalletAddresses::toString() const {
    QStringList texts;
    for (const auto& r : allAddresses())
        texts.append(r->address);
    return QStringLiteral("allAddresses: [") + texts.join(QStringLiteral(", ")) + QStringLiteral("]\n");
}

} // namespace qv
