// Console lines: raw 16-bit lines through Execute, and host bytes through the
// standard-input line reader.
#include "fuzz/driver/DoskFuzz.h"

#include <string>

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/platform/Orvan_Platform_CommandConsole.h"

namespace
{
bool g_bFlag = false;
int g_iCount = 0;
unsigned int g_uMask = 0;
float g_fSpeed = 0.0f;
char16_t g_awTitle[8] = u"";
char16_t g_awLocked[4] = u"abc";

bool CmdHelpOnly(bool) { return true; }
bool CmdBool(bool, bool, bool) { return true; }
bool CmdCount(unsigned int, bool, bool) { return false; }
bool CmdText(const char* psz, bool, bool)
{
    // Outside text goes in as an argument, never as a format.
    Orvan_CommandConsole::Printf("%s", psz);
    return true;
}
bool CmdWide(const Orvan_WChar* psz, bool, bool)
{
    Orvan_CommandConsole::Printf(u"%s", psz);
    return true;
}
void Collect(const Orvan_WChar*) {}

void SetUpOnce()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    Orvan_Viewport::Width = 640;
    Orvan_Viewport::Height = 480;
    typedef Orvan_CommandConsole CC;
    typedef Orvan_CommandConsole_VarRepository Vars;
    CC::EarlyInitialise();
    Orvan_Timers::Initialise();
    CC::AddVar(u"Flag", &g_bFlag, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Count%s", &g_iCount, -100, 100, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Mask", &g_uMask, 0u, 0xFFFFu, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Speed", &g_fSpeed, 0.0f, 2.0f, CC::REMOVE_AT_SHUTDOWN, 0);
    Vars::Var::Data xData{g_awTitle, {0}, {0}, 0};
    xData.xMax.i = 8;
    Vars::Add(u"Title", Vars::Var::TYPE_STRING, xData, CC::REMOVE_AT_SHUTDOWN, true);
    xData.pValue = g_awLocked;
    xData.xMax.i = 4;
    Vars::Add(u"Locked", Vars::Var::TYPE_STRING, xData, CC::REMOVE_AT_SHUTDOWN, true);
    CC::MakeVarReadOnly(u"Locked");
    CC::AddCmd(u"Nothing", CmdHelpOnly, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddCmd(u"Toggle", CmdBool, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddCmd(u"Repeat", CmdCount, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddCmd(u"Echo", CmdText, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddCmd(u"WideEcho%d", CmdWide, CC::REMOVE_AT_SHUTDOWN, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    // Pairs of bytes as 16-bit units: any unit can occur.
    std::u16string szLine;
    for (size_t i = 0; i + 1 < size && szLine.size() < 512; i += 2)
        szLine.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    bool bResult = false;
    Orvan_CommandConsole::Execute(szLine.c_str(), &bResult, (size & 1) ? Collect : nullptr);
    Orvan_CommandConsole::Printf(u"%s", szLine.c_str());
    // Longer than a print can be: cut into display lines.
    Orvan_CommandConsole::DefaultExecuteOutputCallback(szLine.c_str());

    // The same bytes as host input, up to their eighth line: each line may
    // run a command that prints pages (Help), so more lines only cost time.
    size_t uHostBytes = 0;
    for (int iLines = 0; uHostBytes < size && iLines < 8; ++uHostBytes)
        iLines += data[uHostBytes] == '\n';
    Orvan_Platform_CommandConsole::ExecuteInput(reinterpret_cast<const char*>(data), uHostBytes, true);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    const std::vector<std::string> axLines = {
        "Help",
        "  ? FontScale",
        "ListCmds l",
        "ListVars %s%n%x",
        "Count%s 12",
        "Count%s",
        "Count%s 99999999999999999999",
        "Repeat -4",
        "Repeat 18446744073709551615",
        "Echo \"quoted %s text\"\t\t",
        "WideEcho%d %n%n%n%n",
        "Title \"abcdefghijklmnop\"",
        "Title \"\"\"",
        "Locked x",
        "Speed 1e5",
        "Speed 12345678901234567890.5",
        "Toggle maybe",
        "TimeScale 5",
        "TextBorder 10",
        "FontScale 0.2999999",
        "SetFont -1",
        "\\\\ comment",
        "\\\\",
        "\t\r\n",
        "Echo " + std::string(121, '%'),
        "Echo " + std::string(122, 'x'),
        "Echo " + std::string(123, 'x'),
        "Echo " + std::string(124, 'x'),
        "Echo " + std::string(125, 'x'),
        std::string(126, 'A'),
        std::string(127, 'B'),
        std::string(128, 'C'),
        std::string(129, ' ') + "Help",
        std::string(130, '\t'),
    };
    std::vector<std::vector<uint8_t>> xSeeds;
    for (const std::string& szLine : axLines)
    {
        // As 16-bit units, even length: runs through Execute.
        std::vector<uint8_t> xWide;
        for (char c : szLine)
        {
            xWide.push_back(static_cast<uint8_t>(c));
            xWide.push_back(0);
        }
        xSeeds.push_back(xWide);
        // As host bytes with an odd length: several lines, some unfinished.
        std::vector<uint8_t> xHost(szLine.begin(), szLine.end());
        xHost.push_back('\n');
        xHost.insert(xHost.end(), szLine.begin(), szLine.end());
        if (xHost.size() % 2 == 0)
            xHost.push_back('\xC3');
        xSeeds.push_back(xHost);
    }
    return xSeeds;
}
