// The proof builder on arbitrary resolver replies: the input is a series of replies, each preceded
// by its length as two bytes; each reply is given the id of the query it answers so that the fuzzer
// reaches past the id check. Every outcome must be a proof or an error, never a crash.
#include "dns_tcp.h"
#include "ldns_util.h"
#include "proof_builder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    const sekdrov::Exchange replies = [&](const sekdrov::Bytes& query) {
        if (pos + 2 > size)
            throw sekdrov::TransportError("no more replies");
        const std::size_t len =
            std::min<std::size_t>((std::size_t{data[pos]} << 8) | data[pos + 1], size - pos - 2);
        sekdrov::Bytes reply(data + pos + 2, data + pos + 2 + len);
        pos += 2 + len;
        if (reply.size() >= 2 && query.size() >= 2) {
            reply[0] = query[0];
            reply[1] = query[1];
        }
        return reply;
    };
    sekdrov::RdfPtr name(ldns_dname_new_frm_str("alice.user._bitcoin-payment.example.test."));
    try {
        (void)sekdrov::buildProof(replies, name.get(), 20);
    } catch (const std::exception&) {
    }
    return 0;
}
