#include "hardware/trezor_host/wire/trezor_message_type.h"

#include <array>

namespace qvtrezor {

namespace {

struct MessageTypeRow {
    TrezorMessageType type;
    const char* name;
};

constexpr MessageTypeRow kRows[] = {
#define QV_TREZOR_MESSAGE_TYPE_ROW(name, number) {TrezorMessageType::name, #name},
    QV_TREZOR_MESSAGE_TYPES(QV_TREZOR_MESSAGE_TYPE_ROW)
#undef QV_TREZOR_MESSAGE_TYPE_ROW
};

constexpr auto kTypes = [] {
    std::array<TrezorMessageType, std::size(kRows)> types{};
    for (std::size_t i = 0; i < types.size(); ++i)
        types[i] = kRows[i].type;
    return types;
}();

} // namespace

UnknownMessageTypeError::UnknownMessageTypeError(long long number)
    : std::invalid_argument("Unknown Trezor message type " + std::to_string(number)), m_number(number) {}

TrezorMessageType messageTypeFromRaw(long long number) {
    for (const auto& row : kRows)
        if (static_cast<long long>(row.type) == number)
            return row.type;
    throw UnknownMessageTypeError(number);
}

std::span<const TrezorMessageType> allMessageTypes() {
    return kTypes;
}

std::string toString(TrezorMessageType type) {
    for (const auto& row : kRows)
        if (row.type == type)
            return std::string("TrezorMessageType.") + row.name;
    return "TrezorMessageType." + std::to_string(rawValue(type));
}

} // namespace qvtrezor
