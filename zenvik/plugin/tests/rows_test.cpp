#include "plugin/rows.h"

#include "scratch_database.h"

#include <gtest/gtest.h>

namespace zenvik::plugin {
namespace {

PluginRow row(std::string id, std::string name) {
    PluginRow r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.version = "1";
    r.min_app_version = "0";
    r.types = R"(["memo"])";
    r.script = "fn get_prefixes() { [] }";
    r.manifest_json = "{}";
    return r;
}

TEST(PluginRows, AreWrittenReadListedByNameBytesEnabledAndDeleted) {
    test::ScratchDatabase db;
    EXPECT_TRUE(db::list_plugins(db.c).empty());
    PluginRow small = row("s", "alpha");
    small.author = "me";
    db::write_plugin(db.c, small);
    db::write_plugin(db.c, row("c", "Zeta"));
    db::write_plugin(db.c, row("b", "Beta"));

    auto listed = db::list_plugins(db.c);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "Beta");
    EXPECT_EQ(listed[1].name, "Zeta");
    EXPECT_EQ(listed[2].name, "alpha");
    EXPECT_EQ(listed[2].author, "me");
    EXPECT_FALSE(listed[2].description);
    EXPECT_TRUE(listed[2].enabled);
    EXPECT_EQ(listed[2].script, small.script);

    db::set_plugin_enabled(db.c, "s", false);
    EXPECT_FALSE(db::get_plugin(db.c, "s")->enabled);
    EXPECT_EQ(db.count("SELECT enabled FROM plugins WHERE id = 's'"), 0);
    db::set_plugin_enabled(db.c, "missing", false);
    EXPECT_FALSE(db::get_plugin(db.c, "missing"));

    // Writing the same id again replaces the row whole, enabled again.
    PluginRow replaced = row("s", "alpha 2");
    db::write_plugin(db.c, replaced);
    const auto again = db::get_plugin(db.c, "s");
    EXPECT_EQ(again->name, "alpha 2");
    EXPECT_FALSE(again->author);
    EXPECT_TRUE(again->enabled);
    EXPECT_EQ(db.count("SELECT count(*) FROM plugins"), 3);

    db::delete_plugin(db.c, "s");
    db::delete_plugin(db.c, "missing");
    EXPECT_FALSE(db::get_plugin(db.c, "s"));
    EXPECT_EQ(db::list_plugins(db.c).size(), 2u);
}

TEST(PluginRows, AStoredValueOfTheWrongTypeFailsTheWholeRead) {
    test::ScratchDatabase db;
    db::write_plugin(db.c, row("a", "A"));
    db.c.exec("INSERT INTO plugins(id, name, version, min_app_version, types, enabled, install_dir, script, "
              "manifest_json) VALUES ('b', 'B', 'v', 'm', '[]', 'yes', '', 'x', '{}')");
    EXPECT_THROW(db::list_plugins(db.c), ::zenvik::db::DecodeError);
    EXPECT_THROW(db::get_plugin(db.c, "b"), ::zenvik::db::DecodeError);
    EXPECT_TRUE(db::get_plugin(db.c, "a"));
}

TEST(PluginRows, TypesDecodeOnlyFromAJsonArrayOfStrings) {
    using Types = std::vector<std::string>;
    struct Case {
        const char* json;
        std::optional<Types> types;
    } cases[] = {
        {R"(["memo"])", Types{"memo"}},
        {R"([])", Types{}},
        {R"(["Memo","x","x"])", Types{"Memo", "x", "x"}},
        {R"(["memo",1])", std::nullopt},
        {R"({"memo":1})", std::nullopt},
        {R"("memo")", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_types(c.json), c.types) << c.json;
}

} // namespace
} // namespace zenvik::plugin
