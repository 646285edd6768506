#pragma once
// A saved send form of the box "Template" (record type 6): seven scalar fields whose meaning no screen
// fixes yet and further templates nested in it. The adapter keeps such boxes readable and writes them
// back unchanged.

#include <boxstore/codec.h>

#include <QString>

#include <optional>
#include <vector>

namespace qv {

struct Template {
    static constexpr std::uint32_t typeId = 6;
    static const QString boxName;

    std::optional<QString> text0;
    std::optional<QString> text1;
    std::optional<QString> text2;
    std::optional<QString> text3;
    std::optional<QString> text4;
    std::optional<bool> flag5;
    std::optional<QString> text6;
    std::optional<std::vector<Template>> children;

    bool operator==(const Template&) const = default;
};

class TemplateAdapter : public qvbox::Adapter<Template> {
public:
    std::uint32_t typeId() const override { return Template::typeId; }
    // Throws qvbox::TypeMismatch for a field of the wrong kind (a child that is not a template too).
    Template read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const Template& record) const override;
};

} // namespace qv
