#include "proxies/output_conversion.h"

namespace qv {

namespace {

std::optional<QString> memoFor(const SendOutput& output, OutputFamily family) {
    switch (family) {
    case OutputFamily::bitcoin: {
        auto memo = output.memo();
        if (memo && memo->isEmpty())
            return std::nullopt;
        return memo;
    }
    case OutputFamily::evm:
    case OutputFamily::zcash:
        return output.memo();
    case OutputFamily::solana:
    case OutputFamily::tron:
    case OutputFamily::monero:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::vector<OutputInfo> convertOutputs(const SendOutputs& outputs, OutputFamily family) {
    std::vector<OutputInfo> infos;
    infos.reserve(outputs.size());
    for (const auto& output : outputs) {
        const QString extracted = output->extractedAddress();
        infos.push_back(OutputInfo{
            .cryptoAmount = output->cryptoAmountMoney(),
            .address = output->address(),
            .extractedAddress = extracted.isEmpty() ? std::nullopt : std::optional<QString>(extracted),
            .sendAll = output->sendAll(),
            .isParsedAddress = output->isParsedAddress(),
            .memo = memoFor(*output, family),
            .extra = family == OutputFamily::bitcoin ? output->extra() : QMap<QString, QString>{},
        });
    }
    return infos;
}

} // namespace qv
