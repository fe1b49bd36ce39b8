#include "tests/support/ConsoleCapture.h"

#include "engine/core/Orvan_CommandConsole.h"

std::vector<std::string> ConsoleLines()
{
    const Orvan_WChar* const* ppLines = nullptr;
    unsigned int uFirst = 0, uCount = 0;
    Orvan_CommandConsole::GetOutputBfrInfo(&ppLines, &uFirst, &uCount);
    std::vector<std::string> asLines;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        std::string sLine;
        for (const Orvan_WChar* p = ppLines[(uFirst + i) % Orvan_CommandConsole::NUM_LINES]; *p; ++p)
            sLine.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
        asLines.push_back(sLine);
    }
    return asLines;
}

std::vector<std::string> NewConsoleLines()
{
    static unsigned int s_uFirst = 0, s_uCount = 0;
    unsigned int uFirst = 0, uCount = 0;
    Orvan_CommandConsole::GetOutputBfrInfo(nullptr, &uFirst, &uCount);
    std::vector<std::string> asAll = ConsoleLines();
    // The ring keeps 64 lines: it fills, then its first line moves on with
    // each new one. Tests print far fewer between calls.
    const unsigned int n = Orvan_CommandConsole::NUM_LINES;
    size_t uNew = uCount < s_uCount ? uCount : (uCount - s_uCount) + (uFirst + n - s_uFirst) % n;
    if (uNew > asAll.size())
        uNew = asAll.size();
    s_uFirst = uFirst;
    s_uCount = uCount;
    return std::vector<std::string>(asAll.end() - static_cast<long>(uNew), asAll.end());
}
