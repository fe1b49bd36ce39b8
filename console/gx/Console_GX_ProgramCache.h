#pragma once
// Linked GL programs kept between runs: one file per program in the user's
// cache folder, holding the driver it was linked by, its sources and the
// driver's binary. A file is used only by the same driver (vendor,
// renderer and versions) for the same sources, and only whole: anything
// else in it is refused and the program is compiled again.
#include <cstdint>
#include <string>
#include <vector>

namespace Console::GX::ProgramCache
{
// $XDG_CACHE_HOME/dosk, else $HOME/.cache/dosk; empty when neither is set
// to a full path.
std::string Folder();

// Sends the GL driver's own shader cache (Mesa's, under $XDG_CACHE_HOME)
// where ours goes, beside it, or turns it off when we keep none: a
// relative or missing $XDG_CACHE_HOME is set to $HOME/.cache, as the base
// directory rules have it (Mesa would take a relative one as it is, into
// the working folder). The driver maps its index file there and dies of a
// bus error when the file system cannot give it room: on a file system
// without 4 MiB free its cache is turned off (NoRoomForDriverCache then
// says so), and elsewhere it is held to half of what is free. Called
// before the driver loads, while the program has one thread (it changes
// the environment).
void SteerDriverCache();

// Why SteerDriverCache turned the driver's cache off for want of room, as
// one line's words ("folder F has 60 KiB free, under the 4 MiB the shader
// caches need"); empty when it did not.
const std::string& NoRoomForDriverCache();

// Makes the folder when missing (for this user alone) and says whether the
// cache may live there: only in a folder of this user's that nobody else
// may write to, on a file system with room for the driver's index and a
// few programs (4 MiB). False with one diagnostic otherwise.
bool UseFolder(const std::string& sFolder);

// The file of a program's sources in sFolder.
std::string FileFor(const std::string& sFolder, const std::string& sVertex, const std::string& sFragment);

// What a file holds besides the binary.
struct Entry
{
    std::string sDriver;
    std::string sVertex;
    std::string sFragment;
    uint32_t uFormat = 0; // the driver's binary format
};

// Reads the binary stored for xWanted's driver and sources into rxBinary
// (and its format into rxWanted.uFormat). False when there is no such file
// or it was written for another driver or other sources (it is then
// replaced); false with a diagnostic when it is damaged, cut short, too
// large, or not a plain file (a pipe or device there is never waited on).
bool Read(const std::string& sPath, Entry& rxWanted, std::vector<uint8_t>& rxBinary);

// Writes the file (through a temporary file of its own, made afresh in the
// folder and renamed into place; the folder as UseFolder takes it); false
// with a diagnostic when it cannot.
bool Write(const std::string& sPath, const Entry& xEntry, const std::vector<uint8_t>& xBinary);
} // namespace Console::GX::ProgramCache
