#include "api/sapling.h"

#include "bridge_harness.h"
#include "bridge_records.h"
#include "coin/settings.h"
#include "engine_https_server.h"
#include "temp_dir.h"

#include "qvcommon/hash.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::api::sapling {
namespace {

namespace fs = std::filesystem;
using test::EngineHttpsServer;
using test::ScriptedAnswer;

constexpr std::int32_t op_check = 20;
constexpr std::int32_t op_download = 39;
constexpr std::int32_t op_init_datadir = 88;

std::string hex_blake2b(const std::string& data) {
    const auto d =
        qvcommon::blake2b(qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 64);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (auto b : d) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

ScriptedAnswer body(std::string text, unsigned status = 200) {
    ScriptedAnswer a;
    a.status = status;
    a.body = std::move(text);
    return a;
}

std::optional<std::string> run_download(const std::string& dir, const std::string& name, const std::string& digest,
                                        std::uint64_t size) {
    boost::asio::io_context io;
    auto f = boost::asio::co_spawn(io, download_and_verify(dir, name, digest, size), boost::asio::use_future);
    io.run();
    try {
        f.get();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

std::string file_text(const std::string& path) {
    const auto bytes = test::file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// First: it needs a process in which nobody set a directory and no home is known.
TEST(SaplingParams, WithoutAnyDirectoryThereAreNoFilesAndNoDownload) {
    ASSERT_FALSE(coin::sapling_params_dir()) << "run this test in a process of its own";
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(resolve_params_dir(), std::nullopt);
    EXPECT_FALSE(test::success<wire::SaplingParamsStatus>(test::call_sync(op_check)).paramsPresent);
    EXPECT_EQ(test::failure(test::call_async(op_download)),
              (std::pair<int, std::string>{1, "Could not resolve Sapling parameters directory"}));
    // The data home of the XDG rules when it is known.
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(resolve_params_dir(), std::optional<std::string>("/home/someone/.local/share/ZcashParams"));
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(resolve_params_dir(), std::optional<std::string>("/data/home/ZcashParams"));
}

TEST(SaplingParams, DownloadAndVerifyPutsOnlyARightFileInPlace) {
    const std::string content = "sapling parameters stand-in: " + std::string(5000, 'p');
    const std::string digest = hex_blake2b(content);
    const std::uint64_t size = content.size();
    struct Case {
        const char* name;
        std::optional<std::string> part1, part2, existing;
        bool asks_part2;
        std::optional<std::string> error; // nullopt: the file ends up right
    } cases[] = {
        {"whole in the first part", content, std::nullopt, std::nullopt, false, std::nullopt},
        {"in two parts", content.substr(0, 3000), content.substr(3000), std::nullopt, true, std::nullopt},
        {"longer than expected, cut", content + "trailing bytes", std::nullopt, std::nullopt, false, std::nullopt},
        {"an empty file on disk is replaced", content, std::nullopt, std::string(), false, std::nullopt},
        {"a wrong file on disk is replaced", content, std::nullopt, std::string(size, 'w'), false, std::nullopt},
        {"wrong bytes", std::string(size, 'x'), std::nullopt, std::nullopt, false,
         "small.params hash mismatch:\n  expected: " + digest + "\n  got:      " + hex_blake2b(std::string(size, 'x'))},
        {"an error page", std::string("<html>not found</html>"), std::string("gone"), std::nullopt, true,
         "small.params size mismatch: expected " + std::to_string(size) + " bytes, got 26 bytes"},
        {"a wrong file on disk and a failed download", std::string("short"), std::string(), std::string(size, 'w'),
         true, "small.params size mismatch: expected " + std::to_string(size) + " bytes, got 5 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        EngineHttpsServer server;
        if (c.part1)
            server.answer("/downloads/small.params.part.1", body(*c.part1));
        if (c.part2)
            server.answer("/downloads/small.params.part.2", body(*c.part2));
        set_download_settings({server.url("/downloads"), server.certificate_pem()});
        if (c.existing) {
            std::ofstream(dir.file("small.params"), std::ios::binary) << *c.existing;
        }
        EXPECT_EQ(run_download(dir.path(), "small.params", digest, size), c.error);
        EXPECT_EQ(server.requests("/downloads/small.params.part.2"), c.asks_part2 ? 1 : 0);
        if (c.error) {
            // Nothing half-written stays behind, and a wrong old file is gone.
            EXPECT_TRUE(entries(dir.path()).empty());
        } else {
            EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"small.params"});
            EXPECT_EQ(file_text(dir.file("small.params")), content);
        }
    }
}

TEST(SaplingParams, ADirectoryNotNamedAbsolutelyIsRefusedBeforeAnyFileIsTouched) {
    test::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    fs::create_directories("relative");
    std::ofstream("relative/wrong.params", std::ios::binary) << "wrong";
    EngineHttpsServer server;
    set_download_settings({server.url("/downloads"), server.certificate_pem()});
    const auto relative = run_download("relative", "wrong.params", hex_blake2b("right"), 5);
    const auto empty = run_download("", "wrong.params", hex_blake2b("right"), 5);
    fs::current_path(before);
    EXPECT_EQ(relative, std::optional<std::string>("Sapling parameters directory is not an absolute path: \"relative\""));
    EXPECT_EQ(empty, std::optional<std::string>("Sapling parameters directory is not an absolute path: \"\""));
    EXPECT_EQ(file_text(dir.file("relative/wrong.params")), "wrong");
    EXPECT_EQ(server.requests(), 0);
}

TEST(SaplingParams, AFileAlreadyRightIsKeptWithoutAskingTheServer) {
    const std::string content(4096, 'k');
    test::TempDir dir;
    std::ofstream(dir.file("kept.params"), std::ios::binary) << content;
    EngineHttpsServer server;
    set_download_settings({server.url("/downloads"), server.certificate_pem()});
    EXPECT_EQ(run_download(dir.path(), "kept.params", hex_blake2b(content), content.size()), std::nullopt);
    EXPECT_EQ(server.requests(), 0);
    EXPECT_EQ(file_text(dir.file("kept.params")), content);
}

TEST(SaplingParams, ABodyFarLongerThanTheFileIsNotHeld) {
    const std::string content(1000, 'c');
    test::TempDir dir;
    EngineHttpsServer server;
    server.answer("/downloads/big.params.part.1", body(std::string(1000 + (1u << 20) + 1, 'c')));
    set_download_settings({server.url("/downloads"), server.certificate_pem()});
    const auto error = run_download(dir.path(), "big.params", hex_blake2b(content), content.size());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("Failed to read response body from " + server.url("/downloads/big.params.part.1"), 0), 0u)
        << *error;
    EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(SaplingParams, TheOperationChecksThePublishedDigestAndLeavesNoFileOnAMismatch) {
    test::TempDir home;
    test::success_void(test::call_async(op_init_datadir, test::Args() << home.path()));
    const std::string params = home.path() + "/.zcash-params";
    // A second directory does not replace the first.
    set_sapling_params_dir(home.path() + "/elsewhere");
    ASSERT_EQ(resolve_params_dir(), std::optional<std::string>(params));

    // The right size for the spend parameters, the wrong bytes; the figures as published.
    const std::string published =
        "8270785a1a0d0bc77196f000ee6d221c9c9894f55307bd9357c3f0105d31ca63991ab91324160d8f53e2bbd3c2633a6eb8bdf5205d"
        "822e7f3f73edac51b2b70c";
    const std::string wrong(47958396, 'z');
    EngineHttpsServer server;
    server.answer("/downloads/sapling-spend.params.part.1", body(wrong));
    set_download_settings({server.url("/downloads"), server.certificate_pem()});
    const auto [action, text] = test::failure(test::call_async(op_download));
    EXPECT_EQ(action, 1);
    EXPECT_EQ(text, std::string("Failed to download/verify sapling-spend.params\n\nCaused by:\n    "
                                "sapling-spend.params hash mismatch:\n  expected: ") +
                        published + "\n  got:      " + hex_blake2b(wrong));
    EXPECT_TRUE(entries(params).empty());
    // The output file is not attempted after the spend file failed.
    EXPECT_EQ(server.requests("/downloads/sapling-output.params.part.1"), 0);
    EXPECT_EQ(server.requests("/downloads/sapling-spend.params.part.2"), 0);

    // Presence is by name only: any content counts.
    EXPECT_FALSE(test::success<wire::SaplingParamsStatus>(test::call_sync(op_check)).paramsPresent);
    std::ofstream(params + "/sapling-spend.params") << "x";
    EXPECT_FALSE(test::success<wire::SaplingParamsStatus>(test::call_sync(op_check)).paramsPresent);
    std::ofstream(params + "/sapling-output.params") << "y";
    EXPECT_TRUE(test::success<wire::SaplingParamsStatus>(test::call_sync(op_check)).paramsPresent);
}

} // namespace
} // namespace zenvik::api::sapling
