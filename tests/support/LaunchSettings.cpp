/*
 * Copies process-wide settings into a LaunchSettingsRestorer when it is made and writes them back
 * when it is destroyed. RunProgramBody puts one around Orvan_Main, so the body may change these
 * settings freely. The destructor's order matters: strings go back before the pointers into them,
 * and the clock's mode before its time.
 */
#include "tests/support/LaunchSettings.h"

#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS_Verbose.h"
#include "console/sc/Console_SC.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Vela_Input.h"
#include "engine/platform/Orvan_Vela_Video.h"

typedef Orvan_Platform_CommandLine OPCL;

LaunchSettingsRestorer::LaunchSettingsRestorer()
    : m_xHost(Console::OS::GetHostSettings()), m_szDiscRoot(OPCL::s_szDiscRoot), m_szNandRoot(OPCL::s_szNandRoot),
      m_szLanguage(OPCL::s_szLanguage), m_szAudioWav(OPCL::s_szAudioWav), m_szInputScript(OPCL::s_szInputScript),
      m_acInputScript(OPCL::s_acInputScript),
      m_szScreenshotPath(Orvan_Vela_Video::s_szScreenshotPath), m_szNandDirectory(Console::NAND::GetHostDirectory()),
      m_axConsoleCommands(OPCL::s_axConsoleCommands), m_bHeadless(OPCL::s_bHeadless),
      m_bVerbose(Console::OS::IsVerbose()), m_iFrameLimit(OPCL::s_iFrameLimit), m_uFramesRun(OPCL::s_uFramesRun), m_bWindowed(Orvan_Vela_Video::s_bWindowed),
      m_bUseHostDevices(Orvan_Vela_Input::s_bUseHostDevices), m_ucLanguage(Console::SC::GetLanguage()),
      m_bManualTime(Console::OS::IsManualTime()), m_iTime(Console::OS::GetTime()),
      m_xAISystems(Orvan_Core::s_xAISystems)
{
}

LaunchSettingsRestorer::~LaunchSettingsRestorer()
{
    // Assigning a string may move its buffer, so all of these come before the c_str() calls below;
    // a pointer taken earlier could dangle.
    OPCL::s_szDiscRoot = m_szDiscRoot;
    OPCL::s_szNandRoot = m_szNandRoot;
    OPCL::s_szLanguage = m_szLanguage;
    OPCL::s_szAudioWav = m_szAudioWav;
    OPCL::s_szInputScript = m_szInputScript;
    OPCL::s_acInputScript = m_acInputScript;
    OPCL::s_axConsoleCommands = m_axConsoleCommands;
    OPCL::s_bHeadless = m_bHeadless;
    Console::OS::SetVerbose(m_bVerbose);
    OPCL::s_iFrameLimit = m_iFrameLimit;
    OPCL::s_uFramesRun = m_uFramesRun;
    // Only the command line points the launch settings at its strings.
    Console::OS::HostSettings& rxHost = Console::OS::GetHostSettings();
    rxHost = m_xHost;
    // The pointers in the saved copy date from construction and may be stale by now. A non-null
    // one says only that the setting was present, and is aimed at the restored string's present
    // buffer; a null one stays null.
    if (rxHost.szDiscRoot)
        rxHost.szDiscRoot = OPCL::s_szDiscRoot.c_str();
    if (rxHost.szNandRoot)
        rxHost.szNandRoot = OPCL::s_szNandRoot.c_str();
    if (rxHost.szLanguage)
        rxHost.szLanguage = OPCL::s_szLanguage.c_str();
    if (rxHost.szAudioWav)
        rxHost.szAudioWav = OPCL::s_szAudioWav.c_str();
    if (m_szNandDirectory != Console::NAND::GetHostDirectory())
    {
        // No folder at all also frees the run's folder; that says so, quietly here.
        const Console::OS::ReportHook pfnReport = Console::OS::SetReportHook([](const char*) {});
        Console::NAND::SetHostDirectory(m_szNandDirectory.empty() ? nullptr : m_szNandDirectory.c_str(), false);
        // The former hook returns at once, so only the folder change above is silent.
        Console::OS::SetReportHook(pfnReport);
    }
    Orvan_Vela_Video::s_szScreenshotPath = m_szScreenshotPath;
    Orvan_Vela_Video::s_bWindowed = m_bWindowed;
    Orvan_Vela_Input::s_bUseHostDevices = m_bUseHostDevices;
    Console::SC::SetLanguage(m_ucLanguage);
    Console::OS::SetManualTime(m_bManualTime);
    // The clock is moved by a difference: if 100 was saved and it now reads 160, the step is -60.
    // A clock that was not manual gets no time back.
    if (m_bManualTime)
        Console::OS::AdvanceTime(m_iTime - Console::OS::GetTime());
    Orvan_Core::s_xAISystems = m_xAISystems;
    Console::OS::ClearStopRequest();
}

int RunProgramBody(int iArgc, const char* const* pszArgv)
{
    // The result is computed before this local is destroyed, so the caller gets the body's own
    // value with the settings already restored.
    LaunchSettingsRestorer xRestorer;
    return Orvan_Main(iArgc, pszArgv);
}
