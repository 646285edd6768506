#pragma once
// vCard 4.0 text: the writer puts out CRLF lines folded at 75 octets (never inside a UTF-8 sequence) with
// text values escaped; the reader unfolds, splits properties into name, parameters and value, and unescapes.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zenvik::contacts::vcard {

class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Property {
    std::string name; // upper case as written (names compare without case)
    std::vector<std::pair<std::string, std::string>> params;
    std::string value; // unescaped
    // False when a VALUE parameter names a type other than text.
    bool is_text = true;
};

struct Card {
    std::vector<Property> properties; // between BEGIN and END, in order; VERSION included
    // The value of the first property of this name (compared without case), if any.
    std::optional<std::string> first(std::string_view name) const;
};

// Backslash, comma, semicolon and line breaks (CRLF, LF or CR) as \\ \, \; \n.
std::string escape_text(std::string_view value);
// \\ \, \; \n \N back; any other backslash pair is kept as written.
std::string unescape_text(std::string_view value);

// One content line "NAME:value" with its line end, folded.
std::string fold_line(std::string_view line);

// A card of FN and, when there is one, NOTE.
std::string write_card(const std::string& full_name, const std::optional<std::string>& note);

// Exactly one card: BEGIN:VCARD first, END:VCARD last, every line between a property.
Card parse_card(std::string_view text);

} // namespace zenvik::contacts::vcard
