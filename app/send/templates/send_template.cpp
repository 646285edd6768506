#include "send/templates/send_template.h"

#include "core/box_fields.h"

#include <boxstore/errors.h>

namespace qv {

const QString Template::boxName = QStringLiteral("Template");

Template TemplateAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields fields = qvbox::readFields(reader);
    Template record;
    record.text0 = boxfields::optionalText(fields, 0);
    record.text1 = boxfields::optionalText(fields, 1);
    record.text2 = boxfields::optionalText(fields, 2);
    record.text3 = boxfields::optionalText(fields, 3);
    record.text4 = boxfields::optionalText(fields, 4);
    if (const qvbox::Value* flag = boxfields::find(fields, 5))
        record.flag5 = flag->toBool();
    record.text6 = boxfields::optionalText(fields, 6);
    if (const qvbox::Value* children = boxfields::find(fields, 7)) {
        std::vector<Template> nested;
        for (const qvbox::Value& element : children->toList()) {
            const std::shared_ptr<Template> child = element.as<Template>();
            if (!child)
                throw qvbox::TypeMismatch("a nested send template is not a template");
            nested.push_back(*child);
        }
        record.children = std::move(nested);
    }
    return record;
}

void TemplateAdapter::write(qvbox::BinaryWriter& writer, const Template& record) const {
    qvbox::Value children;
    if (record.children) {
        qvbox::List list;
        for (const Template& child : *record.children)
            list.push_back(qvbox::Value::object(child));
        children = qvbox::Value(std::move(list));
    }
    qvbox::writeFields(writer, {{0, boxfields::text(record.text0)},
                                {1, boxfields::text(record.text1)},
                                {2, boxfields::text(record.text2)},
                                {3, boxfields::text(record.text3)},
                                {4, boxfields::text(record.text4)},
                                {5, record.flag5 ? qvbox::Value(*record.flag5) : qvbox::Value()},
                                {6, boxfields::text(record.text6)},
                                {7, std::move(children)}});
}

} // namespace qv
