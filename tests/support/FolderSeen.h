#pragma once
// A save folder as another program sees it, to check that a program left it
// as that program left it: each entry's name (but the NAND's own temporary
// files), its kind and a plain file's bytes (hashed); for a folder gone or a
// file in its place, the one entry "." saying so.
#include <map>
#include <string>

std::map<std::string, std::string> FolderSeen(const std::string& folder);
// The NAND's temporary files (".nand-...") left in the folder.
bool HasTemporaryFiles(const std::string& folder);
