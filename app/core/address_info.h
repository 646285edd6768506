#pragma once

#include <boxstore/codec.h>

#include <QString>

#include <optional>

namespace qv {

// One labelled address inside a legacy wallet record (box type 11). Only read, when old wallet
// records are moved into the database.
struct AddressInfo {
    static constexpr std::uint32_t typeId = 11;

    std::optional<int> accountIndex;
    QString address;
    QString label;
};

class AddressInfoAdapter : public qvbox::Adapter<AddressInfo> {
public:
    std::uint32_t typeId() const override { return AddressInfo::typeId; }
    AddressInfo read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const AddressInfo& record) const override;
};

} // namespace qv
