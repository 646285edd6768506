// The Ethereum app's APDUs, its reply transformer and the crypto-asset list's records, byte for byte.

#include "hardware/ledger_ethereum/erc20_token_list.h"
#include "hardware/ledger_ethereum/ethereum_operations.h"
#include "hardware/ledger_ethereum/ethereum_transformer.h"

#include "core/qova_exception.h"
#include "psbt/bip_path.h"
#include "qvcommon/encoding.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace qv::ledger_ethereum {
namespace {

using qvcommon::fromHex;
using qvcommon::toHex;

std::vector<std::uint32_t> path(const char* text) {
    return qvcommon::BIPPath::fromString(text).path();
}

Bytes filled(std::size_t size) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = std::uint8_t(i * 7 + 1);
    return out;
}

TEST(EthereumCommands, TheAddressApduCarriesThePackedPathWithP2One) {
    EthereumWalletAddressOperation operation(path("m/44'/60'/0'/0/0"), false, true);
    const std::vector<Bytes> apdus = operation.write();
    ASSERT_EQ(apdus.size(), 1u);
    EXPECT_EQ(toHex(apdus[0]), "e002000115058000002c8000003c800000000000000000000000");
    // The flags do not change the header.
    EthereumWalletAddressOperation shown(path("m/44'/60'/0'/0/0"), true, false);
    EXPECT_EQ(shown.write(), apdus);
    EXPECT_EQ(toHex(EthereumAppConfigOperation().write().at(0)), "e0060000");
}

TEST(EthereumCommands, TheAddressReplyIsReadByItsLengthsAndAShortOneIsRefused) {
    Bytes reply{3, 0x04, 0xaa, 0xbb, 4, 'A', 'b', 'c', 'd', 0x01, 0x02};
    EthereumWalletAddressOperation operation(path("m/44'/60'/0'/0/0"));
    const EthereumAddress address = operation.read(reply);
    EXPECT_EQ(address.publicKey, "04aabb");
    EXPECT_EQ(address.address, "0xAbcd");
    EXPECT_EQ(address.chainCode, "0102");
    for (const Bytes& shortReply : {Bytes{}, Bytes{3, 0x04}, Bytes{1, 0x04, 5, 'a'}})
        EXPECT_THROW(operation.read(shortReply), QovaException) << toHex(shortReply);
}

// Data sizes of each APDU: what follows the five header bytes.
std::vector<std::size_t> payloadSizes(const std::vector<Bytes>& apdus, std::size_t headOfFirst) {
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < apdus.size(); ++i) {
        EXPECT_EQ(apdus[i][4], apdus[i].size() - 5) << "Lc of APDU " << i;
        sizes.push_back(apdus[i].size() - 5 - (i == 0 ? headOfFirst : 0));
    }
    return sizes;
}

TEST(EthereumCommands, TransactionsAndMessagesAreCutAfterTheFirstApdusRoom) {
    const auto fivePath = path("m/44'/60'/0'/0/0");
    struct Case {
        const char* name;
        bool message;
        std::size_t size;
        std::vector<std::size_t> chunks;
    };
    const Case cases[] = {
        {"a transaction filling the first APDU", false, 129, {129}},
        {"one byte more", false, 130, {129, 1}},
        {"300 bytes", false, 300, {129, 150, 21}},
        {"an empty transaction", false, 0, {0}},
        {"a message filling the first APDU", true, 128, {128}},
        {"a message one byte over", true, 129, {128, 1}},
        {"a short message", true, 5, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes payload = filled(c.size);
        std::vector<Bytes> apdus;
        std::size_t head = 21;
        if (c.message) {
            apdus = EthereumSignMsgOperation(fivePath, payload).write();
            head = 25;
        } else {
            apdus = EthereumSignTxOperation(fivePath, payload).write();
        }
        EXPECT_EQ(payloadSizes(apdus, head), c.chunks);
        Bytes sent;
        for (std::size_t i = 0; i < apdus.size(); ++i) {
            EXPECT_EQ(toHex(Bytes(apdus[i].begin(), apdus[i].begin() + 4)),
                      std::string(c.message ? "e008" : "e004") + (i == 0 ? "0000" : "8000"));
            sent.insert(sent.end(), apdus[i].begin() + 5 + std::ptrdiff_t(i == 0 ? head : 0), apdus[i].end());
        }
        EXPECT_EQ(sent, payload);
        // The first APDU's head: the packed path, and for a message its length.
        const std::string expectedHead = std::string("058000002c8000003c800000000000000000000000") +
                                         (c.message ? toHex(Bytes{0, 0, 0, std::uint8_t(c.size)}) : "");
        EXPECT_EQ(toHex(Bytes(apdus[0].begin() + 5, apdus[0].begin() + 5 + std::ptrdiff_t(head))), expectedHead);
    }
    // The room shrinks with the path: four bytes a level for a transaction, one for a message.
    EXPECT_EQ(payloadSizes(EthereumSignTxOperation(path("m/44'/60'/0'"), filled(200)).write(), 13),
              (std::vector<std::size_t>{137, 63}));
    EXPECT_EQ(payloadSizes(EthereumSignMsgOperation(path("m/44'/60'/0'"), filled(200)).write(), 17),
              (std::vector<std::size_t>{130, 70}));
}

TEST(EthereumTransformerTest, RepliesBecomeDataAStatusEndsOrFails) {
    const EthereumTransformer transformer;
    struct Case {
        const char* name;
        std::vector<Bytes> replies;
        const char* result; // nullptr: fails with `error`
        const char* error;
    };
    const Case cases[] = {
        {"data ending with its status", {fromHex("9000"), fromHex("01aabb9000")}, "01aabb", nullptr},
        {"every reply loses its status", {fromHex("aa9000"), fromHex("bbcc9000")}, "aabbcc", nullptr},
        {"a last reply of 90 00 drops earlier data", {fromHex("aabb9000"), fromHex("9000")}, "", nullptr},
        {"a refusal", {fromHex("9000"), fromHex("6985")}, nullptr, "6985"},
        {"an unknown status", {fromHex("6a80")}, nullptr, "6a80"},
        {"no reply", {}, nullptr, "No response data from Ledger."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.result) {
            EXPECT_EQ(toHex(transformer.onTransform(c.replies)), c.result);
            continue;
        }
        try {
            transformer.onTransform(c.replies);
            ADD_FAILURE() << "no error";
        } catch (const QovaException& e) {
            EXPECT_EQ(e.message().toStdString(), c.error);
        }
    }
}

// One list record as the vendor writes it.
Bytes record(const std::string& ticker, const Bytes& contract, std::uint32_t decimals, std::uint32_t chainId,
             const Bytes& signature) {
    Bytes r;
    r.reserve(1 + ticker.size() + contract.size() + 8 + signature.size());
    r.push_back(std::uint8_t(ticker.size()));
    r.insert(r.end(), ticker.begin(), ticker.end());
    r.insert(r.end(), contract.begin(), contract.end());
    for (std::uint32_t v : {decimals, chainId})
        for (int shift = 24; shift >= 0; shift -= 8)
            r.push_back(std::uint8_t(v >> shift));
    r.insert(r.end(), signature.begin(), signature.end());
    return r;
}

std::string listOf(const std::vector<Bytes>& records) {
    QByteArray all;
    for (const Bytes& r : records) {
        const std::uint32_t n = std::uint32_t(r.size());
        all.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        all.append(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()));
    }
    return all.toBase64().toStdString();
}

TEST(ERC20TokenList, RecordsAreKeyedByChainAndLowerCaseContractAndRebuiltByteForByte) {
    const Bytes usdc = fromHex("A0B86991C6218B36C1D19D4A2E9EB0CE3606EB48");
    const Bytes dai = fromHex("6b175474e89094c44da98b954eedeac495271d0f");
    const Bytes first = record("USDC", usdc, 6, 1, fromHex("3045022100aa"));
    const Bytes later = record("USDC", usdc, 6, 1, fromHex("3044022011"));
    const ERC20TokenTable table = parseERC20Signatures(
        listOf({first, record("DAI", dai, 18, 1, fromHex("30")), record("USDC", usdc, 6, 137, {}), later}));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at("1:0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48"), (ERC20TokenRecord{"USDC", 6, "3044022011"}));
    EXPECT_EQ(table.at("1:0x6b175474e89094c44da98b954eedeac495271d0f"), (ERC20TokenRecord{"DAI", 18, "30"}));
    EXPECT_EQ(table.at("137:0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48").signature, "");

    EXPECT_EQ(erc20TokenInformation(1, 6, "0xA0b86991c6218b36c1d19d4a2e9eb0ce3606eB48", "USDC", "3044022011"),
              later);
    EXPECT_EQ(asShortenedContractAddress("0xab0xcd"), "abcd");
}

TEST(ERC20TokenList, HostileListsAndDescriptionsAreRefused) {
    const Bytes good = record("T", Bytes(20, 0x11), 1, 1, {});
    const std::string cases[] = {
        "not base64!",
        QByteArray::fromHex("000000").toBase64().toStdString(),           // a length cut short
        QByteArray::fromHex("00000010aabb").toBase64().toStdString(),     // a record past the end
        QByteArray::fromHex("00000000").toBase64().toStdString(),         // an empty record
        QByteArray::fromHex("0000000205aa").toBase64().toStdString(),     // a ticker past the record
        listOf({Bytes(good.begin(), good.end() - 1)}),                    // no room for the chain id
    };
    for (const std::string& list : cases)
        EXPECT_THROW(parseERC20Signatures(list), QovaException) << list;
    EXPECT_TRUE(parseERC20Signatures("").empty());

    EXPECT_THROW(erc20TokenInformation(1, 1, "0x1111", "T", ""), QovaException);
    EXPECT_THROW(erc20TokenInformation(1, 1, "0xzz11111111111111111111111111111111111111", "T", ""), QovaException);
    EXPECT_THROW(erc20TokenInformation(1, 1, std::string(40, '1'), std::string(256, 'T'), ""), QovaException);
    EXPECT_THROW(erc20TokenInformation(1, 1, std::string(40, '1'), "T", "3"), QovaException);
}

} // namespace
} // namespace qv::ledger_ethereum
