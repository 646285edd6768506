#include "corvane/dex_wrap.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_values.h"

namespace qv {

CorvaneCall dexWrapCall(const CorvaneClient& client, const QString& text, bool unwrap) {
    const BigInt amount = parseAmount(text);
    const QString description =
        (unwrap ? QStringLiteral("Unwrap ") : QStringLiteral("Wrap ")) + units(amount, 18, 18) +
        (unwrap ? QStringLiteral(" WBNB → BNB") : QStringLiteral(" BNB → WBNB")) + QStringLiteral(" · 1:1");
    const QString wbnb = CorvaneConfig::current().wbnbToken;
    if (unwrap)
        return client.call(QStringLiteral("withdraw"), {bigIntValue(amount)}, description, wbnb);
    CorvaneCall call = client.call(QStringLiteral("deposit"), {}, description, wbnb);
    call.value = amount;
    return call;
}

} // namespace qv
