#pragma once
// The verbose output (each file opened and closed, each event of a level) on
// while this lives, for tests that read those lines.
#include "console/os/Console_OS_Verbose.h"

class VerboseOutput
{
public:
    VerboseOutput() { Console::OS::SetVerbose(true); }
    ~VerboseOutput() { Console::OS::SetVerbose(false); }
    VerboseOutput(const VerboseOutput&) = delete;
    VerboseOutput& operator=(const VerboseOutput&) = delete;
};
