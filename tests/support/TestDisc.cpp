/*
 * Keeps a temporary host directory for the length of one test, optionally set as the disc root,
 * and fills it with files and folders on request.
 */
#include "tests/support/TestDisc.h"

#include "console/dvd/Console_DVD.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

TestDisc::TestDisc(bool mount)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/dosk_disc_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
    {
        std::perror("mkdtemp");
        std::abort();
    }
    m_root = made;
    if (mount)
    {
        Console::DVD::SetDiscRoot(m_root.c_str());
    }
}

TestDisc::~TestDisc()
{
    Console::DVD::WaitIdle();
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_root, ignored);
}

void TestDisc::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::filesystem::path path = std::filesystem::path(m_root) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TestDisc::MakeFolder(const std::string& name) const
{
    std::filesystem::create_directories(std::filesystem::path(m_root) / name);
}
