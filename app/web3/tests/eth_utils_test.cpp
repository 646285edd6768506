// The readers of an EVM session request's parameters (addresses under the checksum rules, both orders
// of eth_sign, the message and typed data), the typed-data summary, and signatures that ethers
// recovers to the signing key's address (tests/oracles/evm_signers.mjs).

#include "web3/wallet_connect/eth_utils.h"

#include "eip712/eip712.h"
#include "qstring_printer.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "wallets/evm/utils/evm_address.h"
#include "wallets/evm/utils/evm_signer.h"

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

QJsonValue params(const char* json) { return QJsonDocument::fromJson(json).array(); }

const QString kLower = QStringLiteral("0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826");
const QString kChecksum = QStringLiteral("0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826");

TEST(EthUtilsTest, AddressChecksumRules) {
    struct Case {
        QString text;
        bool address;
    };
    const Case cases[] = {
        {kChecksum, true},
        {kLower, true},
        {QStringLiteral("0xCD2A3D9F938E13CD947EC05ABC7FE734DF8DD826"), true},
        {kLower.mid(2), true},
        {QStringLiteral("0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD827"), false}, // a digit changed: checksum fails
        {QStringLiteral("0xcD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826"), false}, // one letter's case flipped
        {kLower.left(41), false},
        {kLower + QStringLiteral("0"), false},
        {QStringLiteral("0xzd2a3d9f938e13cd947ec05abc7fe734df8dd826"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EthUtils::isEvmAddress(c.text), c.address) << c.text.toStdString();
}

TEST(EthUtilsTest, AccountAndDataOfARequest) {
    struct Case {
        const char* what;
        const char* method;
        const char* params;
        std::optional<QString> account;
        std::optional<QJsonValue> data;
    };
    const QString hello = QStringLiteral("0x48656c6c6f");
    const Case cases[] = {
        {"personal_sign: message, account", "personal_sign", R"(["0x48656c6c6f","0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826"])",
         kChecksum, QJsonValue(hello)},
        {"personal_sign skips the message even when it looks like an address", "personal_sign",
         R"(["0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])", std::nullopt,
         QJsonValue(kLower)},
        {"eth_sign: account first", "eth_sign", R"(["0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","0x48656c6c6f"])",
         kLower, QJsonValue(hello)},
        {"eth_sign: message first", "eth_sign", R"(["0x48656c6c6f","0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])",
         kLower, QJsonValue(hello)},
        {"eth_sign: a wrong checksum names no account", "eth_sign",
         R"(["0xcD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826","0x48656c6c6f"])", std::nullopt,
         QJsonValue(QStringLiteral("0xcD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826"))},
        {"eth_sign: only the account", "eth_sign", R"(["0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])", kLower,
         std::nullopt},
        {"a null beside the account", "eth_sign", R"([null,"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])", kLower,
         QJsonValue(QJsonValue::Null)},
        {"an object among the parameters names no account, so the data is the first", "eth_signTypedData_v4",
         R"(["0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826",{"types":{}}])", std::nullopt, QJsonValue(kLower)},
        {"typed data as text before the account", "eth_signTypedData_v4",
         R"(["{}","0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])", kLower, QJsonValue(QStringLiteral("{}"))},
        {"an empty list", "eth_sign", "[]", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString method = QString::fromLatin1(c.method);
        const QJsonValue p = params(c.params);
        EXPECT_EQ(EthUtils::getAddressFromSessionRequest(method, p), c.account);
        EXPECT_EQ(EthUtils::getDataFromSessionRequest(method, p), c.data);
    }
    // Parameters that are no list name nothing.
    const QJsonValue notAList(QJsonObject{{QStringLiteral("from"), kLower}});
    EXPECT_EQ(EthUtils::getAddressFromSessionRequest(QStringLiteral("eth_sign"), notAList), std::nullopt);
    EXPECT_EQ(EthUtils::getDataFromSessionRequest(QStringLiteral("eth_sign"), notAList), std::nullopt);
}

TEST(EthUtilsTest, TransactionObject) {
    const auto tx = EthUtils::getTransactionFromSessionRequest(params(R"([{"from":"0x1","to":"0x2"},"x"])"));
    ASSERT_TRUE(tx);
    EXPECT_EQ(tx->value(QStringLiteral("to")).toString(), QStringLiteral("0x2"));
    for (const char* p : {"[]", R"(["{\"from\":\"0x1\"}"])", "[[]]", "[null]"})
        EXPECT_EQ(EthUtils::getTransactionFromSessionRequest(params(p)), std::nullopt) << p;
    EXPECT_EQ(EthUtils::getTransactionFromSessionRequest(QJsonValue(QStringLiteral("x"))), std::nullopt);
}

TEST(EthUtilsTest, Utf8Message) {
    struct Case {
        QString text;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {QStringLiteral("0x48656c6c6f"), QStringLiteral("Hello")},
        {QStringLiteral("0x48656C6C6F"), QStringLiteral("Hello")},
        {QStringLiteral("Hello"), QStringLiteral("Hello")},
        {QStringLiteral("0X48656c6c6f"), QStringLiteral("0X48656c6c6f")}, // only "0x" marks hex
        {QStringLiteral("0x"), QString()},
        {QStringLiteral("0xe282ac"), QString(QChar(0x20ac))},
        {QStringLiteral("0xefbbbf41"), QString(QChar(0xfeff)) + QStringLiteral("A")}, // a leading BOM is kept
        {QStringLiteral("0xff"), std::nullopt},       // not UTF-8
        {QStringLiteral("0xc0af"), std::nullopt},     // overlong
        {QStringLiteral("0xeda080"), std::nullopt},   // a surrogate
        {QStringLiteral("0xe282"), std::nullopt},     // cut short
        {QStringLiteral("0x486"), std::nullopt},      // odd length
        {QStringLiteral("0xhello"), std::nullopt},    // not hex
    };
    for (const Case& c : cases)
        EXPECT_EQ(EthUtils::getUtf8Message(c.text), c.message) << c.text.toStdString();
}

const char* const kMail = R"({"types":{"EIP712Domain":[{"name":"name","type":"string"},{"name":"version","type":"string"},{"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],"Person":[{"name":"name","type":"string"},{"name":"wallet","type":"address"}],"Mail":[{"name":"from","type":"Person"},{"name":"to","type":"Person"},{"name":"contents","type":"string"}]},"primaryType":"Mail","domain":{"name":"Ether Mail","version":"1","chainId":1,"verifyingContract":"0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC"},"message":{"from":{"name":"Cow","wallet":"0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826"},"to":{"name":"Bob","wallet":"0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB"},"contents":"Hello, Bob!"}})";

const char* const kPermit = R"({"types":{"EIP712Domain":[{"name":"name","type":"string"},{"name":"version","type":"string"},{"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],"Permit":[{"name":"owner","type":"address"},{"name":"spender","type":"address"},{"name":"value","type":"uint256"},{"name":"nonce","type":"uint256"},{"name":"deadline","type":"uint256"}]},"primaryType":"Permit","domain":{"name":"USD Coin","version":"2","chainId":137,"verifyingContract":"0x3c499c542cef5e3811e1192ce70d8cc03d5c3359"},"message":{"owner":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","spender":"0x2B5AD5c4795c026514f8317c7a215E218DcCD6cF","value":"1000000","nonce":3,"deadline":1767225600}})";

QJsonValue twoParams(const QJsonValue& first, const QJsonValue& second) { return QJsonArray{first, second}; }

TEST(EthUtilsTest, TypedDataSummary) {
    struct Case {
        const char* what;
        QJsonValue params;
        QString summary;
    };
    const QJsonObject mail = QJsonDocument::fromJson(kMail).object();
    QJsonObject nested = mail;
    {
        QJsonObject types = nested[QStringLiteral("types")].toObject();
        types[QStringLiteral("Envelope")] = QJsonArray{QJsonObject{{"name", "mail"}, {"type", "Mail"}},
                                                      QJsonObject{{"name", "stamps"}, {"type", "uint8[]"}}};
        nested[QStringLiteral("types")] = types;
        nested[QStringLiteral("primaryType")] = QStringLiteral("Envelope");
        nested[QStringLiteral("message")] = QJsonObject{{"mail", mail[QStringLiteral("message")]},
                                                        {"stamps", QJsonArray{1, 2}}};
        nested.remove(QStringLiteral("domain"));
    }
    QJsonObject untyped = mail;
    untyped[QStringLiteral("primaryType")] = QStringLiteral("Letter");
    untyped[QStringLiteral("message")] = QJsonObject{{"a", 1}};
    const QString mailHead = QStringLiteral("Domain Name: Ether Mail\nVersion: 1\nChain ID: 1\n"
                                            "Verifying Contract: 0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC\n");
    const QString mailLines = QStringLiteral("From: Cow (0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826)\n"
                                             "To: Bob (0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB)\n"
                                             "Contents: Hello, Bob!\n");
    const Case cases[] = {
        {"a Person field shows its name and wallet", twoParams(kLower, QString::fromUtf8(kMail)),
         mailHead + QStringLiteral("Primary Type: Mail\n\nMessage:\n") + mailLines},
        {"the data as an object", twoParams(kLower, mail),
         mailHead + QStringLiteral("Primary Type: Mail\n\nMessage:\n") + mailLines},
        {"the data before the account", twoParams(QString::fromUtf8(kMail), kLower),
         mailHead + QStringLiteral("Primary Type: Mail\n\nMessage:\n") + mailLines},
        {"a permit; labels lose their inner capitals", twoParams(kLower, QString::fromUtf8(kPermit)),
         QStringLiteral("Domain Name: USD Coin\nVersion: 2\nChain ID: 137\n"
                        "Verifying Contract: 0x3c499c542cef5e3811e1192ce70d8cc03d5c3359\nPrimary Type: Permit\n\n"
                        "Message:\nOwner: 0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826\n"
                        "Spender: 0x2B5AD5c4795c026514f8317c7a215E218DcCD6cF\nValue: 1000000\nNonce: 3\n"
                        "Deadline: 1767225600\n")},
        {"a nested struct and an array; no domain", twoParams(kLower, nested),
         QStringLiteral("Domain Name: \nVersion: \nChain ID: \nVerifying Contract: \nPrimary Type: Envelope\n\n"
                        "Message:\nMail: ") + mailLines + QStringLiteral("\nStamps: [1,2]\n")},
        {"a primary type without fields shows the message as it is", twoParams(kLower, untyped),
         mailHead + QStringLiteral("Primary Type: Letter\n\nMessage:\n{\"a\":1}")},
        {"one parameter", QJsonArray{QString::fromUtf8(kMail)}, QStringLiteral("Invalid typed data format")},
        {"not a list", QJsonValue(QString::fromUtf8(kMail)), QStringLiteral("Invalid typed data format")},
        {"not JSON", twoParams(kLower, QStringLiteral("{types")), QStringLiteral("Invalid typed data format")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EthUtils::extractPermitData(c.params), c.summary);
    }
}

// The addresses ethers recovers from each entry, or its error texts.
QJsonArray recoveredByEthers(const QJsonArray& entries) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        ADD_FAILURE() << "node is not installed (scripts/install-deps --test)";
        return {};
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(var), home.path());
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QStringLiteral(QV_TESTS_DIR));
    process.start(node, {QStringLiteral("oracles/evm_signers.mjs")});
    process.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "the signature oracle failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

TEST(EthUtilsTest, SignaturesRecoverToTheKeysAddressUnderEthers) {
    // The EIP-712 standard's own signing key, keccak256("cow").
    const qvcommon::Hash256 key = qvcommon::keccak256(qvcommon::view("cow"));
    const QString address = QString::fromStdString(
        evmchain::toChecksumAddress(evmchain::EvmKeySigner(key).address()));
    ASSERT_EQ(address, kChecksum);

    // eth_sign in both orders and personal_sign show and sign the same message.
    QJsonArray entries;
    QStringList what;
    for (const char* p : {R"(["0x48656c6c6f","0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826"])",
                          R"(["0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","0x48656c6c6f"])",
                          R"(["0x48656c6c6f","0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])",
                          R"(["Grüße, plain text","0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"])"}) {
        const QString method = what.isEmpty() ? QStringLiteral("personal_sign") : QStringLiteral("eth_sign");
        const auto data = EthUtils::getDataFromSessionRequest(method, params(p));
        ASSERT_TRUE(data && data->isString()) << p;
        const auto message = EthUtils::getUtf8Message(data->toString());
        ASSERT_TRUE(message) << p;
        entries.append(QJsonObject{{"message", *message},
                                   {"signature", EthUtils::signPersonalMessage(message->toUtf8(), key)}});
        what << method + QStringLiteral(" ") + QString::fromUtf8(p);
    }
    EXPECT_EQ(entries[0].toObject()[QStringLiteral("signature")], entries[1].toObject()[QStringLiteral("signature")]);
    EXPECT_EQ(entries[1].toObject()[QStringLiteral("message")].toString(), QStringLiteral("Hello"));

    const QString mailSignature = EthUtils::signTypedData(QString::fromUtf8(kMail), key);
    EXPECT_EQ(mailSignature, QStringLiteral("0x4355c47d63924e8a72e509b65029052eb6c299d53a04e167c5775fd466751c9d07299936d304c153f6443dfa05f40ff007d72911b6f72307f996231605b915621c"));
    for (const char* doc : {kMail, kPermit}) {
        entries.append(QJsonObject{{"typedData", QString::fromUtf8(doc)},
                                   {"signature", EthUtils::signTypedData(QString::fromUtf8(doc), key)}});
        what << QString::fromUtf8(doc).left(80);
    }

    const QJsonArray recovered = recoveredByEthers(entries);
    ASSERT_EQ(recovered.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(recovered[i].toString(), address) << what[i].toStdString();
        const QString sig = entries[i].toObject()[QStringLiteral("signature")].toString();
        EXPECT_EQ(sig.size(), 132) << what[i].toStdString();
        EXPECT_TRUE(sig.endsWith(QStringLiteral("1b")) || sig.endsWith(QStringLiteral("1c")));
    }
}

TEST(EthUtilsTest, SignerRecoveredForTheLog) {
    const qvcommon::Hash256 key = qvcommon::keccak256(qvcommon::view("cow"));
    const QString signature = EthUtils::signPersonalMessage("Hello", key);
    EXPECT_EQ(EthUtils::recoverSigner("Hello", signature, true), kLower);
    // Without the prefix another key is recovered, or none.
    EXPECT_NE(EthUtils::recoverSigner("Hello", signature, false), std::optional<QString>(kLower));
    EXPECT_NE(EthUtils::recoverSigner("Hellp", signature, true), std::optional<QString>(kLower));
    for (const QString& bad : {QString(), QStringLiteral("0x1234"), signature.left(130), QStringLiteral("0xzz")})
        EXPECT_EQ(EthUtils::recoverSigner("Hello", bad, true), std::nullopt) << bad.toStdString();
}

TEST(EthUtilsTest, TypedDataThatIsNoDocumentIsNotSigned) {
    const qvcommon::Hash256 key = qvcommon::keccak256(qvcommon::view("cow"));
    for (const char* text : {"", "not json", "[]", R"({"types":{},"primaryType":"Mail","domain":{},"message":{}})"})
        EXPECT_THROW(EthUtils::signTypedData(QString::fromUtf8(text), key), qvcommon::eip712::Eip712Error) << text;
    EXPECT_THROW(EthUtils::signPersonalMessage("x", qvcommon::Bytes(32, 0)), qvcommon::CryptoError);
}

} // namespace
} // namespace qv
