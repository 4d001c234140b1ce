/*
 * A temporary folder made with mkdtemp and removed with everything in it on destruction, plus
 * helpers that read and write whole files.
 */
#include "support/TempHome.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace irvo::test {

TempHome::TempHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "irvo-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so afterwards the string holds the new path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempHome::~TempHome()
{
    std::error_code ec;
    // Errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(m_path, ec);
}

std::string readFile(const std::filesystem::path& path)
{
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    // Parent folders are created first, and an existing file is replaced.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace irvo::test
