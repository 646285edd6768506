#include "trezor_sign_request.h"

#include "utils.h"

#include <nlohmann/json.hpp>

namespace Monero {

namespace {

using nlohmann::ordered_json;
using Data = monero_wallet::Engine::DeviceSignData;

ordered_json destination(const Data::Destination& d) {
    ordered_json out;
    out["amount"] = d.amount;
    out["addr"] = {{"spend_public_key", detail::toHex(d.spendPublicKey)},
                   {"view_public_key", detail::toHex(d.viewPublicKey)}};
    out["is_subaddress"] = d.isSubaddress;
    out["original"] = d.original;
    out["is_integrated"] = d.isIntegrated;
    return out;
}

ordered_json source(const Data::Source& s) {
    ordered_json ring = ordered_json::array();
    for (const auto& member : s.ring)
        ring.push_back(
            {{"idx", member.index},
             {"key",
              {{"dest", detail::toHex(member.dest)}, {"commitment", detail::toHex(member.commitment)}}}});
    ordered_json additional = ordered_json::array();
    for (const auto& key : s.realOutAdditionalTxKeys)
        additional.push_back(detail::toHex(key));
    ordered_json out;
    out["outputs"] = std::move(ring);
    out["real_output"] = s.realOutput;
    out["real_out_tx_key"] = detail::toHex(s.realOutTxKey);
    out["real_out_additional_tx_keys"] = std::move(additional);
    out["real_output_in_tx_index"] = s.realOutputInTxIndex;
    out["amount"] = s.amount;
    out["rct"] = s.rct;
    out["mask"] = detail::toHex(s.mask);
    out["subaddr_minor"] = s.subaddressMinor;
    return out;
}

} // namespace

std::string trezorSignRequest(const Data& data, const TrezorDeviceAux& aux, int networkType) {
    ordered_json tsx;
    tsx["version"] = data.version;
    if (!data.paymentId.empty())
        tsx["payment_id"] = detail::toHex(data.paymentId.data(), data.paymentId.size());
    tsx["unlock_time"] = data.unlockTime;
    ordered_json outputs = ordered_json::array();
    ordered_json integrated = ordered_json::array();
    for (std::size_t i = 0; i < data.outputs.size(); ++i) {
        outputs.push_back(destination(data.outputs[i]));
        if (data.outputs[i].isIntegrated)
            integrated.push_back(i);
    }
    tsx["outputs"] = std::move(outputs);
    tsx["change_dts"] = destination(data.change);
    tsx["num_inputs"] = data.sources.size();
    if (!data.sources.empty())
        tsx["mixin"] = data.sources.front().ring.size() - 1;
    tsx["fee"] = data.fee;
    tsx["account"] = data.account;
    if (!data.minorIndices.empty())
        tsx["minor_indices"] = data.minorIndices;
    tsx["rsig_data"] = {{"rsig_type", data.rangeProofType},
                        {"bp_version", aux.bulletproofVersion},
                        {"grouping", ordered_json::array()}};
    if (!integrated.empty())
        tsx["integrated_indices"] = std::move(integrated);
    tsx["client_version"] = aux.clientVersion;
    tsx["hard_fork"] = aux.hardFork;

    ordered_json inputs = ordered_json::array();
    for (const auto& s : data.sources)
        inputs.push_back(source(s));
    ordered_json request;
    request["path"] = "m/44'/128'/" + std::to_string(data.account) + "'";
    request["networkType"] = networkType;
    request["tsx_data"] = std::move(tsx);
    request["inputs"] = std::move(inputs);
    return request.dump();
}

} // namespace Monero
