/*
 * Describes a folder as a map from entry name to a short text, so that two looks at it can be
 * compared as values. Subfolders are named but not entered.
 */
#include "tests/support/FolderSeen.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
// A backward search from position 0 can match only there, so this tests the prefix: ".nand-1"
// passes, "x.nand-1" does not.
bool IsTemporary(const std::string& name) { return name.rfind(".nand-", 0) == 0; }
} // namespace

std::map<std::string, std::string> FolderSeen(const std::string& folder)
{
    std::map<std::string, std::string> seen;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
    {
        // The iterator below never yields ".", so this key cannot clash with a real entry; an
        // empty folder gives an empty map instead.
        seen["."] = std::filesystem::exists(folder, error) ? "(a file)" : "(nothing)";
        return seen;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        if (IsTemporary(name))
            continue;
        // A link is seen as a link (one that loops leads nowhere to look).
        if (entry.is_symlink(error))
        {
            seen[name] = "link to " + std::filesystem::read_symlink(entry.path(), error).string();
            continue;
        }
        std::string what = entry.is_directory(error) ? "folder" : entry.is_regular_file(error) ? "file " : "other";
        if (entry.is_regular_file(error))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // std::hash is stable only within one run of the program, so these texts are not for
            // storing.
            what += std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>()(bytes));
        }
        seen[name] = what;
    }
    return seen;
}

bool HasTemporaryFiles(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (IsTemporary(entry.path().filename().string()))
            return true;
    return false;
}
