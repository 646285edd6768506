#include "exchange/exchange_template.h"

#include "core/box_fields.h"

namespace qv {

ExchangeTemplate ExchangeTemplateAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields fields = qvbox::readFields(reader);
    ExchangeTemplate record;
    for (std::uint8_t i = 0; i < record.texts.size(); ++i)
        record.texts[i] = boxfields::optionalText(fields, i);
    return record;
}

void ExchangeTemplateAdapter::write(qvbox::BinaryWriter& writer, const ExchangeTemplate& record) const {
    std::vector<std::pair<std::uint8_t, qvbox::Value>> fields;
    for (std::uint8_t i = 0; i < record.texts.size(); ++i)
        fields.emplace_back(i, boxfields::text(record.texts[i]));
    qvbox::writeFields(writer, fields);
}

} // namespace qv
