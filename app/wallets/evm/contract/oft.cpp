#include "wallets/evm/contract/oft.h"

#include "core/qova_exception.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/contract/contract_call.h"

#include <algorithm>

namespace qv::evmchain {

namespace abi = qvcommon::abi;

namespace {

abi::Value sendParam(const BigInt& amount, quint32 dstEid, const BigInt& minAmount,
                     const qvcommon::Bytes& recipient32) {
    return abi::Value::list({abi::Value::integer(dstEid), abi::Value::bytes(recipient32),
                             abi::Value::integer(amount), abi::Value::integer(minAmount),
                             abi::Value::bytes({}), abi::Value::bytes({}), abi::Value::bytes({})});
}

} // namespace

qvcommon::Bytes OFT::addressToBytes32(const QString& address) {
    QString digits = address.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    const bool hex = digits.size() == 40 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                         const char16_t u = c.toLower().unicode();
                         return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
                     });
    if (!hex)
        throw ArgumentException(QStringLiteral("Invalid address length"));
    qvcommon::Bytes out(12, 0);
    const qvcommon::Bytes bytes = qvcommon::fromHex(digits.toStdString());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

QCoro::Task<USDT0Quote> OFT::quoteSend(BigInt amount, quint32 dstEid, BigInt minAmount,
                                       qvcommon::Bytes recipient32) {
    qvcommon::Bytes data = abi::encodeCall(
        kQuoteSend, {sendParam(amount, dstEid, minAmount, recipient32), abi::Value::boolean(false)});
    const qvcommon::Bytes answer = co_await ethCall(m_rpc, m_contract, std::move(data));
    const std::vector<abi::Value> values = decodeAnswer(abi::Type::parseList("((uint256,uint256))"), answer);
    const std::vector<abi::Value>& fee = values.at(0).asList();
    co_return USDT0Quote{fee.at(0).asInteger(), fee.at(1).asInteger()};
}

OFT::EncodedSend OFT::encodeSend(const BigInt& amount, quint32 dstEid, const BigInt& lzTokenFee,
                                 const BigInt& minAmount, const BigInt& nativeFee,
                                 const QString& refundAddress, const qvcommon::Bytes& recipient32) {
    const qvcommon::Bytes data = abi::encodeCall(
        kSend, {sendParam(amount, dstEid, minAmount, recipient32),
                abi::Value::list({abi::Value::integer(nativeFee), abi::Value::integer(lzTokenFee)}),
                addressArgument(refundAddress)});
    return {hexText(data), nativeFee};
}

} // namespace qv::evmchain
