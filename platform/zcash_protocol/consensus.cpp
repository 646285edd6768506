#include "consensus.h"

namespace zcash_protocol {

namespace {

const NetworkConstants kMain = {133,          "secret-extended-key-main",
                                "zxviews",    "zs",
                                {0x1c, 0xb8}, {0x1c, 0xbd},
                                {0x16, 0x9a}, "tex",
                                "u",          "uview",
                                "uivk"};
const NetworkConstants kTest = {1,
                                "secret-extended-key-test",
                                "zxviewtestsapling",
                                "ztestsapling",
                                {0x1d, 0x25},
                                {0x1c, 0xba},
                                {0x16, 0xb6},
                                "textest",
                                "utest",
                                "uviewtest",
                                "uivktest"};
const NetworkConstants kRegtest = {1,
                                   "secret-extended-key-regtest",
                                   "zxviewregtestsapling",
                                   "zregtestsapling",
                                   {0x1d, 0x25},
                                   {0x1c, 0xba},
                                   {0x16, 0xb6},
                                   "texregtest",
                                   "uregtest",
                                   "uviewregtest",
                                   "uivkregtest"};

} // namespace

const NetworkConstants& network_constants(NetworkType type) {
    switch (type) {
    case NetworkType::Main:
        return kMain;
    case NetworkType::Test:
        return kTest;
    default:
        return kRegtest;
    }
}

} // namespace zcash_protocol
