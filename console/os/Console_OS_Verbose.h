#pragma once
// Verbose output: the lines a player does not need (each file opened and
// closed, the heaps' set-up, each event of a level), off unless asked for
// (the program's --verbose, the console variable Debug.Verbose). Read on any
// thread.
namespace Console::OS
{
void SetVerbose(bool bVerbose);
bool IsVerbose();
// Report, while verbose output is on.
void ReportVerbose(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
} // namespace Console::OS
