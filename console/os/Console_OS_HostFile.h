#pragma once
// What keeps a host path from being opened as a plain file, in the words the
// console layers' diagnostics use.
#include <string>
#include <sys/stat.h>

namespace Console::OS
{
// Empty when `path` is a plain file (its status then in `st`), else why it
// is none: "there is no such file", "it is a pipe, not a file", "its path
// loops through symbolic links", ...
std::string HostFileProblem(const std::string& path, struct stat& st);
} // namespace Console::OS
