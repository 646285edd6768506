#include "forms/pasted_address.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

struct PasteCase {
    const char* name;
    QString pasted;
    QString address;
};

class PastedAddressTable : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PastedAddressTable, TakesOnlyTheRecipient) {
    const PasteCase& c = GetParam();
    EXPECT_EQ(qv::addressFromPastedText(c.pasted), c.address) << c.name;
}

const QString kBtc = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
const QString kEth = QStringLiteral("0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359");
const QString kToken = QStringLiteral("0x89205a3a3b2a69de6dbf7f01ed13b2108b2c43e7");

INSTANTIATE_TEST_SUITE_P(
    Cases, PastedAddressTable,
    ::testing::Values(
        PasteCase{"plain address unchanged", kBtc, kBtc},
        PasteCase{"text without = is kept whole, URI or not", "bitcoin:" + kBtc, "bitcoin:" + kBtc},
        PasteCase{"whitespace is not trimmed", kBtc + "\n", kBtc + "\n"},
        PasteCase{"payment URI drops the query", "bitcoin:" + kBtc + "?amount=0.5&label=Shop", kBtc},
        PasteCase{"other coin schemes too",
                  "monero:"
                  "48daf1rG3hE1Txapcsxh6WXNe9MLNKtu7W7tKTivtSoVLHErYzvdcpea2nSTgGkz66RFP4GKVAsTV14v6G3oddBTHf"
                  "xP6tU?tx_amount=1",
                  "48daf1rG3hE1Txapcsxh6WXNe9MLNKtu7W7tKTivtSoVLHErYzvdcpea2nSTgGkz66RFP4GKVAsTV14v6G3oddBTHf"
                  "xP6tU"},
        PasteCase{"text with = but no scheme is its own path", "name=value", "name=value"},
        PasteCase{"an authority leaves no path: kept whole", "bitcoin://" + kBtc + "?amount=1",
                  "bitcoin://" + kBtc + "?amount=1"},
        PasteCase{"not a URI: kept whole", "http://[bad?x=1", "http://[bad?x=1"},
        PasteCase{"EIP-681 payment: recipient without chain", "ethereum:" + kEth + "@137?value=1e18", kEth},
        PasteCase{"EIP-681 token transfer: recipient, not the contract",
                  "ethereum:" + kToken + "@1/transfer?address=" + kEth + "&uint256=1000000", kEth},
        PasteCase{"EIP-681 pay- prefix", "ethereum:pay-" + kEth + "?value=5", kEth},
        PasteCase{"EIP-681 token transfer without a recipient: kept whole",
                  "ethereum:" + kToken + "/transfer?uint256=1",
                  "ethereum:" + kToken + "/transfer?uint256=1"}));

} // namespace
