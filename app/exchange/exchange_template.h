#pragma once
// A swap template of earlier versions (box "ExchangeTemplate", type 7): eight optional texts that
// nothing reads any more; the adapter keeps old boxes readable and writes them back unchanged.

#include <boxstore/codec.h>

#include <QString>

#include <array>
#include <optional>

namespace qv {

struct ExchangeTemplate {
    static constexpr std::uint32_t typeId = 7;
    std::array<std::optional<QString>, 8> texts;
};

class ExchangeTemplateAdapter : public qvbox::Adapter<ExchangeTemplate> {
public:
    std::uint32_t typeId() const override { return ExchangeTemplate::typeId; }
    ExchangeTemplate read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const ExchangeTemplate& record) const override;
};

} // namespace qv
