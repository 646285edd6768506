#include "wallets/tron/clients/tron_answers.h"

#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/tron_exception.h"

#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qv::tronwallet;
using namespace qv::tronchain;

constexpr const char* kOwner = "TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH";
constexpr const char* kTo = "TUJ2YbSDGtCqzRz7quPQidRCMC98jDAPXc";
constexpr const char* kUsdt = "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t";
constexpr qint64 kNow = 1766190000000;
// The TRC-20 fixture made by tronweb (tests/fixtures/tron/tron_fixtures.json), with fee limit 27255900.
constexpr const char* kTrc20RawHex =
    "0a0277402208b16b00b5aa55aa5540c0bdf0c9b3335aae01081f12a9010a31747970652e676f6f676c65617069732e636f6d2f70"
    "726f"
    "746f636f6c2e54726967676572536d617274436f6e747261637412740a1541c8599111f29c1e1e061265b4af93ea1f274ad78a12"
    "1541"
    "a614f803b6fd780986a42c78ec9c7f77e6ded13c2244a9059cbb000000000000000000000000c901705cc4cbfdecf051f779d0de"
    "8b22"
    "759dd26000000000000000000000000000000000000000000000000000000000017d78407080cf82c9b3339001dcc8ff0c";

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

Bytes callData() {
    return trc20TransferData(requireAddress(kTo), 25000000);
}

QJsonObject nodeTransaction() {
    const QString data = QString::fromStdString(qvcommon::toHex(callData()));
    QJsonObject value{{QStringLiteral("data"), data},
                      {QStringLiteral("owner_address"), QString::fromLatin1(kOwner)},
                      {QStringLiteral("contract_address"), QString::fromLatin1(kUsdt)}};
    QJsonObject contract{{QStringLiteral("parameter"),
                          QJsonObject{{QStringLiteral("value"), value},
                                      {QStringLiteral("type_url"), QString::fromLatin1(kTriggerTypeUrl)}}},
                         {QStringLiteral("type"), QStringLiteral("TriggerSmartContract")}};
    QJsonObject raw{{QStringLiteral("contract"), QJsonArray{contract}},
                    {QStringLiteral("ref_block_bytes"), QStringLiteral("7740")},
                    {QStringLiteral("ref_block_hash"), QStringLiteral("b16b00b5aa55aa55")},
                    {QStringLiteral("expiration"), qint64(1766191800000)},
                    {QStringLiteral("timestamp"), qint64(1766190000000)}};
    // The node's own bytes carry no fee limit.
    RawData bytes = decodeRawData(qvcommon::fromHex(kTrc20RawHex));
    bytes.feeLimit = 0;
    return {{QStringLiteral("raw_data"), raw},
            {QStringLiteral("raw_data_hex"), QString::fromStdString(qvcommon::toHex(encode(bytes)))}};
}

RawData check(const QJsonObject& transaction) {
    return checkedCallRawData(transaction, requireAddress(kOwner), requireAddress(kUsdt), callData(), kNow);
}

TEST(TronAnswers, TheCallTheWalletAskedForIsEncodedByItself) {
    RawData raw = check(nodeTransaction());
    raw.feeLimit = 27255900;
    EXPECT_EQ(qvcommon::toHex(encode(raw)), kTrc20RawHex);
    // Without the node's bytes the JSON alone decides; hex addresses are read as well as Base58.
    QJsonObject hexForm = nodeTransaction();
    hexForm.remove(QStringLiteral("raw_data_hex"));
    QJsonObject raw2 = hexForm[QStringLiteral("raw_data")].toObject();
    QJsonArray contracts = raw2[QStringLiteral("contract")].toArray();
    QJsonObject contract = contracts[0].toObject();
    QJsonObject parameter = contract[QStringLiteral("parameter")].toObject();
    QJsonObject value = parameter[QStringLiteral("value")].toObject();
    value[QStringLiteral("owner_address")] = QString::fromStdString(toHexText(requireAddress(kOwner)));
    parameter[QStringLiteral("value")] = value;
    contract[QStringLiteral("parameter")] = parameter;
    contracts[0] = contract;
    raw2[QStringLiteral("contract")] = contracts;
    hexForm[QStringLiteral("raw_data")] = raw2;
    EXPECT_EQ(encode(check(hexForm)), encode(check(nodeTransaction())));
}

// Edits the first contract's value of a node transaction.
QJsonObject withValue(const std::function<void(QJsonObject&)>& edit) {
    QJsonObject tx = nodeTransaction();
    QJsonObject raw = tx[QStringLiteral("raw_data")].toObject();
    QJsonArray contracts = raw[QStringLiteral("contract")].toArray();
    QJsonObject contract = contracts[0].toObject();
    QJsonObject parameter = contract[QStringLiteral("parameter")].toObject();
    QJsonObject value = parameter[QStringLiteral("value")].toObject();
    edit(value);
    parameter[QStringLiteral("value")] = value;
    contract[QStringLiteral("parameter")] = parameter;
    contracts[0] = contract;
    raw[QStringLiteral("contract")] = contracts;
    tx[QStringLiteral("raw_data")] = raw;
    return tx;
}

QJsonObject withRaw(const std::function<void(QJsonObject&)>& edit) {
    QJsonObject tx = nodeTransaction();
    QJsonObject raw = tx[QStringLiteral("raw_data")].toObject();
    edit(raw);
    tx[QStringLiteral("raw_data")] = raw;
    return tx;
}

TEST(TronAnswers, AHostileContractCallIsRefused) {
    const QString otherData = QString::fromStdString(
        qvcommon::toHex(trc20TransferData(requireAddress("TAyDUYP5rcf56xFwrg8cU1qQwvnWpkeapM"), 25000000)));
    struct Case {
        const char* name;
        QJsonObject transaction;
    };
    const Case cases[] = {
        {"pays someone else", withValue([&](QJsonObject& v) { v[QStringLiteral("data")] = otherData; })},
        {"another token",
         withValue([](QJsonObject& v) { v[QStringLiteral("contract_address")] = QString::fromLatin1(kTo); })},
        {"another owner",
         withValue([](QJsonObject& v) { v[QStringLiteral("owner_address")] = QString::fromLatin1(kTo); })},
        {"with call value", withValue([](QJsonObject& v) { v[QStringLiteral("call_value")] = 5; })},
        {"with a token value", withValue([](QJsonObject& v) { v[QStringLiteral("call_token_value")] = 5; })},
        {"an unknown field", withValue([](QJsonObject& v) { v[QStringLiteral("extra")] = 1; })},
        {"expired", withRaw([](QJsonObject& r) { r[QStringLiteral("expiration")] = kNow; })},
        {"with a memo", withRaw([](QJsonObject& r) { r[QStringLiteral("data")] = QStringLiteral("6869"); })},
        {"two contracts", withRaw([](QJsonObject& r) {
             QJsonArray c = r[QStringLiteral("contract")].toArray();
             c.append(c[0]);
             r[QStringLiteral("contract")] = c;
         })},
        {"no reference block", withRaw([](QJsonObject& r) { r.remove(QStringLiteral("ref_block_hash")); })},
        {"bytes that differ",
         [] {
             QJsonObject tx = nodeTransaction();
             RawData other = decodeRawData(qvcommon::fromHex(kTrc20RawHex));
             other.feeLimit = 0;
             other.expiration += 1;
             tx[QStringLiteral("raw_data_hex")] = QString::fromStdString(qvcommon::toHex(encode(other)));
             return tx;
         }()},
        {"bytes that do not decode",
         [] {
             QJsonObject tx = nodeTransaction();
             tx[QStringLiteral("raw_data_hex")] = QStringLiteral("0a05");
             return tx;
         }()},
        {"no raw data", QJsonObject()},
        {"a raw data that is a text", QJsonObject{{QStringLiteral("raw_data"), QStringLiteral("x")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(check(c.transaction), TronAnswerException);
    }
}

TEST(TronAnswers, AConstantCallSucceedsOnlyWithoutAnyFailureMark) {
    const ConstantCall ok = readConstantCall(json(
        R"({"result":{"result":true},"energy_used":130285,"constant_result":["00000000000000000000000000000000000000000000000000000000000000ff"],"transaction":{"ret":[{}]}})"));
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(ok.energyUsed, 130285);
    ASSERT_TRUE(ok.firstResult);
    EXPECT_EQ(ok.firstResult->back(), 0xff);
    const std::pair<const char*, const char*> failures[] = {
        {R"({"Error":"x","result":{"result":true}})", "x"},
        {R"({"result":{"code":"CONTRACT_VALIDATE_ERROR","message":"Smart contract is not exist."}})",
         "Smart contract is not exist."},
        {R"({"result":{"result":true},"transaction":{"ret":[{"ret":"FAILED"}]}})", R"([{"ret":"FAILED"}])"},
        {R"({"result":{}})", "null"},
    };
    for (const auto& [body, error] : failures) {
        SCOPED_TRACE(body);
        const ConstantCall call = readConstantCall(json(body));
        EXPECT_FALSE(call.success);
        EXPECT_EQ(call.errorText, QString::fromLatin1(error));
    }
    EXPECT_THROW(readConstantCall(json(R"({"result":{"result":true},"constant_result":["zz"]})")),
                 TronAnswerException);
    EXPECT_THROW(readConstantCall(json(R"({"result":"true"})")), TronAnswerException);
    EXPECT_THROW(readConstantCall(json(R"({"result":{"result":true},"energy_used":"-4"})")),
                 TronAnswerException);
}

TEST(TronAnswers, ABroadcastRefusalGivesTheTextAfterTheLastColon) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"code":"CONTRACT_VALIDATE_ERROR","Error":"class org.tron.core.exception.ContractValidateException : Validate TransferContract error, balance is not sufficient."})",
         "Validate TransferContract error, balance is not sufficient."},
        {R"({"code":"SIGERROR","message":"56616c6964617465"})", "56616c6964617465"},
        {R"({"result":false})", ""},
        {R"({"Error":"no colon at all "})", "no colon at all"},
    };
    for (const auto& [body, text] : cases) {
        SCOPED_TRACE(body);
        const BroadcastResult r = readBroadcast(json(body));
        EXPECT_FALSE(r.accepted);
        EXPECT_EQ(r.errorText, QString::fromLatin1(text));
    }
    const BroadcastResult ok = readBroadcast(json(R"({"result":true,"txid":"ab"})"));
    EXPECT_TRUE(ok.accepted);
    EXPECT_EQ(ok.txid, QStringLiteral("ab"));
}

TEST(TronAnswers, BlocksAndCountsAreCheckedForTypeAndRange) {
    const NowBlock block = readNowBlock(json(
        R"({"blockID":"00000000040f7740b16b00b5aa55aa55deadbeefcafef00d0123456789abcdef","block_header":{"raw_data":{"number":68122432,"timestamp":1766190000000}}})"));
    EXPECT_EQ(block.number, 68122432);
    for (
        const char* body :
        {R"({"blockID":"00000000040f7741b16b00b5aa55aa55deadbeefcafef00d0123456789abcdef","block_header":{"raw_data":{"number":68123456,"timestamp":1}}})",
         R"({"blockID":"00","block_header":{"raw_data":{"number":0,"timestamp":1}}})",
         R"({"blockID":7,"block_header":{}})", R"({"block_header":"x"})"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(readNowBlock(json(body)), TronAnswerException);
    }
    EXPECT_EQ(readAccountBalance(json(R"({"balance":"42"})")), 42);
    EXPECT_EQ(readAccountBalance(json("{}")), 0);
    for (const char* body : {R"({"balance":-1})", R"({"balance":1e300})", R"({"balance":true})",
                             R"({"balance":"0x10"})", R"({"balance":"99999999999999999999"})"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(readAccountBalance(json(body)), TronAnswerException);
    }
    EXPECT_THROW(readAccountResource(json(R"({"NetLimit":4611686018427387904})")), TronAnswerException);
    // An error answer is no empty account.
    EXPECT_THROW(readAccountBalance(json(R"({"Error":"class java.lang.IllegalStateException : busy"})")),
                 TronAnswerException);
    EXPECT_THROW(readAccountResource(json(R"({"Error":"busy"})")), TronAnswerException);
    const auto params = readChainParameters(
        json(R"({"chainParameter":[{"key":"getEnergyFee","value":420},{"key":"getAllowX"}]})"));
    EXPECT_EQ(params.value(QStringLiteral("getEnergyFee")), 420);
    EXPECT_EQ(params.value(QStringLiteral("getAllowX"), -1), 0);
    EXPECT_THROW(readChainParameters(json(R"({"chainParameter":{}})")), TronAnswerException);
    EXPECT_THROW(readChainParameters(json(R"({"chainParameter":[5]})")), TronAnswerException);
}

} // namespace
