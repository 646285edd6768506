// Memo parsing by plugins, as the bridge offers it.

#include "bridge_ops.h"
#include "plugin/memo_parse.h"

namespace zenvik::api::plugin {

std::vector<MemoSection> parse_memo_with_plugins(Bytes memo, Coin c) {
    return zenvik::plugin::parse_memo_with_plugins(memo, c);
}

} // namespace zenvik::api::plugin
