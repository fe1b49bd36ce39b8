#include "tests/support/ShellRun.h"

#include <cstdio>
#include <sys/wait.h>

int RunShellCommand(const std::string& szCommand, std::string& rszOutput)
{
    FILE* pxPipe = popen(szCommand.c_str(), "r");
    if (!pxPipe)
        return -1;
    char acBuffer[512];
    while (std::fgets(acBuffer, sizeof(acBuffer), pxPipe))
        rszOutput += acBuffer;
    const int iStatus = pclose(pxPipe);
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}
