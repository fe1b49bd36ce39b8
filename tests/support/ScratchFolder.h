#pragma once
// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes.
#include <cstdint>
#include <string>
#include <vector>

class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_sPath; }
    std::string File(const std::string& name) const { return m_sPath + "/" + name; }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // The file's bytes; false when it cannot be read.
    bool Read(const std::string& name, std::vector<uint8_t>& bytes) const;
    bool Exists(const std::string& name) const;

private:
    std::string m_sPath;
};

// A copy of the folder `from` (made at `to`, with its subfolders) whose
// files are links to the originals where a link can be made, and plain
// copies where not (another file system: a TMPDIR on a tmpfs, the build on
// disk). Throws std::filesystem::filesystem_error when neither can be.
void CopyFolderLinked(const std::string& from, const std::string& to);

// `n` bytes of a pattern that differs for each seed.
std::vector<uint8_t> ScratchPattern(size_t n, uint32_t seed);

// A socket's node at `path` (the socket itself closed); false when it cannot
// be made.
bool ScratchSocket(const std::string& path);
