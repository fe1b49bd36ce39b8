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

// Sends the GL driver's own shader cache (Mesa's) into a folder of ours,
// where the program cache goes (or where MESA_SHADER_CACHE_DIR says), as
// its database kind: entries written to files with plain writes, whose
// failures it takes for cache misses, and no folder made for each entry.
// The driver maps one file of it whole (its index) and writes into its
// pages as programs are compiled: a page the file system must find room
// for then, and has none, ends the run with a bus error, whenever the disc
// filled. So that file's room is taken now, blocks it shares with another
// file (a copy made with reflinks) given room of their own: the cache is
// kept only where that holds (4 MiB free, a file system that writes such
// pages in place, not one that copies them to new room) and the room could
// be taken; else it is off (DriverCacheOff then says why). It is off too
// when its folder holds anything but plain files of this user's (a pipe
// there would hold the run at the driver's first read), or is not a folder
// of this user's alone. Where it is kept its files are held to half of what
// is free. Without a full path to a cache folder the driver keeps none: a
// relative or missing $XDG_CACHE_HOME is set to $HOME/.cache, as the base
// directory rules have it. Called by a run that will draw with GL, before
// the driver loads, while the program has one thread (it changes the
// environment); nothing else makes the folder.
void SteerDriverCache();

// Why SteerDriverCache turned the driver's cache off, as one line's words
// ("shader cache folder F has 60 KiB free, under the 4.0 MiB the shader
// caches need"); empty when it did not.
const std::string& DriverCacheOff();

// Once the driver has loaded: why what it maps of its cache folder to write
// to is not the index SteerDriverCache set room aside for, as one line's words
// ("shader cache folder F: the GL driver maps P, not the index whose room
// was set aside"); empty when it is, or maps nothing there.
std::string DriverMapsAnotherFile();

// Makes the folder when missing (for this user alone) and says whether the
// cache may live there: only in a folder of this user's that nobody else
// may write to, on a file system that takes files and has room for a few
// programs (2 MiB). False with one diagnostic otherwise.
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
// with a diagnostic when it cannot, which says the cache is off: its caller
// uses it no more this run.
bool Write(const std::string& sPath, const Entry& xEntry, const std::vector<uint8_t>& xBinary);
} // namespace Console::GX::ProgramCache
