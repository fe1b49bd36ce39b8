#pragma once
// Reads the lines printed through Orvan_CommandConsole::Printf, oldest first,
// as narrow text (characters above 0x7F become '?').
#include <string>
#include <vector>

std::vector<std::string> ConsoleLines();
// The lines printed since the last call or since the output was cleared,
// whole however long (the newest NUM_LINES of them).
std::vector<std::string> NewConsoleLines();

// One line run through Orvan_CommandConsole::Execute with the lines it
// printed collected: whether it named a command or a variable, and its
// result (-1 when it was left untouched).
struct ConsoleLineRun
{
    bool bFound = false;
    int iResult = -1;
    std::vector<std::string> asLines;
};
ConsoleLineRun RunConsoleLine(const std::string& sLine);
// Console text as narrow text (characters above 0x7F become '?') and back.
std::string NarrowConsoleText(const std::u16string& s);
std::u16string WideConsoleText(const std::string& s);
