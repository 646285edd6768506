#include "hardware/bixlet/bitbox_key_path.h"

#include "psbt/bip_path.h"

namespace qv::bixlet {

qvcommon::Bytes bitboxKeyPath(std::string_view path) {
    const qvcommon::BIPPath parsed = qvcommon::BIPPath::fromString(path);
    qvcommon::Bytes out;
    out.reserve(parsed.path().size() * 4);
    for (const std::uint32_t level : parsed.path())
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(level >> shift));
    return out;
}

} // namespace qv::bixlet
