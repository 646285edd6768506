#pragma once

#include <boxstore/codec.h>

#include <QString>

namespace qv {

// One MWEB output of a Litecoin wallet as the MWEB daemon reported it (box type 20), kept in the
// wallet's own box under its output id.
struct MwebUtxo {
    static constexpr std::uint32_t typeId = 20;

    qint64 height = 0;
    qint64 value = 0;
    QString address;
    QString outputId;
    qint64 blockTime = 0;
    bool spent = false;
};

// The wallet's name with every blank replaced by "_", then "_MwebUtxo".
QString mwebUtxoBoxName(const QString& walletName);

// Fields 0 to 4 are required: a record without one of them fails to read.
class MwebUtxoAdapter : public qvbox::Adapter<MwebUtxo> {
public:
    std::uint32_t typeId() const override { return MwebUtxo::typeId; }
    MwebUtxo read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const MwebUtxo& record) const override;
};

} // namespace qv
