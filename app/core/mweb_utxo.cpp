#include "core/mweb_utxo.h"

#include "core/box_fields.h"

namespace qv {

using namespace boxfields;

QString mwebUtxoBoxName(const QString& walletName) {
    QString stem = walletName;
    stem.replace(QLatin1Char(' '), QLatin1Char('_'));
    return stem + QStringLiteral("_MwebUtxo");
}

MwebUtxo MwebUtxoAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    MwebUtxo utxo;
    utxo.height = requiredInt(f, 0, "MwebUtxo", "height");
    utxo.value = requiredInt(f, 1, "MwebUtxo", "value");
    utxo.address = requiredText(f, 2, "MwebUtxo", "address");
    utxo.outputId = requiredText(f, 3, "MwebUtxo", "outputId");
    utxo.blockTime = requiredInt(f, 4, "MwebUtxo", "blockTime");
    utxo.spent = boolOr(f, 5, false);
    return utxo;
}

void MwebUtxoAdapter::write(qvbox::BinaryWriter& writer, const MwebUtxo& r) const {
    qvbox::writeFields(writer, {{0, std::int64_t(r.height)},
                                {1, std::int64_t(r.value)},
                                {2, text(r.address)},
                                {3, text(r.outputId)},
                                {4, std::int64_t(r.blockTime)},
                                {5, r.spent}});
}

} // namespace qv
