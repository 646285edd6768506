// Tron node answers and TronGrid pages: any body goes through every reader; only the readers' own failures
// may come out, a contract call the wallet accepts is one it encodes and reads back itself, and every entry
// of a page that reads gives its derived values.

#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/clients/tron_answers.h"
#include "wallets/tron/clients/tron_transaction_model.h"
#include "wallets/tron/tron_exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <class F> void guarded(F&& f) {
    try {
        f();
    } catch (const qv::tronwallet::TronAnswerException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::tronwallet;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const TronTransactionModel& m : readTransactionsPage(200, body).transactions) {
        (void)m.from();
        (void)m.to();
        (void)m.amount();
    }
    (void)readTrc20Page(200, body);
    QJsonObject answer;
    try {
        answer = readAnswerObject(body);
    } catch (const TronAnswerException&) {
        return 0;
    }
    guarded([&] { (void)readAccountBalance(answer); });
    guarded([&] {
        const AccountResource r = readAccountResource(answer);
        (void)r.availableBandwidth();
        (void)r.energy();
    });
    guarded([&] { (void)readChainParameters(answer); });
    guarded([&] { (void)readNowBlock(answer); });
    guarded([&] { (void)readBroadcast(answer); });
    guarded([&] {
        const ConstantCall call = readConstantCall(answer);
        static const qvcommon::Bytes owner =
            qv::tronchain::requireAddress("TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH");
        static const qvcommon::Bytes token =
            qv::tronchain::requireAddress("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");
        static const qvcommon::Bytes callData = qv::tronchain::trc20TransferData(owner, 1);
        for (const QJsonObject& tx : {call.transaction, answer}) {
            guarded([&] {
                const auto raw = checkedCallRawData(tx, owner, token, callData, 0);
                const auto trigger = qv::tronchain::soleTrigger(raw);
                if (!trigger || trigger->data != callData || trigger->callValue != 0 ||
                    qv::tronchain::decodeRawData(qv::tronchain::encode(raw)) != raw)
                    std::abort();
            });
        }
    });
    return 0;
}
