// Makes a pre-mined regtest chain of a build tree: by default 100 blocks mined to the test wallet, the
// height the first spend needs, with their coinbase funds unlocked past 60 of them; a benchmark asks for
// a longer chain. Run once by the build, under scripts/netns-run; tests start monerod on a copy of it.
//
// Usage: qv_monero_chain_maker OUTPUT_DIR MINER_ADDRESS [BLOCKS]

#include "monero_regtest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int blocks = argc == 4 ? std::atoi(argv[3]) : 100;
    if ((argc != 3 && argc != 4) || !fs::path(argv[1]).is_absolute() || blocks < 1) {
        std::cerr << "usage: qv_monero_chain_maker ABSOLUTE_OUTPUT_DIR MINER_ADDRESS [BLOCKS]\n";
        return 2;
    }
    const fs::path output = argv[1];
    qv::test::MoneroTempDir work;
    qv::test::MoneroRegtest node(work.path());
    if (!node.started()) {
        std::cerr << node.error() << "\n";
        return 1;
    }
    try {
        // In steps: one answer listing thousands of block hashes is more than the helper reads whole.
        for (int mined = 0; mined < blocks; mined += 100)
            node.generateBlocks(std::min(100, blocks - mined), argv[2]);
        const auto height = node.call("/getinfo")["height"].get<int>();
        if (height != blocks + 1) {
            std::cerr << "the chain has height " << height << " instead of " << blocks + 1 << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    node.stop();
    // A half-copied chain must never look finished: it goes in beside the output, then takes its place.
    const fs::path staging = output.string() + ".staging";
    std::error_code error;
    fs::remove_all(staging, error);
    fs::copy(work.path() + "/monerod", staging, fs::copy_options::recursive, error);
    if (error) {
        std::cerr << "cannot copy the chain: " << error.message() << "\n";
        return 1;
    }
    fs::remove_all(output, error);
    fs::rename(staging, output, error);
    if (error) {
        std::cerr << "cannot move the chain in place: " << error.message() << "\n";
        return 1;
    }
    return 0;
}
