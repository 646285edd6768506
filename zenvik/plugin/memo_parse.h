#pragma once
// Turning the raw memo of a transaction into titled sections of cells by running every indexed memo
// plugin that claims the memo's 4-byte prefix. A failing plugin is logged and skipped, never fatal.

#include "bridge_records.h"
#include "plugin/index.h"

#include <cstdint>
#include <vector>

namespace zenvik::plugin {

struct ParsedMemoCell {
    std::string cell_type;
    std::string value;
};

struct ParsedMemoSection {
    std::string title;
    std::vector<std::string> headers;
    std::vector<std::vector<ParsedMemoCell>> rows;
};

// The sections a `process_memo` result holds; empty unless the whole value has the expected shape.
std::vector<ParsedMemoSection> extract_sections(const rhai::Value& value);

// Runs the plugins of `plugins` that claim `prefix`, in order, each once, on `script_memo` (the memo
// without its marker byte), and gathers their sections plugin by plugin.
std::vector<ParsedMemoSection> run_memo_plugins(const std::vector<std::uint8_t>& script_memo,
                                                const std::vector<CachedMemoPlugin>& plugins);

// The whole operation: a memo of at least 5 bytes whose byte 0 is 0xFF goes to the plugins of the
// index (rebuilt from `c`'s database when it is empty); any other memo gives no sections.
std::vector<wire::MemoSection> parse_memo_with_plugins(const std::vector<std::uint8_t>& memo,
                                                       const wire::Coin& c);

} // namespace zenvik::plugin
