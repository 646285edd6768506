// What the library shows a binding: exactly the header's names, the constants' values, the checksums of
// the files it was built from, the diagnostics and the release of results.

#include "drazmel_library.h"

#include "drazmel_checksums.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

using namespace drazmel_c_test;

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string sha256Of(const std::string& path) {
    const std::string content = fileText(path);
    return qvcommon::toHex(
        qvcommon::sha256({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()}));
}

// The MONERO_ names the header declares, read apart from the build's own list.
std::set<std::string> headerNames() {
    std::string header = fileText(DRAZMEL_C_HEADER);
    header = std::regex_replace(header, std::regex("//[^\n]*"), "");
    std::set<std::string> names;
    const std::regex declared("(MONERO_[A-Za-z0-9_]+)\\s*[(;]");
    for (std::sregex_iterator it(header.begin(), header.end(), declared), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

TEST(DrazmelExports, TheDynamicSymbolsAreExactlyTheHeadersNames) {
    FILE* nm = popen("nm -D --defined-only '" DRAZMEL_LIBRARY "'", "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> functions;
    std::set<std::string> data;
    std::vector<std::string> others;
    char line[1024];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (kind == "T")
            functions.insert(name);
        else if (kind == "R" || kind == "D")
            data.insert(name);
        else
            others.push_back(kind + " " + name);
    }
    ASSERT_EQ(pclose(nm), 0);
    EXPECT_EQ(data.size(), 40u);
    std::set<std::string> all = functions;
    all.insert(data.begin(), data.end());
    EXPECT_EQ(all, headerNames());
    EXPECT_TRUE(others.empty()) << others.front();
    // The build's export list is the same set, one name a line.
    std::istringstream listed(fileText(DRAZMEL_EXPORT_LIST));
    std::set<std::string> exportList;
    for (std::string name; std::getline(listed, name);)
        exportList.insert(name);
    EXPECT_EQ(exportList, all);
}

TEST(DrazmelExports, TheConstantsHaveTheirCodes) {
    const std::vector<std::pair<const char*, int>> table = {
        {"MONERO_NetworkType_MAINNET", 0},
        {"MONERO_NetworkType_TESTNET", 1},
        {"MONERO_NetworkType_STAGENET", 2},
        {"MONERO_PendingTransactionStatus_Ok", 0},
        {"MONERO_PendingTransactionStatus_Error", 1},
        {"MONERO_PendingTransactionStatus_Critical", 2},
        {"MONERO_Priority_Default", 0},
        {"MONERO_Priority_Low", 1},
        {"MONERO_Priority_Medium", 2},
        {"MONERO_Priority_High", 3},
        {"MONERO_Priority_Last", 4},
        {"MONERO_UnsignedTransactionStatus_Ok", 0},
        {"MONERO_UnsignedTransactionStatus_Error", 1},
        {"MONERO_UnsignedTransactionStatus_Critical", 2},
        {"MONERO_TransactionInfoDirection_In", 0},
        {"MONERO_TransactionInfoDirection_Out", 1},
        {"MONERO_AddressBookErrorCodeStatus_Ok", 0},
        {"MONERO_AddressBookErrorCodeGeneral_Error", 1},
        {"MONERO_AddressBookErrorCodeInvalid_Address", 2},
        {"MONERO_AddressBookErrorCodeInvalidPaymentId", 3},
        {"MONERO_WalletDevice_Software", 0},
        {"MONERO_WalletDevice_Ledger", 1},
        {"MONERO_WalletDevice_Trezor", 2},
        {"MONERO_WalletStatus_Ok", 0},
        {"MONERO_WalletStatus_Error", 1},
        {"MONERO_WalletStatus_Critical", 2},
        {"MONERO_WalletConnectionStatus_Disconnected", 0},
        {"MONERO_WalletConnectionStatus_Connected", 1},
        {"MONERO_WalletConnectionStatus_WrongVersion", 2},
        {"MONERO_WalletBackgroundSync_Off", 0},
        {"MONERO_WalletBackgroundSync_ReusePassword", 1},
        {"MONERO_WalletBackgroundSync_CustomPassword", 2},
        {"MONERO_LogLevel_Silent", -1},
        {"MONERO_LogLevel_0", 0},
        {"MONERO_LogLevel_1", 1},
        {"MONERO_LogLevel_2", 2},
        {"MONERO_LogLevel_3", 3},
        {"MONERO_LogLevel_4", 4},
        {"MONERO_LogLevel_Min", -1},
        {"MONERO_LogLevel_Max", 4},
    };
    ASSERT_EQ(table.size(), 40u);
    for (const auto& [name, value] : table)
        EXPECT_EQ(Drazmel::library().constant(name), value) << name;
}

TEST(DrazmelExports, TheChecksumsAreThoseOfTheFilesItWasBuiltFrom) {
    const char* header = call<const char*>("MONERO_checksum_wallet2_api_c_h");
    const char* source = call<const char*>("MONERO_checksum_wallet2_api_c_cpp");
    const char* exports = call<const char*>("MONERO_checksum_wallet2_api_c_exp");
    EXPECT_EQ(std::string(header), sha256Of(DRAZMEL_C_HEADER));
    EXPECT_EQ(std::string(exports), sha256Of(DRAZMEL_EXPORT_LIST));
    const std::string sourceSum(source);
    ASSERT_TRUE(std::regex_match(sourceSum, std::regex("[0-9a-f]{64}-[0-9a-f]{40}"))) << sourceSum;
    EXPECT_EQ(sourceSum.substr(0, 64), sha256Of(DRAZMEL_C_SOURCE));
    // The revision is the one the generated header carries for App.
    EXPECT_EQ(sourceSum, DRAZMEL_CHECKSUM_SOURCE);
    // The library's own texts: the same pointers on every call, never released.
    EXPECT_EQ(call<const char*>("MONERO_checksum_wallet2_api_c_h"), header);
    EXPECT_EQ(call<const char*>("MONERO_checksum_wallet2_api_c_cpp"), source);
    EXPECT_EQ(call<const char*>("MONERO_checksum_wallet2_api_c_exp"), exports);
}

TEST(DrazmelExports, DiagnosticsPassArgumentsAndResultsThrough) {
    call<void>("MONERO_DEBUG_test0");
    EXPECT_EQ(call<int32_t>("MONERO_DEBUG_test1", int32_t{-7}), -7);
    EXPECT_EQ(call<uint32_t>("MONERO_DEBUG_test2", uint32_t{4000000000u}), 4000000000u);
    EXPECT_EQ(call<uint64_t>("MONERO_DEBUG_test3", uint64_t{18446744073709551615u}), 18446744073709551615u);
    int32_t* held = call<int32_t*>("MONERO_DEBUG_test4", int32_t{42});
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(*held, 42);
    call<void>("MONERO_free", static_cast<void*>(held));
    EXPECT_STREQ(call<const char*>("MONERO_DEBUG_test5"), "This is a const char* text");
    EXPECT_STREQ(call<const char*>("MONERO_DEBUG_test5_std"), "This is a text");
    int something = 0;
    EXPECT_TRUE(call<bool>("MONERO_DEBUG_isPointerNull", static_cast<void*>(&something)));
    EXPECT_FALSE(call<bool>("MONERO_DEBUG_isPointerNull", static_cast<void*>(nullptr)));
    call<void>("MONERO_free", static_cast<void*>(nullptr));
}

} // namespace
