#include "lwd/messages.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/reflection.h>
#include <google/protobuf/unknown_field_set.h>

#include <cstdio>
#include <limits>

namespace zenvik::lwd {

namespace pb = google::protobuf;

std::string method_path(std::string_view method) {
    return std::string("/") + rpc::CompactTxStreamer::service_full_name() + "/" + std::string(method);
}

InsufficientCapacity::InsufficientCapacity(std::size_t required, std::size_t remaining)
    : bridge::EngineError("Insufficient buffer capacity: " + std::to_string(required) + " bytes needed, " +
                          std::to_string(remaining) + " remaining"),
      m_required(required), m_remaining(remaining) {}

std::size_t encoded_len(const pb::MessageLite& message) {
    return message.ByteSizeLong();
}

void encode(const pb::MessageLite& message, std::vector<std::uint8_t>& out, std::size_t capacity) {
    const std::size_t required = message.ByteSizeLong();
    const std::size_t remaining = capacity > out.size() ? capacity - out.size() : 0;
    if (required > remaining)
        throw InsufficientCapacity(required, remaining);
    const std::size_t start = out.size();
    out.resize(start + required);
    if (required > 0 && !message.SerializeToArray(out.data() + start, static_cast<int>(required))) {
        out.resize(start);
        throw bridge::EngineError("Failed to encode " + message.GetTypeName());
    }
}

namespace {

// The C++ library keeps a known field that arrives with another wire type among the unknown fields; the
// wire contract says such a message is malformed.
void check_wire_types(const pb::Message& message) {
    const pb::Descriptor* d = message.GetDescriptor();
    const pb::Reflection* r = message.GetReflection();
    const pb::UnknownFieldSet& unknown = r->GetUnknownFields(message);
    for (int i = 0; i < unknown.field_count(); ++i) {
        if (const pb::FieldDescriptor* field = d->FindFieldByNumber(unknown.field(i).number())) {
            throw DecodeError("Failed to decode " + d->name() + ": wire type mismatch in field " +
                              field->name());
        }
    }
    for (int i = 0; i < d->field_count(); ++i) {
        const pb::FieldDescriptor* field = d->field(i);
        if (field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        try {
            if (field->is_repeated()) {
                const int n = r->FieldSize(message, field);
                for (int k = 0; k < n; ++k)
                    check_wire_types(r->GetRepeatedMessage(message, field, k));
            } else if (r->HasField(message, field)) {
                check_wire_types(r->GetMessage(message, field));
            }
        } catch (const DecodeError& e) {
            throw DecodeError("Failed to decode " + d->name() + "." + field->name() + ": " + e.what());
        }
    }
}

} // namespace

void check_decoded(const pb::Message& message) {
    check_wire_types(message);
}

void decode_into(pb::Message& message, std::span<const std::uint8_t> bytes) {
    message.Clear();
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw DecodeError("Failed to decode " + message.GetTypeName() + ": message too large");
    }
    // ParseFromArray checks UTF-8 of proto3 texts, the nesting limit and that every nested length stays
    // inside its parent; unknown field numbers are skipped by their wire type.
    if (!message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        message.Clear();
        throw DecodeError("Failed to decode " + message.GetTypeName());
    }
    try {
        check_wire_types(message);
    } catch (const DecodeError&) {
        message.Clear();
        throw;
    }
}

namespace {

void append_hex(std::string& out, const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
}

void append_quoted(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

void append_message(std::string& out, const pb::Message& message);

void append_value(std::string& out, const pb::Message& message, const pb::FieldDescriptor* field, int index) {
    const pb::Reflection* r = message.GetReflection();
    const bool repeated = field->is_repeated();
    switch (field->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_INT32:
        out += std::to_string(repeated ? r->GetRepeatedInt32(message, field, index)
                                       : r->GetInt32(message, field));
        break;
    case pb::FieldDescriptor::CPPTYPE_INT64:
        out += std::to_string(repeated ? r->GetRepeatedInt64(message, field, index)
                                       : r->GetInt64(message, field));
        break;
    case pb::FieldDescriptor::CPPTYPE_UINT32:
        out += std::to_string(repeated ? r->GetRepeatedUInt32(message, field, index)
                                       : r->GetUInt32(message, field));
        break;
    case pb::FieldDescriptor::CPPTYPE_UINT64:
        out += std::to_string(repeated ? r->GetRepeatedUInt64(message, field, index)
                                       : r->GetUInt64(message, field));
        break;
    case pb::FieldDescriptor::CPPTYPE_BOOL:
        out += (repeated ? r->GetRepeatedBool(message, field, index) : r->GetBool(message, field)) ? "true"
                                                                                                   : "false";
        break;
    case pb::FieldDescriptor::CPPTYPE_STRING: {
        const std::string value =
            repeated ? r->GetRepeatedString(message, field, index) : r->GetString(message, field);
        if (field->type() == pb::FieldDescriptor::TYPE_BYTES)
            append_hex(out, value);
        else
            append_quoted(out, value);
        break;
    }
    case pb::FieldDescriptor::CPPTYPE_MESSAGE:
        if (repeated)
            append_message(out, r->GetRepeatedMessage(message, field, index));
        else if (r->HasField(message, field))
            append_message(out, r->GetMessage(message, field));
        else
            out += "None";
        break;
    default:
        // No enumeration, float or double field occurs in these messages.
        out += "?";
        break;
    }
}

void append_message(std::string& out, const pb::Message& message) {
    const pb::Descriptor* d = message.GetDescriptor();
    out += d->name();
    out += " {";
    for (int i = 0; i < d->field_count(); ++i) {
        const pb::FieldDescriptor* field = d->field(i);
        out += i > 0 ? ", " : " ";
        out += field->name();
        out += ": ";
        if (field->is_repeated()) {
            out += '[';
            const int n = message.GetReflection()->FieldSize(message, field);
            for (int k = 0; k < n; ++k) {
                if (k > 0)
                    out += ", ";
                append_value(out, message, field, k);
            }
            out += ']';
        } else {
            append_value(out, message, field, 0);
        }
    }
    out += d->field_count() > 0 ? " }" : "}";
}

} // namespace

std::string debug_text(const pb::Message& message) {
    std::string out;
    append_message(out, message);
    return out;
}

} // namespace zenvik::lwd
