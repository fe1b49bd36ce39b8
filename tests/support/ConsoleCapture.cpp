#include "tests/support/ConsoleCapture.h"

#include "engine/core/Orvan_CommandConsole.h"

#include <deque>
#include <mutex>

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

namespace
{
// The whole lines printed since the last call or since the output was
// cleared, the newest NUM_LINES of them (as many as the ring keeps), taken as
// the console prints them: the ring cuts long lines for the screen.
std::mutex g_xNewLock;
std::deque<std::string> g_asNew;

void TakeLine(const Orvan_WChar* pszLine)
{
    if (pszLine == nullptr)
    {
        std::lock_guard<std::mutex> xLock(g_xNewLock);
        g_asNew.clear();
        return;
    }
    std::string sLine;
    for (const Orvan_WChar* p = pszLine; *p; ++p)
        sLine.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    std::lock_guard<std::mutex> xLock(g_xNewLock);
    g_asNew.push_back(std::move(sLine));
    if (g_asNew.size() > Orvan_CommandConsole::NUM_LINES)
        g_asNew.pop_front();
}

const bool s_bTaking = (Orvan_CommandConsole::SetLineObserver(&TakeLine), true);
} // namespace

std::vector<std::string> NewConsoleLines()
{
    std::lock_guard<std::mutex> xLock(g_xNewLock);
    std::vector<std::string> asNew(g_asNew.begin(), g_asNew.end());
    g_asNew.clear();
    return asNew;
}

std::string NarrowConsoleText(const std::u16string& s)
{
    std::string sOut;
    for (char16_t c : s)
        sOut.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return sOut;
}

std::u16string WideConsoleText(const std::string& s) { return std::u16string(s.begin(), s.end()); }

namespace
{
std::vector<std::string> g_asRunOutput;
}

ConsoleLineRun RunConsoleLine(const std::string& sLine)
{
    g_asRunOutput.clear();
    ConsoleLineRun xRun;
    // The result is written through a bool into a byte that starts at a
    // value no bool has, so that an untouched result shows.
    alignas(bool) unsigned char uResult = 0x55;
    xRun.bFound = Orvan_CommandConsole::Execute(WideConsoleText(sLine).c_str(), reinterpret_cast<bool*>(&uResult),
                                                [](const Orvan_WChar* p) {
                                                    g_asRunOutput.push_back(NarrowConsoleText(p));
                                                });
    xRun.iResult = uResult == 0x55 ? -1 : static_cast<int>(uResult);
    xRun.asLines = g_asRunOutput;
    return xRun;
}
