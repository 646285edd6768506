#pragma once
// The light-client messages (generated from service.proto into cash::z::wallet::sdk::rpc) and the few
// operations the engine adds around them: encoding into a buffer of bounded room, decoding a whole buffer,
// and a debug text in the engine's own form.

#include "bridge/dispatch.h"

#include <lwd/service.grpc.pb.h>
#include <lwd/service.pb.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zenvik::lwd {

namespace rpc = cash::z::wallet::sdk::rpc;

// The full path of a method of the service, e.g. "/cash.z.wallet.sdk.rpc.CompactTxStreamer/GetBlock".
std::string method_path(std::string_view method);

// Encoding with too little room left: nothing was written.
class InsufficientCapacity : public bridge::EngineError {
public:
    InsufficientCapacity(std::size_t required, std::size_t remaining);
    std::size_t required() const { return m_required; }
    std::size_t remaining() const { return m_remaining; }

private:
    std::size_t m_required;
    std::size_t m_remaining;
};

// A buffer that does not decode as the message; no part of the message is kept.
class DecodeError : public bridge::EngineError {
public:
    using bridge::EngineError::EngineError;
};

// The exact byte count of the message's encoding.
std::size_t encoded_len(const google::protobuf::MessageLite& message);

// Appends the encoding to `out` when `capacity` leaves room for all of it (capacity counts the bytes
// already in `out`); otherwise throws InsufficientCapacity and leaves `out` as it was.
void encode(const google::protobuf::MessageLite& message, std::vector<std::uint8_t>& out,
            std::size_t capacity);

// Reads the whole buffer into `message`, which starts from its defaults; throws DecodeError, naming the
// message type, on any fault of the wire form (bad key, wire-type mismatch, truncated or overlong nested
// data, invalid UTF-8 in a text field, nesting over 100 levels).
void decode_into(google::protobuf::Message& message, std::span<const std::uint8_t> bytes);

// The wire-type rule for a message the gRPC library has already parsed: a field the message defines that
// arrived with another wire type (which the library keeps as unknown) throws DecodeError.
void check_decoded(const google::protobuf::Message& message);

template <typename Message> Message decode(std::span<const std::uint8_t> bytes) {
    Message message;
    decode_into(message, bytes);
    return message;
}

// "Name { field: value, ... }" with every field in declaration order: numbers in decimal, bytes in
// hexadecimal, texts quoted, lists in brackets, an absent nested message as "None".
std::string debug_text(const google::protobuf::Message& message);

} // namespace zenvik::lwd
