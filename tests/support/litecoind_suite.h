#pragma once
// One litecoind regtest node for all the tests of a suite (a node takes seconds to start): the suite's
// SetUpTestSuite starts it, its TearDownTestSuite stops it. A node with a wallet has 101 blocks mined
// to that wallet, so that its first coinbase can be spent.

#include "litecoind_regtest.h"

#include <gtest/gtest.h>

namespace qv::test {

inline void startSuiteNode(LitecoindRegtest*& node, const LitecoindOptions& options = {}) {
    node = new LitecoindRegtest(options);
    ASSERT_TRUE(node->started()) << node->error().toStdString();
    if (!options.wallet.isEmpty())
        node->mine(101);
}

inline void stopSuiteNode(LitecoindRegtest*& node) {
    delete node;
    node = nullptr;
}

// Options of a node without a wallet, for tests that ask it about keys and scripts only.
inline LitecoindOptions walletlessNode() {
    LitecoindOptions options;
    options.wallet.clear();
    return options;
}

} // namespace qv::test
