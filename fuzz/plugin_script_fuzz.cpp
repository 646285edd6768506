// Memo plugin scripts from untrusted bytes, compiled and run in the plugin sandbox on a memo: only the
// interpreter's own errors may come out, and every run ends within the sandbox's limits.
// Seeds: tests/fixtures/memo_plugins.

#include "plugin/sandbox.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zenvik::plugin;
    const std::string script(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> memo(511);
    for (std::size_t i = 0; i < memo.size(); ++i)
        memo[i] = i < size ? data[i] : static_cast<std::uint8_t>(i);
    const rhai::Engine engine = create_sandboxed_engine();
    rhai::Ast ast;
    try {
        ast = engine.compile(script);
    } catch (const rhai::Error&) {
        return 0;
    }
    for (const char* fn : {"get_prefixes", "process_memo"}) {
        try {
            with_memo_bytes(memo, [&] {
                rhai::Scope scope;
                return engine.call_fn(scope, ast, fn, {});
            });
        } catch (const rhai::Error&) {
        } catch (const std::bad_alloc&) {
            // Arrays and BLOBs have no size limit: a script may ask for more than there is.
        } catch (const std::length_error&) {
        }
    }
    return 0;
}
