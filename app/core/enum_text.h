#pragma once
// Positions and text forms of the closed enumerations. Each enumeration lists its member names in
// declaration order in an EnumInfo specialisation; the position is the stored form, and the text
// form is the enumeration's name, a point and the member's name ("WalletType.bitcoin").

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qv {

template <class E> struct EnumInfo; // static constexpr std::string_view typeName; std::array<...> names

template <class E> constexpr std::size_t enumCount() {
    return EnumInfo<E>::names.size();
}

template <class E> constexpr int enumPosition(E value) {
    return static_cast<int>(value);
}

// The member stored at this position, or none for a position outside the enumeration.
template <class E> constexpr std::optional<E> enumFromPosition(int position) {
    if (position < 0 || std::size_t(position) >= enumCount<E>())
        return std::nullopt;
    return static_cast<E>(position);
}

template <class E> constexpr std::array<E, EnumInfo<E>::names.size()> enumValues() {
    std::array<E, EnumInfo<E>::names.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<E>(i);
    return out;
}

template <class E> QString enumName(E value) {
    const std::string_view name = EnumInfo<E>::names.at(std::size_t(enumPosition(value)));
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

template <class E> QString enumToString(E value) {
    const std::string_view type = EnumInfo<E>::typeName;
    return QString::fromLatin1(type.data(), qsizetype(type.size())) + QLatin1Char('.') + enumName(value);
}

} // namespace qv
