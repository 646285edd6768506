// Stored records of earlier versions (wallets, nodes, tokens, coins, MWEB outputs, payjoin sessions)
// as a box hands them to their readers. A record either reads, or fails with the codec's errors or the
// system's own; what reads is written again, and its encoding is stable from then on.

#include "core/address_info.h"
#include "core/legacy_node_records.h"
#include "core/legacy_token_boxes.h"
#include "core/legacy_wallet_records.h"
#include "core/mweb_utxo.h"
#include "core/payjoin_session.h"
#include "core/qova_exception.h"
#include "core/unspent_coins_info.h"

#include <boxstore/codec.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const qvbox::TypeRegistry& registry() {
    static const std::shared_ptr<qvbox::TypeRegistry> r = [] {
        auto out = std::make_shared<qvbox::TypeRegistry>();
        out->registerAdapter(std::make_shared<qv::AddressInfoAdapter>());
        out->registerAdapter(std::make_shared<qv::WalletTypeAdapter>());
        out->registerAdapter(std::make_shared<qv::DerivationTypeAdapter>());
        out->registerAdapter(std::make_shared<qv::HardwareWalletTypeAdapter>());
        out->registerAdapter(std::make_shared<qv::WalletInfoAdapter>());
        out->registerAdapter(std::make_shared<qv::DerivationInfoAdapter>());
        out->registerAdapter(std::make_shared<qv::NodeAdapter>());
        out->registerAdapter(std::make_shared<qv::Erc20TokenAdapter>());
        out->registerAdapter(std::make_shared<qv::SPLTokenAdapter>());
        out->registerAdapter(std::make_shared<qv::TronTokenAdapter>());
        out->registerAdapter(std::make_shared<qv::UnspentCoinsInfoAdapter>());
        out->registerAdapter(std::make_shared<qv::MwebUtxoAdapter>());
        out->registerAdapter(std::make_shared<qv::PayjoinSessionAdapter>());
        return out;
    }();
    return *r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const qvbox::Value value = qvbox::decodeValue(qvcommon::ByteView(data, size), &registry());
        const qvbox::Bytes once = qvbox::encodeValue(value, &registry());
        if (qvbox::encodeValue(qvbox::decodeValue(once, &registry()), &registry()) != once)
            std::abort();
    } catch (const qvbox::BoxError&) {
    } catch (const std::out_of_range&) { // a missing field or short input
    } catch (const qv::QovaException&) {
    }
    return 0;
}
