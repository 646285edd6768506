#include "plugin/archive.h"
#include "plugin/manifest.h"

#include "zip_builder.h"

#include <gtest/gtest.h>

namespace zenvik::plugin {
namespace {

constexpr const char* kFull =
    R"({"id":"org.example.memo","name":"Memo","version":"1.0","author":"A",)"
    R"("description":"D","min_app_version":"0.1","types":["memo"],"entry_point":"s.rhai"})";

std::string read_error(const std::string& json) {
    try {
        read_manifest(json);
    } catch (const ManifestError& e) {
        return e.what();
    }
    return "<read>";
}

TEST(PluginManifest, ReadsEveryKeyAndWritesTheCompactStoredForm) {
    const PluginManifest m = read_manifest(kFull);
    EXPECT_EQ(m.id, "org.example.memo");
    EXPECT_EQ(m.name, "Memo");
    EXPECT_EQ(m.version, "1.0");
    EXPECT_EQ(m.author, "A");
    EXPECT_EQ(m.description, "D");
    EXPECT_EQ(m.min_app_version, "0.1");
    EXPECT_EQ(m.types, std::vector<std::string>{"memo"});
    EXPECT_EQ(m.entry_point, "s.rhai");
    EXPECT_EQ(serialize_manifest(m), kFull);
    EXPECT_EQ(serialize_types(m.types), R"(["memo"])");
    EXPECT_EQ(serialize_types({"a", "", "a"}), R"(["a","","a"])");
}

TEST(PluginManifest, DefaultsNullsUnknownKeysAndKeyOrderGiveOneStoredForm) {
    const char* stored = R"({"id":"p","name":"N","version":"2","author":null,"description":null,)"
                         R"("min_app_version":"0","types":["x","memo"],"entry_point":"main.rhai"})";
    const char* variants[] = {
        R"({"id":"p","name":"N","version":"2","min_app_version":"0","types":["x","memo"]})",
        R"({"id":"p","name":"N","version":"2","author":null,"description":null,"min_app_version":"0","types":["x","memo"]})",
        " \n{\"types\":[\"x\",\"memo\"],\"min_app_version\":\"0\",\"version\":\"2\",\"name\":\"N\",\"id\":"
        "\"p\"}\n\t ",
        R"({"id":"p","extra":{"deep":[1,{"id":2}]},"name":"N","version":"2","min_app_version":"0","types":["x","memo"],"z":null})",
    };
    for (const char* json : variants)
        EXPECT_EQ(serialize_manifest(read_manifest(json)), stored) << json;
    EXPECT_EQ(default_entry_point(), "main.rhai");
}

TEST(PluginManifest, EscapesAndUnicodeSurviveTheStoredForm) {
    const PluginManifest m = read_manifest(
        R"({"id":"é \u00e9","name":"q\"\\\n\u0001","version":"v","min_app_version":"m","types":["memo"]})");
    EXPECT_EQ(m.id, "é é");
    EXPECT_EQ(m.name, "q\"\\\n\x01");
    EXPECT_EQ(read_manifest(serialize_manifest(m)).name, m.name);
    EXPECT_NE(serialize_manifest(m).find(R"("name":"q\"\\\n\u0001")"), std::string::npos);
}

TEST(PluginManifest, RefusesWhatTheReadingRulesRefuseNamingTheProblem) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"id":"a","id":"b","name":"N","version":"1","min_app_version":"0","types":["memo"]})",
         "duplicate field `id` at line 1 column"},
        {R"({"id":"a","name":"N","min_app_version":"0","types":["memo"]})", "missing field `version`"},
        {R"({"id":"a","name":"N","version":1,"min_app_version":"0","types":["memo"]})",
         "invalid type: integer `1`, expected a string at line 1 column"},
        {R"({"id":"a","name":"N","version":"1","min_app_version":"0","types":null})",
         "invalid type: null, expected a sequence"},
        {R"({"id":"a","name":"N","version":"1","min_app_version":"0","types":"memo"})",
         "expected a sequence"},
        {R"({"id":"a","name":"N","version":"1","min_app_version":"0","types":["memo",3]})",
         "invalid type: integer `3`, expected a string"},
        {R"({"id":"a","name":"N","version":"1","min_app_version":"0","types":[["memo"]]})",
         "invalid type: sequence, expected a string"},
        {R"({"id":"a","name":"N","version":"1","author":5,"min_app_version":"0","types":["memo"]})",
         "expected a string or null"},
        {R"({"id":null,"name":"N","version":"1","min_app_version":"0","types":["memo"]})",
         "invalid type: null, expected a string"},
        {R"({"id":"a","name":"N","version":"1","min_app_version":"0","types":["memo"],"entry_point":null})",
         "invalid type: null, expected a string"},
        {R"(["id"])", "expected struct PluginManifest"},
        {R"("text")", "expected struct PluginManifest"},
        {R"({"id":"a","name":"N","version":"1","min_app_version":"0","types":["memo"]} x)", "parse error"},
        {R"({"id":"a",)", "parse error"},
        {"", "parse error"},
        {"{\n\"id\":\"a\",\n\"name\":true}",
         "invalid type: boolean `true`, expected a string at line 3 column"},
    };
    for (const auto& c : cases) {
        const std::string error = read_error(c.json);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << "\n -> " << error;
        EXPECT_EQ(error.find("[json.exception"), std::string::npos) << error;
    }
}

TEST(PluginManifest, TheInstallationChecksTheIdAndTheTypes) {
    struct Case {
        const char* id;
        std::vector<std::string> types;
        std::optional<std::string> problem;
    } cases[] = {
        {"org.example.memo", {"memo"}, std::nullopt},
        {"with space.and.dots", {"other"}, std::nullopt},
        {"a.b", {""}, std::nullopt},
        {"a..b", {"memo"}, "Invalid plugin id: a..b"},
        {"..", {"memo"}, "Invalid plugin id: .."},
        {"a/b", {"memo"}, "Invalid plugin id: a/b"},
        {"a\\b", {"memo"}, "Invalid plugin id: a\\b"},
        {"", {"memo"}, "Invalid plugin id: "},
        {"ok", {}, "Plugin must support at least one type"},
        {"a/b", {}, "Invalid plugin id: a/b"},
    };
    for (const auto& c : cases) {
        PluginManifest m;
        m.id = c.id;
        m.types = c.types;
        EXPECT_EQ(manifest_problem(m), c.problem) << c.id;
    }
}

TEST(PluginArchive, FindsEntriesByTheirExactNameAndReadsThemWithinTheLimit) {
    const std::string bytes = test::make_zip({{"manifest.json", "{}"},
                                              {"lib/helper.rhai", "fn h() {}"},
                                              {"Main.rhai", "upper"},
                                              {"main.rhai", std::string(3000, 'x')}});
    const PluginArchive archive(bytes);
    EXPECT_EQ(archive.open("manifest.json")->read(kMaxEntryBytes), "{}");
    EXPECT_EQ(archive.open("lib/helper.rhai")->read(kMaxEntryBytes), "fn h() {}");
    EXPECT_EQ(archive.open("Main.rhai")->read(kMaxEntryBytes), "upper");
    EXPECT_EQ(archive.open("main.rhai")->read(3000).size(), 3000u);
    EXPECT_THROW(archive.open("main.rhai")->read(2999), ArchiveError);
    EXPECT_EQ(archive.open("helper.rhai"), nullptr);
    EXPECT_EQ(archive.open("MANIFEST.JSON"), nullptr);
    EXPECT_EQ(archive.open("/manifest.json"), nullptr);
}

TEST(PluginArchive, BytesThatAreNotAZipArchiveAreRefused) {
    for (const std::string& bytes :
         {std::string(), std::string("<html>Not Found</html>"), std::string(100, '\0')})
        EXPECT_THROW(PluginArchive{bytes}, ArchiveError);
    // A truncated archive has lost its directory.
    const std::string whole = test::make_zip({{"manifest.json", "{}"}});
    EXPECT_THROW(PluginArchive{whole.substr(0, whole.size() - 10)}, ArchiveError);
}

TEST(PluginArchive, AnEncryptedEntryCannotBeOpenedAndADamagedOneCannotBeRead) {
    const PluginArchive locked(test::make_zip({{"manifest.json", "{}", std::string("pw")}}));
    EXPECT_EQ(locked.open("manifest.json"), nullptr);

    // Content damaged inside the archive fails its checksum or its decompression when read.
    std::string compressed = test::make_zip({{"main.rhai", std::string(5000, 'z') + "tail"}});
    const std::size_t data = compressed.find("main.rhai") + 9 + 4;
    compressed[data] = static_cast<char>(compressed[data] ^ 0x55);
    const PluginArchive broken(compressed);
    auto entry = broken.open("main.rhai");
    ASSERT_NE(entry, nullptr);
    EXPECT_THROW(entry->read(kMaxEntryBytes), ArchiveError);
}

} // namespace
} // namespace zenvik::plugin
