#pragma once
// A folder of the test's own under the system's temporary folder (or another root), removed at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace zenvik::test {

class TempDir {
public:
    explicit TempDir(const std::string& root = std::filesystem::temp_directory_path().string()) {
        std::string pattern = root + "/zenvik-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder in " + root);
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        // Only an absolute path inside the temporary root is removed.
        if (!m_path.empty() && m_path.front() == '/' && m_path.find("/zenvik-test-") != std::string::npos)
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::vector<unsigned char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace zenvik::test
