#include "hardware/ledger_ethereum/erc20_token_list.h"

#include "core/qova_exception.h"
#include "qvcommon/encoding.h"

#include <QByteArray>

namespace qv::ledger_ethereum {

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void appendBigEndian32(qvcommon::Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

[[noreturn]] void fail(const char* what) {
    throw QovaException(QString::fromLatin1(what));
}

qvcommon::Bytes hexBytes(std::string_view hex, const char* what) {
    try {
        return qvcommon::fromHex(hex);
    } catch (const std::exception&) {
        fail(what);
    }
}

} // namespace

ERC20TokenTable parseERC20Signatures(std::string_view base64) {
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(base64.data(), qsizetype(base64.size())),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        fail("The ERC-20 signature list is not Base64");
    const auto* data = reinterpret_cast<const std::uint8_t*>(decoded.decoded.constData());
    const std::size_t size = std::size_t(decoded.decoded.size());

    ERC20TokenTable table;
    std::size_t offset = 0;
    while (offset < size) {
        if (size - offset < 4)
            fail("An ERC-20 signature record's length runs past the end of the list");
        const std::size_t length = bigEndian32(data + offset);
        offset += 4;
        if (length > size - offset)
            fail("An ERC-20 signature record runs past the end of the list");
        const std::uint8_t* record = data + offset;
        offset += length;

        if (length < 1)
            fail("An ERC-20 signature record is empty");
        const std::size_t tickerLength = record[0];
        const std::size_t fixed = 1 + tickerLength + 20 + 4 + 4;
        if (length < fixed)
            fail("An ERC-20 signature record is too short for its fields");
        const std::string ticker(reinterpret_cast<const char*>(record + 1), tickerLength);
        const std::uint8_t* contract = record + 1 + tickerLength;
        const std::uint32_t decimals = bigEndian32(contract + 20);
        const std::uint32_t chainId = bigEndian32(contract + 24);
        const std::string key =
            std::to_string(chainId) + ":0x" + qvcommon::toHex(qvcommon::ByteView(contract, 20));
        table[key] = ERC20TokenRecord{ticker, decimals,
                                      qvcommon::toHex(qvcommon::ByteView(record + fixed, length - fixed))};
    }
    return table;
}

qvcommon::Bytes erc20TokenInformation(std::uint32_t chainId, std::uint32_t decimals, std::string_view contract,
                                      std::string_view ticker, std::string_view signatureHex) {
    if (ticker.size() > 255)
        fail("A token's ticker is longer than 255 bytes");
    const qvcommon::Bytes address =
        hexBytes(asShortenedContractAddress(contract), "A token's contract address is not hex");
    if (address.size() != 20)
        fail("A token's contract address is not 20 bytes");
    const qvcommon::Bytes signature = hexBytes(signatureHex, "A token's signature is not hex");

    qvcommon::Bytes data;
    data.reserve(1 + ticker.size() + address.size() + 8 + signature.size());
    data.push_back(static_cast<std::uint8_t>(ticker.size()));
    data.insert(data.end(), ticker.begin(), ticker.end());
    data.insert(data.end(), address.begin(), address.end());
    appendBigEndian32(data, decimals);
    appendBigEndian32(data, chainId);
    data.insert(data.end(), signature.begin(), signature.end());
    return data;
}

std::string asShortenedContractAddress(std::string_view contract) {
    std::string out;
    out.reserve(contract.size());
    for (std::size_t i = 0; i < contract.size();) {
        if (contract.compare(i, 2, "0x") == 0) {
            i += 2;
            continue;
        }
        out.push_back(contract[i++]);
    }
    return out;
}

} // namespace qv::ledger_ethereum
