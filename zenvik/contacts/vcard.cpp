#include "contacts/vcard.h"

#include <algorithm>
#include <cctype>

namespace zenvik::contacts::vcard {

namespace {

constexpr std::size_t kMaxLineOctets = 75;

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool is_continuation_byte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool is_name_char(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return std::isalnum(c) || c == '-';
}

// Logical lines: a line end (CRLF or LF) followed by a space or a tab continues the line before it.
std::vector<std::string> unfold(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find('\n', i);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(i, end - i);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t') && !lines.empty())
            lines.back().append(raw.substr(1));
        else if (!raw.empty())
            lines.emplace_back(raw);
        i = end + 1;
    }
    return lines;
}

Property parse_property(const std::string& line) {
    // The value starts at the first colon outside a quoted parameter value.
    bool quoted = false;
    std::size_t colon = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos)
        throw ParseError("a content line without a colon: " + line.substr(0, 40));
    const std::string head = line.substr(0, colon);
    Property p;
    std::vector<std::string> parts;
    {
        std::string part;
        bool q = false;
        for (char ch : head) {
            if (ch == '"')
                q = !q;
            if (ch == ';' && !q) {
                parts.push_back(std::move(part));
                part.clear();
            } else {
                part.push_back(ch);
            }
        }
        parts.push_back(std::move(part));
    }
    std::string name = parts.front();
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name = name.substr(dot + 1); // a group prefix
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_name_char))
        throw ParseError("an invalid property name: " + parts.front());
    for (auto& ch : name)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    p.name = std::move(name);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto eq = parts[i].find('=');
        if (eq == std::string::npos || eq == 0)
            throw ParseError("an invalid parameter: " + parts[i]);
        std::string key = parts[i].substr(0, eq);
        std::string value = parts[i].substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (iequals(key, "VALUE") && !iequals(value, "text"))
            p.is_text = false;
        p.params.emplace_back(std::move(key), std::move(value));
    }
    p.value = unescape_text(std::string_view(line).substr(colon + 1));
    return p;
}

} // namespace

std::optional<std::string> Card::first(std::string_view name) const {
    for (const auto& p : properties)
        if (iequals(p.name, name))
            return p.value;
    return std::nullopt;
}

std::string escape_text(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char ch = value[i];
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case ',':
            out += "\\,";
            break;
        case ';':
            out += "\\;";
            break;
        case '\r':
            if (i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            out += "\\n";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out.push_back(ch);
        }
    }
    return out;
}

std::string unescape_text(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        const char next = value[i + 1];
        switch (next) {
        case '\\':
        case ',':
        case ';':
            out.push_back(next);
            break;
        case 'n':
        case 'N':
            out.push_back('\n');
            break;
        default:
            out.push_back('\\');
            out.push_back(next);
        }
        ++i;
    }
    return out;
}

std::string fold_line(std::string_view line) {
    std::string out;
    std::size_t pos = 0;
    // The first line holds 75 octets; each continuation line a space and 74.
    std::size_t room = kMaxLineOctets;
    while (line.size() - pos > room) {
        std::size_t cut = pos + room;
        while (cut > pos && is_continuation_byte(static_cast<unsigned char>(line[cut])))
            --cut;
        if (cut == pos) // not UTF-8: cut where the octets run out
            cut = pos + room;
        out.append(line.substr(pos, cut - pos));
        out += "\r\n ";
        pos = cut;
        room = kMaxLineOctets - 1;
    }
    out.append(line.substr(pos));
    out += "\r\n";
    return out;
}

std::string write_card(const std::string& full_name, const std::optional<std::string>& note) {
    std::string out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    out += fold_line("FN:" + escape_text(full_name));
    if (note)
        out += fold_line("NOTE:" + escape_text(*note));
    out += "END:VCARD\r\n";
    return out;
}

Card parse_card(std::string_view text) {
    const auto lines = unfold(text);
    if (lines.empty() || !iequals(lines.front(), "BEGIN:VCARD"))
        throw ParseError("a vCard must begin with BEGIN:VCARD");
    if (lines.size() < 2 || !iequals(lines.back(), "END:VCARD"))
        throw ParseError("a vCard must end with END:VCARD");
    Card card;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        auto p = parse_property(lines[i]);
        if (p.name == "BEGIN" || p.name == "END")
            throw ParseError("a nested " + p.name + " inside a vCard");
        card.properties.push_back(std::move(p));
    }
    const auto version = card.first("VERSION");
    if (!version)
        throw ParseError("a vCard without VERSION");
    return card;
}

} // namespace zenvik::contacts::vcard
