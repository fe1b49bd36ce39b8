#pragma once
// What keeps a host path from being opened as a plain file, in the words the
// console layers' diagnostics use; the one write-all loop and the one maker
// of temporary files the console layers write through; and the writing of
// files the user names.
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace Console::OS
{
// Empty when `path` is a plain file (its status then in `st`), else why it
// is none: "there is no such file", "it is a pipe, not a file", "its path
// loops through symbolic links", ... A relative path is taken in the folder
// open as `folder` (the working folder's by default).
std::string HostFileProblem(const std::string& path, struct stat& st, int folder = AT_FDCWD);

// Every byte to the descriptor, through interruptions and short writes: at
// its position, or from `offset` on (WriteAllAt). A write that takes no byte
// while bytes are left is a device that takes no more: it fails with
// ENOSPC. False with errno set; the bytes that reached the descriptor in
// `done` when it is given.
bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* done = nullptr);
bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset, std::size_t* done = nullptr);
// What the loop calls for each write, `offset` < 0 for the descriptor's
// position (the tests make a device that takes nothing with it); null for
// the system's own write and pwrite.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size, off_t offset);
void SetWriteFunction(WriteFunction pfnWrite);

// A file of the program's own beside `target`, made afresh for reading and
// writing (never one found under its name, nor through a link), named
// ".<prefix><target's name>.<process>.<n>.tmp", the target's name cut so
// that the whole fits the folder's limit. A forced stop removes the ones
// not yet put in place (AbandonTemporaryFiles). Made with a `folder` (a
// descriptor of an open folder), the target and the file are that folder's
// whatever its path leads to meanwhile, `target` a name in it.
struct TemporaryFile
{
    int fd = -1;
    std::string path;       // relative to `folder`
    int folder = AT_FDCWD;
    int slot = -1; // where a forced stop finds it; -1 when it cannot
};
// False with errno set, nothing made.
bool MakeTemporaryFile(const std::string& target, const char* prefix, mode_t mode, TemporaryFile& file,
                       int folder = AT_FDCWD);
// Closes the file when it is open and renames it over `target` (in the
// file's folder). False with errno set, the file then removed.
bool PutTemporaryFileInPlace(TemporaryFile& file, const std::string& target);
// Closes the file when it is open and removes it; errno is kept.
void RemoveTemporaryFile(TemporaryFile& file);
// For a forced stop: removes every temporary file not yet put in place, and
// from now on none is made or put in place (a thread that would is held
// there: the program is ending). Takes no lock.
void AbandonTemporaryFiles();
// Called with a temporary file's path before it is made and before it is
// renamed into place (the tests plant links and hold renames with it, as a
// debug setting does); null for none.
enum class TemporaryStep
{
    MAKE,
    PUT_IN_PLACE,
};
void SetTemporaryFileHook(void (*pfnHook)(TemporaryStep eStep, const char* szPath));

// Writes a whole output file the user named (a screenshot). A plain file, or
// none, is replaced by a new file made beside it and renamed over it, so that
// a failed write leaves the earlier file as it was; through a symbolic link
// the file it points to is replaced and the link kept. A plain file that may
// be written but not replaced (its folder takes no new file, or it is
// another user's in a folder open to all with the sticky bit) is written in
// place, once its disc has room for the whole (the file size limit checked
// and the room reserved, where the file system can reserve it): only a fault
// of the disc in the middle, or room that could not be reserved, leaves it
// cut off. A device, or a pipe with a reader, is written in place; a pipe
// with none is not waited on, and nothing the program did not make is ever
// removed. False, with why in `problem` ("No space left on device", ...).
bool WriteNamedFile(const std::string& path, const void* data, std::size_t size, std::string& problem);

// Why WriteNamedFile could not write `path`, found now with nothing of it
// changed (a new file is made beside it and removed); empty when it can. A
// pipe is not opened: a reader would take the close for the end.
std::string NamedFileProblem(const std::string& path);
} // namespace Console::OS
