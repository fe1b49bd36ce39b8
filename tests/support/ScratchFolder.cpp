/*
 * Gives tests a folder of their own that lives as long as its ScratchFolder, with reading and
 * writing of whole files by name inside it. The free functions fill such folders: one mirrors a
 * tree, one makes repeatable bytes, and one leaves a socket file at a path.
 */
#include "tests/support/ScratchFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
    // real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "dosk-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::abort();
    }
    m_sPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_sPath, error);
}

void CopyFolderLinked(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from))
    {
        // With "/a" copied to "/t", "/a/b/c" becomes "/t/b/c". A folder is visited before its
        // contents, so the target's parent already exists.
        const fs::path target = fs::path(to) / fs::relative(entry.path(), from);
        if (entry.is_directory())
        {
            fs::create_directory(target);
            continue;
        }
        std::error_code error;
        // A linked file shares its bytes with the source: writing to it in place, as Write does,
        // changes both. Where linking fails, as between two file systems, it is copied.
        fs::create_hard_link(entry.path(), target, error);
        if (error)
        {
            fs::copy_file(entry.path(), target);
        }
    }
}

void ScratchFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool ScratchFolder::Read(const std::string& name, std::vector<uint8_t>& bytes) const
{
    std::ifstream in(File(name), std::ios::binary);
    if (!in)
    {
        // The caller's bytes stay as they were when the file cannot be opened.
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool ScratchFolder::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

std::vector<uint8_t> ScratchPattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    // Unsigned arithmetic wraps, so a seed gives the same bytes each time, and a shorter pattern
    // is the start of a longer one. Seed 0 starts x at 1, and the first byte is 0xC6.
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

bool ScratchSocket(const std::string& path)
{
    // A socket's address holds a path of about a hundred bytes, less than a
    // long TMPDIR gives: a child bound by the name alone, from inside the
    // folder, so that the tests' own working directory (shared by their
    // threads) never changes. Between fork and _exit it makes only calls
    // that are safe in the child of a threaded process.
    const std::filesystem::path whole(path);
    const std::string folder = whole.parent_path().empty() ? std::string(".") : whole.parent_path().string();
    const std::string name = whole.filename().string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name needs room for its ending zero, so one that exactly fills sun_path is refused.
    if (name.empty() || name.size() >= sizeof(address.sun_path))
    {
        return false;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const pid_t child = ::fork();
    if (child == 0)
    {
        bool bound = ::chdir(folder.c_str()) == 0;
        const int fd = bound ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
        bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::_exit(bound ? 0 : 1);
    }
    int status = 0;
    // A wait broken by a signal is tried again; a failed fork skips the loop and gives false.
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // The socket file outlasts the child that bound it, so success leaves an entry with no process
    // listening.
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
