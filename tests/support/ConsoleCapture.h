#pragma once
// Reads the lines printed through Orvan_CommandConsole::Printf, oldest first,
// as narrow text (characters above 0x7F become '?').
#include <string>
#include <vector>

std::vector<std::string> ConsoleLines();
// The lines printed since the last call or since the output was cleared,
// whole however long (the newest NUM_LINES of them).
std::vector<std::string> NewConsoleLines();
