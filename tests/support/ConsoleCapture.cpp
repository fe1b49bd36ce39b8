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
    static size_t s_uSeen = 0;
    std::vector<std::string> asAll = ConsoleLines();
    // The ring keeps 64 lines; tests print far fewer between calls.
    if (s_uSeen > asAll.size())
        s_uSeen = 0;
    std::vector<std::string> asNew(asAll.begin() + static_cast<long>(s_uSeen), asAll.end());
    s_uSeen = asAll.size();
    return asNew;
}
