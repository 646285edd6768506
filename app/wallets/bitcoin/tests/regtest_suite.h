#pragma once
// A test suite that shares one litecoind regtest node, with the node's verdict on a transaction and
// an output paying the node's own wallet.

#include "litecoind_regtest.h"

#include "wallets/bitcoin/psbt/psbt_transaction_build.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::test {

class RegtestSuite : public ::testing::Test {
protected:
    // A node with 101 blocks mined, so that its wallet can spend.
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // testmempoolaccept: true when allowed; *detail gets the txid, or the reason of a refusal.
    static bool accepted(qvcommon::ByteView tx, std::string* detail);
    // An output of `value` satoshis to a fresh address of the node's wallet.
    static btc::PSBTReadyBitcoinOutput nodeOutput(std::int64_t value);

    static LitecoindRegtest* node;
};

} // namespace qv::test
