// The EVM message and typed-data signing core: what each request shows and signs, which requests are
// malformed (11002) before any sheet, the rejection codes, and signatures over the right bytes.

#include "web3/wallet_connect/evm_request_signing.h"

#include "qstring_printer.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "wallets/evm/utils/personal_message.h"
#include "web3/wallet_connect/eth_utils.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qv {
namespace {

QJsonValue params(const char* json) { return QJsonDocument::fromJson(json).array(); }

const QString kAccount = QStringLiteral("0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826");
// The EIP-712 standard's example key, keccak256("cow"), whose address is kAccount.
QString cowKey() { return QString::fromStdString(qvcommon::toHex(qvcommon::keccak256(qvcommon::view("cow")))); }

TEST(EvmRequestSigningTest, RejectionCodes) {
    const std::pair<const char*, int> rows[] = {
        {"personal_sign", 5000},       {"eth_sign", 5000},           {"eth_signTypedData", 5000},
        {"eth_signTypedData_v4", 5002}, {"eth_signTransaction", 5002}, {"eth_sendTransaction", 5002},
    };
    for (const auto& [method, code] : rows)
        EXPECT_EQ(evmRejectionCode(QString::fromLatin1(method)), code) << method;
}

TEST(EvmRequestSigningTest, MessageRequests) {
    struct Case {
        const char* what;
        const char* method;
        const char* params;
        std::optional<QString> text; // none: 11002
        std::optional<QString> account;
    };
    const Case cases[] = {
        {"personal_sign of hex Hello", "personal_sign", R"(["0x48656c6c6f","0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])",
         QStringLiteral("Hello"), kAccount},
        {"personal_sign of plain text", "personal_sign", R"(["Sign in, please"])", QStringLiteral("Sign in, please"),
         std::nullopt},
        {"eth_sign, account first", "eth_sign", R"(["0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","0x48656c6c6f"])",
         QStringLiteral("Hello"), kAccount},
        {"eth_sign, message first", "eth_sign", R"(["0x48656c6c6f","0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])",
         QStringLiteral("Hello"), kAccount},
        {"eth_sign without a message", "eth_sign", R"(["0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])", std::nullopt,
         std::nullopt},
        {"eth_sign with a null message", "eth_sign", R"(["0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826",null])",
         std::nullopt, std::nullopt},
        {"hex that is not UTF-8", "personal_sign", R"(["0xfffe"])", std::nullopt, std::nullopt},
        {"no parameters", "personal_sign", "[]", std::nullopt, std::nullopt},
        {"a message object", "personal_sign", R"([{"text":"x"}])", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = readEvmSignMessage(QString::fromLatin1(c.method), params(c.params));
        if (!c.text) {
            ASSERT_TRUE(std::holds_alternative<EvmRequestError>(outcome));
            EXPECT_EQ(std::get<EvmRequestError>(outcome).code, 11002);
            EXPECT_EQ(std::get<EvmRequestError>(outcome).message, QStringLiteral("Malformed request parameters."));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<EvmMessageToSign>(outcome));
        const auto& m = std::get<EvmMessageToSign>(outcome);
        EXPECT_EQ(m.text, *c.text);
        EXPECT_EQ(m.account, c.account);
        // The signature covers the UTF-8 bytes of the shown text under the personal-message prefix.
        const auto signature = signEvmMessage(cowKey(), m);
        ASSERT_TRUE(std::holds_alternative<QString>(signature));
        const QByteArray bytes = c.text->toUtf8();
        EXPECT_TRUE(evmchain::verifyPersonalMessage(
            qvcommon::view(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
            std::get<QString>(signature).toStdString(), kAccount.toStdString()));
    }
}

TEST(EvmRequestSigningTest, AWalletWithoutAUsableKeySignsNothing) {
    const EvmMessageToSign message{std::nullopt, QStringLiteral("Hello")};
    const EvmTypedDataToSign typed{std::nullopt, QStringLiteral("{}"), {}};
    for (const QString& key : {QString(), QStringLiteral("zz"), QString(64, QLatin1Char('0')), QStringLiteral("abcd")}) {
        SCOPED_TRACE(key.toStdString());
        const auto m = signEvmMessage(key, message);
        ASSERT_TRUE(std::holds_alternative<EvmRequestError>(m));
        EXPECT_EQ(std::get<EvmRequestError>(m).code, 11002);
        const auto t = signEvmTypedData(key, typed);
        ASSERT_TRUE(std::holds_alternative<EvmRequestError>(t));
        EXPECT_EQ(std::get<EvmRequestError>(t).code, 11002);
    }
}

const char* const kMail = R"({"types":{"EIP712Domain":[{"name":"name","type":"string"},{"name":"version","type":"string"},{"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],"Person":[{"name":"name","type":"string"},{"name":"wallet","type":"address"}],"Mail":[{"name":"from","type":"Person"},{"name":"to","type":"Person"},{"name":"contents","type":"string"}]},"primaryType":"Mail","domain":{"name":"Ether Mail","version":"1","chainId":1,"verifyingContract":"0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC"},"message":{"from":{"name":"Cow","wallet":"0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826"},"to":{"name":"Bob","wallet":"0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB"},"contents":"Hello, Bob!"}})";
const QString kMailSignature = QStringLiteral(
    "0x4355c47d63924e8a72e509b65029052eb6c299d53a04e167c5775fd466751c9d07299936d304c153f6443dfa05f40ff007d72911b6f72307f996231605b915621c");

TEST(EvmRequestSigningTest, TypedDataRequests) {
    const QString mail = QString::fromUtf8(kMail);
    struct Case {
        const char* what;
        const char* method;
        QJsonValue params;
        bool readable;
        bool summary; // the text shown is the summary, else the document as given
        std::optional<QString> signature; // none: signing fails with 11002
    };
    const QJsonObject mailObject = QJsonDocument::fromJson(kMail).object();
    const Case cases[] = {
        {"v4, account first", "eth_signTypedData_v4", QJsonArray{kAccount, mail}, true, true, kMailSignature},
        {"v4, data first", "eth_signTypedData_v4", QJsonArray{mail, kAccount}, true, true, kMailSignature},
        {"eth_signTypedData shows the document", "eth_signTypedData", QJsonArray{kAccount, mail}, true, false,
         kMailSignature},
        {"data as an object is no text", "eth_signTypedData_v4", QJsonArray{kAccount, mailObject}, false, false,
         std::nullopt},
        {"only the account", "eth_signTypedData_v4", QJsonArray{kAccount}, false, false, std::nullopt},
        {"text that is not JSON", "eth_signTypedData_v4", QJsonArray{kAccount, QStringLiteral("{types")}, true, true,
         std::nullopt},
        {"JSON that is no document", "eth_signTypedData", QJsonArray{kAccount, QStringLiteral("{\"a\":1}")}, true,
         false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString method = QString::fromLatin1(c.method);
        const auto outcome = readEvmSignTypedData(method, c.params);
        if (!c.readable) {
            ASSERT_TRUE(std::holds_alternative<EvmRequestError>(outcome));
            EXPECT_EQ(std::get<EvmRequestError>(outcome).code, 11002);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<EvmTypedDataToSign>(outcome));
        const auto& t = std::get<EvmTypedDataToSign>(outcome);
        EXPECT_EQ(t.account, kAccount);
        EXPECT_EQ(t.text, c.summary ? EthUtils::extractPermitData(c.params) : t.typedData);
        if (c.summary && c.signature) {
            EXPECT_TRUE(t.text.contains(QStringLiteral("From: Cow (0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826)")));
        }
        const auto signature = signEvmTypedData(cowKey(), t);
        if (c.signature) {
            ASSERT_TRUE(std::holds_alternative<QString>(signature));
            EXPECT_EQ(std::get<QString>(signature), *c.signature);
        } else {
            ASSERT_TRUE(std::holds_alternative<EvmRequestError>(signature));
            EXPECT_EQ(std::get<EvmRequestError>(signature).code, 11002);
            EXPECT_FALSE(std::get<EvmRequestError>(signature).cause.isEmpty());
        }
    }
}

} // namespace
} // namespace qv
