// What the product's DEX backend answers, from hostile bytes under a status taken from the input: a map,
// or the backend refusal. Nothing else may come out.

#include "corvane/corvane_exception.h"
#include "corvane/dex_answer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // Success, a client refusal, a server failure or a redirect.
    static const int statuses[] = {200, 204, 302, 400, 404, 500};
    const int status = statuses[data[0] % 6];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        const QJsonObject answer = qv::dexAnswer(status, body);
        (void)answer.size();
    } catch (const qv::DexApiException&) {
    }
    return 0;
}
