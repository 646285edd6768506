#include "hardware/ledger_bitcoin/bitcoin_operations.h"

#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"

#include "psbt/buffer.h"

namespace qv::ledger_bitcoin {

Bytes frameApdu(std::uint8_t cla, std::uint8_t ins, const Bytes& data) {
    if (data.size() > 255)
        throw LedgerBitcoinError("APDU data of " + std::to_string(data.size()) +
                                 " bytes does not fit one APDU");
    Bytes apdu{cla, ins, 0x00, 0x00, static_cast<std::uint8_t>(data.size())};
    apdu.insert(apdu.end(), data.begin(), data.end());
    return apdu;
}

Bytes packPath(const qvcommon::BIPPath& path) {
    const auto& levels = path.path();
    if (levels.size() > 255)
        throw LedgerBitcoinError("A path of more than 255 levels cannot be sent");
    Bytes out{static_cast<std::uint8_t>(levels.size())};
    for (std::uint32_t level : levels)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(level >> shift));
    return out;
}

Bytes BitcoinExtendedPublicKeyOperation::writeInputData() {
    Bytes data{0x00}; // not shown on the device
    const Bytes path = packPath(m_path);
    data.insert(data.end(), path.begin(), path.end());
    return data;
}

Bytes BitcoinSignPsbtOperation::writeInputData() {
    qvcommon::BufferWriter w;
    w.writeSlice(m_global);
    w.writeVarInt(m_inputCount);
    w.writeSlice(m_inputsRoot);
    w.writeVarInt(m_outputCount);
    w.writeSlice(m_outputsRoot);
    w.writeSlice(m_policyId);
    w.writeSlice(Bytes(32, 0)); // no registration HMAC: the default policy needs none
    return w.take();
}

Bytes BitcoinSignMessageOperation::writeInputData() {
    qvcommon::BufferWriter w;
    w.writeSlice(packPath(m_path));
    w.writeVarInt(m_length);
    w.writeSlice(m_root);
    return w.take();
}

} // namespace qv::ledger_bitcoin
