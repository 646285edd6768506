// Ledger device replies and the crypto-asset list as hostile input: the Ethereum reply transformer, the
// Ethereum address reply, the signing commands' chunking, the ERC-20 list with its records rebuilt,
// Litecoin's raw transactions read back through their serializer, and the Bitcoin app's transformer and
// client commands against registered preimages, lists and maps. Only the readers' own errors may come
// out. (The Litecoin transformer logs through printV, whose std::source_location this clang lacks.)

#include "hardware/ledger_bitcoin/bitcoin_transformer.h"
#include "hardware/ledger_bitcoin/client_command_interpreter.h"
#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"
#include "hardware/ledger_ethereum/erc20_token_list.h"
#include "hardware/ledger_ethereum/ethereum_operations.h"
#include "hardware/ledger_ethereum/ethereum_transformer.h"
#include "hardware/ledger_litecoin/transaction.h"

#include "core/qova_exception.h"
#include "psbt/buffer.h"
#include "qvcommon/encoding.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

using qvcommon::Bytes;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

template <typename Step> void guarded(Step&& step) {
    try {
        step();
    } catch (const qv::QovaException&) {
    } catch (const qvcommon::PsbtError&) {
    } catch (const qvcommon::CryptoError&) {
    } catch (const qv::ledger_bitcoin::LedgerBitcoinError&) {
    }
}

std::vector<Bytes> replies(FuzzedDataProvider& in) {
    std::vector<Bytes> out;
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300)));
    return out;
}

void ethereumTransformer(FuzzedDataProvider& in) {
    const std::vector<Bytes> list = replies(in);
    guarded([&] {
        const Bytes data = qv::ledger_ethereum::EthereumTransformer().onTransform(list);
        std::size_t expected = 0;
        if (list.back().size() != 2)
            for (const Bytes& r : list)
                expected += r.size() >= 2 ? r.size() - 2 : 0;
        check(data.size() == expected);
    });
}

void addressReply(FuzzedDataProvider& in) {
    const Bytes data = in.ConsumeRemainingBytes<std::uint8_t>();
    guarded([&] {
        qv::ledger_ethereum::EthereumWalletAddressOperation operation({0x8000002c, 0x8000003c, 0x80000000, 0, 0});
        const auto address = operation.read(data);
        check(address.address.rfind("0x", 0) == 0);
    });
}

// What the commands cut is what they were given, in APDUs of at most 255 data bytes.
void chunking(FuzzedDataProvider& in) {
    std::vector<std::uint32_t> path(in.ConsumeIntegralInRange<std::size_t>(0, 40), 0x80000000u);
    const bool message = in.ConsumeBool();
    const Bytes payload = in.ConsumeRemainingBytes<std::uint8_t>();
    guarded([&] {
        std::vector<Bytes> apdus;
        std::size_t head = 1 + 4 * path.size();
        if (message) {
            apdus = qv::ledger_ethereum::EthereumSignMsgOperation(path, payload).write();
            head += 4;
        } else {
            apdus = qv::ledger_ethereum::EthereumSignTxOperation(path, payload).write();
        }
        Bytes sent;
        for (std::size_t i = 0; i < apdus.size(); ++i) {
            check(apdus[i].size() >= 5 && apdus[i][4] == apdus[i].size() - 5);
            const std::size_t skip = 5 + (i == 0 ? head : 0);
            check(apdus[i].size() >= skip);
            sent.insert(sent.end(), apdus[i].begin() + std::ptrdiff_t(skip), apdus[i].end());
        }
        check(sent == payload);
    });
}

// A parsed record rebuilt as the token-information command is the record the list held.
void tokenList(FuzzedDataProvider& in) {
    const std::string text = in.ConsumeRemainingBytesAsString();
    guarded([&] {
        const auto table = qv::ledger_ethereum::parseERC20Signatures(text);
        for (const auto& [key, token] : table) {
            const std::size_t colon = key.find(':');
            check(colon != std::string::npos && key.compare(colon + 1, 2, "0x") == 0 && key.size() == colon + 43);
            const auto chainId = static_cast<std::uint32_t>(std::stoul(key.substr(0, colon)));
            const Bytes rebuilt = qv::ledger_ethereum::erc20TokenInformation(chainId, token.decimals, key.substr(colon + 1),
                                                                             token.ticker, token.signature);
            Bytes framed{std::uint8_t(rebuilt.size() >> 24), std::uint8_t(rebuilt.size() >> 16),
                         std::uint8_t(rebuilt.size() >> 8), std::uint8_t(rebuilt.size())};
            framed.insert(framed.end(), rebuilt.begin(), rebuilt.end());
            const QByteArray base64 =
                QByteArray(reinterpret_cast<const char*>(framed.data()), qsizetype(framed.size())).toBase64();
            const auto again = qv::ledger_ethereum::parseERC20Signatures(base64.toStdString());
            check(again.size() == 1 && again.begin()->first == key && again.begin()->second == token);
        }
    });
}

// A transaction that reads serializes to bytes that read to the same transaction. (Without inputs its
// serialized count reads back as the segwit marker, as in every Bitcoin-family parser.)
void litecoinTransaction(FuzzedDataProvider& in) {
    const Bytes raw = in.ConsumeRemainingBytes<std::uint8_t>();
    guarded([&] {
        const auto tx = qv::ledger_litecoin::Transaction::fromRaw(qvcommon::toHex(raw));
        if (tx.inputs.empty())
            return;
        const Bytes serialized = qv::ledger_litecoin::serializeTransaction(tx, true);
        const auto again = qv::ledger_litecoin::Transaction::fromRaw(qvcommon::toHex(serialized));
        check(again.inputs.size() == tx.inputs.size() && again.outputs.size() == tx.outputs.size());
    });
}

void bitcoinTransformer(FuzzedDataProvider& in) {
    const std::vector<Bytes> list = replies(in);
    guarded([&] { qv::ledger_bitcoin::BitcoinTransformer().onTransform(list); });
}

// The device's client commands against what a signing request registers; every answer fits an APDU.
void clientCommands(FuzzedDataProvider& in) {
    qv::ledger_bitcoin::ClientCommandInterpreter interpreter;
    std::vector<Bytes> elements;
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 40);
    for (std::size_t i = 0; i < count; ++i)
        elements.push_back(in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300)));
    guarded([&] {
        interpreter.addKnownList(elements);
        interpreter.addKnownPreimage(elements.empty() ? Bytes{} : elements.front());
    });
    std::vector<Bytes> keys;
    for (std::size_t i = 0; i < elements.size() / 2; ++i)
        keys.push_back(Bytes{std::uint8_t(i >> 8), std::uint8_t(i)});
    guarded([&] {
        interpreter.addKnownMapping(qv::ledger_bitcoin::MerkleMap(
            keys, std::vector<Bytes>(elements.begin(), elements.begin() + std::ptrdiff_t(keys.size()))));
    });
    while (in.remaining_bytes() > 0) {
        const Bytes command = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 80));
        guarded([&] { check(interpreter.execute(command).size() <= 255); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
    case 0:
        ethereumTransformer(in);
        break;
    case 1:
        addressReply(in);
        break;
    case 2:
        chunking(in);
        break;
    case 3:
        tokenList(in);
        break;
    case 4:
        litecoinTransaction(in);
        break;
    case 5:
        bitcoinTransformer(in);
        break;
    default:
        clientCommands(in);
        break;
    }
    return 0;
}
