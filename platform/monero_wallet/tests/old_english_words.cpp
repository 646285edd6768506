#include "old_english_words.h"

#include "wipeable_string.h"

#include "mnemonics/english_old.h"
#include "mnemonics/singleton.h"

#include <cstdint>
#include <cstring>

namespace qv::test {

std::string oldEnglishMnemonic(const std::array<unsigned char, 32>& key) {
    const auto& words = Language::Singleton<Language::EnglishOld>::instance()->get_word_list();
    const std::uint32_t n = static_cast<std::uint32_t>(words.size());
    std::string out;
    // Each four bytes, read little-endian, become three words, each offset by the one before.
    for (std::size_t i = 0; i < key.size(); i += 4) {
        std::uint32_t value = 0;
        std::memcpy(&value, key.data() + i, 4);
        const std::uint32_t w1 = value % n;
        const std::uint32_t w2 = (value / n + w1) % n;
        const std::uint32_t w3 = (value / n / n + w2) % n;
        for (const std::uint32_t w : {w1, w2, w3})
            out += (out.empty() ? "" : " ") + words[w];
    }
    return out;
}

} // namespace qv::test
