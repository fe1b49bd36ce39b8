#pragma once
// What keeps a host path from being opened as a plain file, in the words the
// console layers' diagnostics use, and the writing of files the user names.
#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace Console::OS
{
// Empty when `path` is a plain file (its status then in `st`), else why it
// is none: "there is no such file", "it is a pipe, not a file", "its path
// loops through symbolic links", ...
std::string HostFileProblem(const std::string& path, struct stat& st);

// Every byte to the descriptor, through interruptions and short writes;
// false with errno set.
bool WriteAll(int fd, const void* data, std::size_t size);

// Writes a whole output file the user named (a screenshot). A plain file, or
// none, is replaced by a new file made beside it and renamed over it, so that
// a failed write leaves the earlier file as it was; through a symbolic link
// the file it points to is replaced and the link kept. Anything else (a
// device, a pipe with a reader) is written in place, a pipe with no reader is
// not waited on, and nothing the program did not make is ever removed. False,
// with why in `problem` ("No space left on device", ...).
bool WriteNamedFile(const std::string& path, const void* data, std::size_t size, std::string& problem);
} // namespace Console::OS
