#!/usr/bin/env python3
"""Writes both sides of the Zcash engine's message bridge from its one definition file.

Usage: generate.py DEFINITION OUT_DIR

OUT_DIR receives bridge_records.h (records, variants and their codec, shared by both sides),
bridge_content_hash.h, the engine's bridge_ops.h and bridge_dispatch.cpp, and the application's
zenvik_lib_api.h and zenvik_lib_api.cpp. Files are rewritten only when their text changes.
"""

import os
import re
import sys
import zlib

PRIM = {
    "bool": "bool", "u8": "std::uint8_t", "i32": "std::int32_t", "u32": "std::uint32_t",
    "i64": "std::int64_t", "u64": "std::uint64_t", "f64": "double", "string": "std::string",
    "bytes": "Bytes", "u64x4": "std::array<std::uint64_t, 4>", "void": "void",
}


class Def:
    def __init__(self):
        self.records = []   # (name, text, [(field, type)])
        self.variants = []  # (name, text, [(tag, vname, [(field, type)])])
        self.opaques = []
        self.ops = []       # dict


def fail(lineno, msg):
    sys.exit(f"bridge definition, line {lineno}: {msg}")


def parse(path):
    d = Def()
    cur = None
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if cur is not None:
                if line == "end":
                    cur = None
                elif cur[0] == "record":
                    if len(words) != 2:
                        fail(lineno, "a field is 'name type'")
                    cur[1][2].append((words[0], words[1]))
                else:
                    fields = []
                    for w in words[2:]:
                        n, t = w.split(":", 1)
                        fields.append((n, t))
                    cur[1][2].append((int(words[0]), words[1], fields))
                continue
            if words[0] in ("record", "variant"):
                entry = (words[1], None, [])
                (d.records if words[0] == "record" else d.variants).append(entry)
                cur = (words[0], entry)
            elif words[0] == "opaque":
                d.opaques.append(words[1])
            elif words[0] == "op":
                m = re.match(r"op (\d+) (sync|async|pool|stream) ([\w:]+) \(([^)]*)\) -> (\S+)(.*)$", line)
                if not m:
                    fail(lineno, "cannot read this operation")
                args = []
                for a in [x.strip() for x in m.group(4).split(",") if x.strip()]:
                    n, t = a.split(":", 1)
                    args.append((n, t))
                flags = m.group(6).split()
                # Only the asynchronous dispatcher runs an operation as a coroutine on the runtime; a stream
                # is dispatched asynchronously too.
                if "await" in flags and m.group(2) not in ("async", "stream"):
                    fail(lineno, f"operation {m.group(1)} is {m.group(2)}: only an async operation can await")
                app = None
                for fl in flags:
                    if fl.startswith("app="):
                        app = fl[4:]
                d.ops.append(dict(id=int(m.group(1)), kind=m.group(2), path=m.group(3), args=args,
                                  result=m.group(5), nofail="nofail" in flags, later="later" in flags,
                                  awaited="await" in flags, app=app))
            else:
                fail(lineno, "unknown entry " + words[0])
    return d


def split_generic(t):
    m = re.match(r"(list|opt|sink)<(.+)>$", t)
    return (m.group(1), m.group(2)) if m else (None, t)


def cpp(t, d, side):
    g, inner = split_generic(t)
    if g == "list":
        return f"std::vector<{cpp(inner, d, side)}>"
    if g == "opt":
        return f"std::optional<{cpp(inner, d, side)}>"
    if g == "sink":
        return f"Sink<{cpp(inner, d, side)}>"
    if t in PRIM:
        return PRIM[t]
    if t == "callback":
        return "AppCallback" if side == "app" else "Callback"
    if t in d.opaques:
        return f"std::shared_ptr<{t}Impl>" if side == "app" else "Handle"
    return t


def camel(name):
    parts = name.split("_")
    return parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])


def records_header(d):
    o = ["// Generated from the bridge definition; do not edit.", "#pragma once", "",
         '#include "wire.h"', "", "#include <functional>", "#include <variant>", "",
         "namespace zenvik::wire {", ""]
    for name, _, _ in d.records:
        o.append(f"struct {name};")
    for name, _, _ in d.variants:
        o.append(f"struct {name};")
    o.append("")
    # records in definition order (a record only refers to earlier ones)
    for name, text, fields in d.records:
        o.append(f"struct {name} {{")
        for fn, ft in fields:
            o.append(f"    {cpp(ft, d, 'shared')} {fn}{{}};")
        o.append(f"    bool operator==(const {name}&) const = default;")
        o.append("};")
        o.append(f"inline void write(Writer& w, const {name}& v) {{")
        for fn, _ in fields:
            o.append(f"    write(w, v.{fn});")
        o.append("}")
        o.append(f"inline {name} read(Reader& r, Tag<{name}>) {{")
        o.append(f"    {name} v;")
        for fn, ft in fields:
            o.append(f"    v.{fn} = read(r, Tag<{cpp(ft, d, 'shared')}>{{}});")
        o.append("    return v;")
        o.append("}")
        o.append(f"inline std::size_t hash_of(const {name}& v) {{")
        o.append(f"    std::size_t seed = {len(fields)};")
        for fn, _ in fields:
            o.append(f"    hash_mix(seed, hash_of(v.{fn}));")
        o.append("    return seed;")
        o.append("}")
        # Every record has a text form: a nested one prints inside the text of its holder.
        label = "Coin.raw" if name == "Coin" else name
        o.append(f"inline std::string to_text(const {name}& v) {{")
        parts = []
        for i, (fn, _) in enumerate(fields):
            sep = "" if i == 0 else ", "
            parts.append(f'"{sep}{fn}: " + to_text(v.{fn})')
        o.append(f'    return std::string("{label}(") + ' + " + ".join(parts or ['""']) + ' + ")";')
        o.append("}")
        o.append("")
    for name, text, alts in d.variants:
        o.append(f"struct {name} {{")
        for tag, vn, fields in alts:
            o.append(f"    struct {vn} {{")
            for fn, ft in fields:
                o.append(f"        {cpp(ft, d, 'shared')} {fn}{{}};")
            o.append(f"        bool operator==(const {vn}&) const = default;")
            o.append("    };")
        o.append(f"    std::variant<{', '.join(a[1] for a in alts)}> value;")
        o.append(f"    bool operator==(const {name}&) const = default;")
        o.append("};")
        o.append(f"inline void write(Writer& w, const {name}& v) {{")
        o.append("    switch (v.value.index()) {")
        for i, (tag, vn, fields) in enumerate(alts):
            o.append(f"    case {i}: {{")
            o.append(f"        write(w, std::int32_t{{{tag}}});")
            if fields:
                o.append(f"        const auto& x = std::get<{i}>(v.value);")
            for fn, _ in fields:
                o.append(f"        write(w, x.{fn});")
            o.append("        break;")
            o.append("    }")
        o.append("    }")
        o.append("}")
        o.append(f"inline {name} read(Reader& r, Tag<{name}>) {{")
        o.append("    const std::int32_t tag = read(r, Tag<std::int32_t>{});")
        o.append("    switch (tag) {")
        for i, (tag, vn, fields) in enumerate(alts):
            o.append(f"    case {tag}: {{")
            o.append(f"        {name}::{vn} x;")
            for fn, ft in fields:
                o.append(f"        x.{fn} = read(r, Tag<{cpp(ft, d, 'shared')}>{{}});")
            o.append(f"        return {name}{{x}};")
            o.append("    }")
        o.append("    }")
        o.append(f'    throw UnimplementedError("{name}: no variant has the tag " + std::to_string(tag));')
        o.append("}")
        o.append(f"inline std::size_t hash_of(const {name}& v) {{")
        o.append("    std::size_t seed = v.value.index();")
        o.append("    std::visit([&](const auto& x) { hash_alt(seed, x); }, v.value);")
        o.append("    return seed;")
        o.append("}")
        for tag, vn, fields in alts:
            o.append(f"inline void hash_alt(std::size_t& seed, const {name}::{vn}& x) {{")
            if not fields:
                o.append("    (void)seed, (void)x;")
            for fn, _ in fields:
                o.append(f"    hash_mix(seed, hash_of(x.{fn}));")
            o.append("}")
        o.append(f"inline std::string to_text(const {name}& v) {{")
        o.append("    switch (v.value.index()) {")
        for i, (tag, vn, fields) in enumerate(alts):
            o.append(f"    case {i}: {{")
            if fields:
                o.append(f"        const auto& x = std::get<{i}>(v.value);")
                parts = []
                for k, (fn, _) in enumerate(fields):
                    sep = "" if k == 0 else ", "
                    parts.append(f'"{sep}{fn}: " + to_text(x.{fn})')
                o.append(f'        return std::string("{name}.{vn}(") + ' + " + ".join(parts) + ' + ")";')
            else:
                o.append(f'        return "{name}.{vn}()";')
            o.append("    }")
        o.append("    }")
        o.append('    return {};')
        o.append("}")
        o.append("")
    # hash_alt must be declared before the visit in hash_of: move them up by forward declaration
    o.append("} // namespace zenvik::wire")
    o.append("")
    o.append("namespace std {")
    for name, _, _ in d.records + d.variants:
        o.append(f"template <> struct hash<zenvik::wire::{name}> {{")
        o.append(f"    std::size_t operator()(const zenvik::wire::{name}& v) const {{ return zenvik::wire::hash_of(v); }}")
        o.append("};")
    o.append("} // namespace std")
    text = "\n".join(o) + "\n"
    # Declare each variant's hash_alt overloads before its hash_of.
    for name, _, alts in d.variants:
        decls = "".join(f"inline void hash_alt(std::size_t& seed, const {name}::{vn}& x);\n" for _, vn, _ in alts)
        text = text.replace(f"inline std::size_t hash_of(const {name}& v) {{", decls + f"inline std::size_t hash_of(const {name}& v) {{", 1)
    return text


def engine_name(op):
    """The namespace and C++ name of an operation's engine function: a constructor named `new` is `new_`."""
    ns, fn = op["path"].rsplit("::", 1)
    return ns, ("new_" if fn == "new" else fn)


def engine_ops_header(d):
    o = ["// Generated from the bridge definition; do not edit.",
         "// The engine functions behind the bridge operations that are built; each module implements its own.",
         "#pragma once", "", '#include "bridge_records.h"', '#include "bridge/callback.h"',
         '#include "bridge/sink.h"', "", "#include <boost/asio/awaitable.hpp>", "", "#include <memory>", "#include <optional>", "#include <string>", "#include <vector>", ""]
    for op in d.ops:
        if op["later"]:
            continue
        ns, fn = engine_name(op)
        args = ", ".join(f"{cpp(t, d, 'engine')} {n}" for n, t in op["args"])
        res = cpp(op["result"], d, "engine")
        if op["awaited"]:
            res = f"boost::asio::awaitable<{res}>"
        o.append(f"namespace zenvik::api::{ns} {{")
        o.append("using namespace zenvik::wire;")
        o.append("using zenvik::bridge::Callback;")
        o.append("using zenvik::bridge::Handle;")
        o.append("using zenvik::bridge::Sink;")
        o.append(f"{res} {fn}({args});")
        o.append("}")
    return "\n".join(o) + "\n"


KIND = {"sync": "Kind::sync", "async": "Kind::async", "pool": "Kind::pool", "stream": "Kind::async"}


def kind_of(op):
    return "Kind::awaited" if op["awaited"] and not op["later"] else KIND[op["kind"]]


def engine_dispatch(d):
    o = ["// Generated from the bridge definition; do not edit.", '#include "bridge_ops.h"',
         '#include "bridge/dispatch.h"', "", "namespace zenvik::bridge {", "namespace {",
         "using namespace zenvik::wire;", ""]
    for op in d.ops:
        o.append(f"// {op['id']}: {op['path']}")
        awaited = op["awaited"] and not op["later"]
        if awaited:
            o.append(f"boost::asio::awaitable<void> op_{op['id']}([[maybe_unused]] Reader& args, Writer& reply) {{")
        else:
            o.append(f"void op_{op['id']}([[maybe_unused]] Reader& args, [[maybe_unused]] Writer& reply) {{")
        if op["later"]:
            o.append(f'    throw NotImplemented("not implemented: {op["id"]}");')
        else:
            ns, fn = engine_name(op)
            names = []
            for n, t in op["args"]:
                g, inner = split_generic(t)
                if g == "sink":
                    o.append(f"    auto a_{n} = Sink<{cpp(inner, d, 'engine')}>::from_text(read(args, Tag<std::string>{{}}));")
                else:
                    o.append(f"    auto a_{n} = read(args, Tag<{cpp(t, d, 'engine')}>{{}});")
                names.append(f"std::move(a_{n})")
            call = f"zenvik::api::{ns}::{fn}({', '.join(names)})"
            if awaited:
                call = f"co_await {call}"
            if op["result"] == "void":
                o.append(f"    {call};")
                o.append("    write(reply, std::uint8_t{0});")
            else:
                o.append(f"    auto result = {call};")
                o.append("    write(reply, std::uint8_t{0});")
                o.append("    write(reply, result);")
        o.append("}")
    o.append("} // namespace")
    o.append("")
    o.append("const Operation* find_operation(std::int32_t id) {")
    o.append("    static const Operation table[] = {")
    for op in d.ops:
        if op["awaited"] and not op["later"]:
            o.append(f"        {{{op['id']}, {kind_of(op)}, nullptr, &op_{op['id']}}},")
        else:
            o.append(f"        {{{op['id']}, {kind_of(op)}, &op_{op['id']}, nullptr}},")
    o.append("    };")
    o.append("    for (const auto& op : table)")
    o.append("        if (op.id == id)")
    o.append("            return &op;")
    o.append("    return nullptr;")
    o.append("}")
    o.append("} // namespace zenvik::bridge")
    return "\n".join(o) + "\n"


def app_arg_type(t, d):
    return cpp(t, d, "app")


def method_name(op, ops):
    ns, fn = op["path"].rsplit("::", 1)
    owner = ns.split("::")[-1]
    if owner in ("Mempool", "TransparentScanner", "KeyVault"):
        return camel(owner[0].lower() + owner[1:] + "_" + fn)
    # Two modules with a function of one name: both take their module's name in front.
    if sum(1 for o in ops if o["path"].rsplit("::", 1)[1] == fn) > 1:
        return camel(owner + "_" + fn)
    return camel(fn)


def app_api(d, crc):
    h = ["// Generated from the bridge definition; do not edit.", "#pragma once", "",
         '#include "bridge_records.h"', '#include "wallets/zcash/zenvik_api/bridge_runtime.h"', '#include "wallets/zcash/zenvik_api/opaque.h"', "",
         "#include <QCoroTask>", "", "#include <memory>", "", "namespace qv::zenvik {", "",
         "using namespace ::zenvik::wire;", "",
         f"inline constexpr std::int32_t kBridgeContentHash = {crc};", ""]
    for name in d.opaques:
        h.append(f"class {name}Impl;")
    h.append("")
    h.append("// One method per engine operation; each writes its arguments in wire order and decodes the reply.")
    h.append("class ZenvikLibApiImpl {")
    h.append("public:")
    h.append("    explicit ZenvikLibApiImpl(std::shared_ptr<BridgeRuntime> runtime) : m_runtime(std::move(runtime)) {}")
    h.append("    BridgeRuntime& runtime() const { return *m_runtime; }")
    c = ["// Generated from the bridge definition; do not edit.", '#include "zenvik_lib_api.h"',
         '#include "wallets/zcash/zenvik_api/opaque.h"', "", "namespace qv::zenvik {", ""]
    for op in d.ops:
        params = []
        writes = []
        sink_item = None
        for n, t in op["args"]:
            g, inner = split_generic(t)
            if g == "sink":
                sink_item = cpp(inner, d, "app")
                writes.append("write(*w, sinkPort);")
                continue
            if t in d.opaques:
                params.append(f"const std::shared_ptr<{t}Impl>& {camel(n)}")
                writes.append(f"write(*w, {camel(n)}->retainForCall());")
            elif t == "callback":
                params.append(f"AppCallback {camel(n)}")
                writes.append(f"write(*w, m_runtime->openCallback(std::move({camel(n)})));")
            else:
                params.append(f"{app_arg_type(t, d)} {camel(n)}")
                writes.append(f"write(*w, {camel(n)});")
        res = op["result"]
        if res in d.opaques:
            rtype = f"std::shared_ptr<{res}Impl>"
            decode = f"[this](Reader& r) {{ return {res}Impl::adopt(*this, r); }}"
        elif res == "void":
            rtype = "void"
            decode = None
        else:
            rtype = cpp(res, d, "app")
            decode = f"[](Reader& r) {{ return read(r, Tag<{rtype}>{{}}); }}"
        has_err = "false" if op["nofail"] else "true"
        name = method_name(op, d.ops)
        plist = ", ".join(params)
        if sink_item is not None:
            sync = "true" if op["kind"] == "sync" else "false"
            h.append(f"    BridgeStream<{sink_item}> {name}({plist});")
            c.append(f"BridgeStream<{sink_item}> ZenvikLibApiImpl::{name}({plist}) {{")
            c.append(f"    return m_runtime->openStream<{sink_item}>({op['id']}, {sync}, {has_err}, [&](Writer* w, const std::string& sinkPort) {{")
            for wl in writes:
                c.append(f"        {wl}")
            c.append("    });")
            c.append("}")
        elif op["kind"] == "sync":
            h.append(f"    {rtype} {name}({plist});")
            c.append(f"{rtype} ZenvikLibApiImpl::{name}({plist}) {{")
            c.append("    auto w = m_runtime->newWriter();")
            for wl in writes:
                c.append(f"    {wl}")
            if decode:
                c.append(f"    return m_runtime->callSync<{rtype}>({op['id']}, std::move(w), {decode}, {has_err});")
            else:
                c.append(f"    m_runtime->callSyncVoid({op['id']}, std::move(w), {has_err});")
            c.append("}")
        else:
            h.append(f"    QCoro::Task<{rtype}> {name}({plist});")
            c.append(f"QCoro::Task<{rtype}> ZenvikLibApiImpl::{name}({plist}) {{")
            c.append("    auto w = m_runtime->newWriter();")
            for wl in writes:
                c.append(f"    {wl}")
            c.append(f"    const QByteArray reply = co_await m_runtime->sendAsync({op['id']}, std::move(w));")
            if decode:
                c.append(f"    co_return decodeReply<{rtype}>(reply, {decode}, {has_err});")
            else:
                c.append(f"    decodeReplyVoid(reply, {has_err});")
                c.append("    co_return;")
            c.append("}")
        op["_sig"] = (name, params, rtype, sink_item)
    h.append("")
    h.append("private:")
    h.append("    std::shared_ptr<BridgeRuntime> m_runtime;")
    h.append("};")
    h.append("")
    h.append("ZenvikLibApiImpl& bridgeApi();")
    h.append("")
    # wrappers of the operations the application calls
    h.append("// The operations the application calls, each a plain forward to the API object of ZenvikLib.")
    c.append("")
    for op in d.ops:
        if not op["app"] or "." in op["app"] and op["app"].split(".")[0] in d.opaques:
            continue
        name, params, rtype, sink_item = op["_sig"]
        ns = op["path"].rsplit("::", 1)[0]
        wname = op["app"].split(".")[-1]
        if op["app"] == "Coin.new":
            wname = "newCoin"
        if sink_item is not None:
            ret = f"BridgeStream<{sink_item}>"
        elif op["kind"] == "sync":
            ret = rtype
        else:
            ret = f"QCoro::Task<{rtype}>"
        plist = ", ".join(params)
        names = ", ".join(p.split()[-1] for p in params)
        h.append(f"namespace api::{ns} {{ {ret} {wname}({plist}); }}")
        c.append(f"{ret} api::{ns}::{wname}({plist}) {{ return bridgeApi().{name}({names}); }}")
    # opaque types with their methods
    for oname in d.opaques:
        h.append("")
        h.append(f"// An engine {oname} held by one counted reference, released when the last owner lets go.")
        h.append(f"class {oname}Impl : public OpaqueObject {{")
        h.append("public:")
        h.append(f"    {oname}Impl(ZenvikLibWire& wire, std::uint64_t handle, std::int32_t sizeHint)")
        h.append(f'        : OpaqueObject(wire, "{oname}", handle, sizeHint) {{}}')
        h.append(f"    static std::shared_ptr<{oname}Impl> adopt(ZenvikLibApiImpl& api, Reader& r) {{")
        h.append("        const auto handle = read(r, Tag<std::uint64_t>{});")
        h.append("        const auto sizeHint = read(r, Tag<std::int32_t>{});")
        h.append(f"        return std::make_shared<{oname}Impl>(api.runtime().wire(), handle, sizeHint);")
        h.append("    }")
        for op in d.ops:
            if not op["app"] or not op["app"].startswith(oname + "."):
                continue
            name, params, rtype, sink_item = op["_sig"]
            wname = op["app"].split(".", 1)[1]
            if op["kind"] == "stream":
                ret = f"BridgeStream<{sink_item}>"
            elif op["kind"] == "sync":
                ret = rtype
            else:
                ret = f"QCoro::Task<{rtype}>"
            self_param = [p for p in params if p.startswith(f"const std::shared_ptr<{oname}Impl>&")]
            rest = [p for p in params if p not in self_param]
            names = [p.split()[-1] for p in params]
            if self_param:
                call_names = ", ".join("self()" if p in self_param else p.split()[-1] for p in params)
                h.append(f"    {ret} {wname}({', '.join(rest)}) {{ return bridgeApi().{name}({call_names}); }}")
            else:
                wn = "create" if wname == "new" else wname
                h.append(f"    static {ret} {wn}({', '.join(rest)}) {{ return bridgeApi().{name}({', '.join(names)}); }}")
        h.append("")
        h.append("private:")
        h.append(f"    std::shared_ptr<{oname}Impl> self() {{ return std::static_pointer_cast<{oname}Impl>(shared_from_this()); }}")
        h.append("};")
    h.append("")
    h.append("} // namespace qv::zenvik")
    c.append("")
    c.append("} // namespace qv::zenvik")
    return "\n".join(h) + "\n", "\n".join(c) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    definition, out = sys.argv[1], sys.argv[2]
    with open(definition, "rb") as f:
        crc = zlib.crc32(f.read())
    if crc >= 1 << 31:
        crc -= 1 << 32
    d = parse(definition)
    os.makedirs(out, exist_ok=True)
    write_if_changed(os.path.join(out, "bridge_records.h"), records_header(d))
    write_if_changed(os.path.join(out, "bridge_content_hash.h"),
                     "// Generated from the bridge definition; do not edit.\n#pragma once\n#include <cstdint>\n"
                     f"namespace zenvik::bridge {{ inline constexpr std::int32_t kContentHash = {crc}; }}\n")
    write_if_changed(os.path.join(out, "bridge_ops.h"), engine_ops_header(d))
    write_if_changed(os.path.join(out, "bridge_dispatch.cpp"), engine_dispatch(d))
    h, c = app_api(d, crc)
    write_if_changed(os.path.join(out, "zenvik_lib_api.h"), h)
    write_if_changed(os.path.join(out, "zenvik_lib_api.cpp"), c)


if __name__ == "__main__":
    main()
