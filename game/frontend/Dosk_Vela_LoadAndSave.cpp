#include "game/frontend/Dosk_Vela_LoadAndSave.h"

#include "console/nand/Console_NAND.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/input/Orvan_Input.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Vela_Controller.h"
#include "engine/platform/Orvan_Vela_NAND.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <zlib.h>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

char Dosk_Vela_LoadAndSave::s_aacSaveFilenames[SLOTS][FILE_NAME_SIZE] = {};
bool Dosk_Vela_LoadAndSave::s_abSaveExists[SLOTS] = {};
u32 Dosk_Vela_LoadAndSave::s_uProfileIndex = 0;
Orvan_StaticSaveBlock* Dosk_Vela_LoadAndSave::s_pxLoadBlock = nullptr;
bool Dosk_Vela_LoadAndSave::s_bNANDBusy = false;
bool Dosk_Vela_LoadAndSave::s_bNANDError = false;
bool Dosk_Vela_LoadAndSave::s_bCreatedBanner = false;
bool Dosk_Vela_LoadAndSave::s_bNANDCheckFinished = false;
u32 Dosk_Vela_LoadAndSave::s_uNANDCheckResult = 0;
bool Dosk_Vela_LoadAndSave::s_bFinished = true;
std::vector<u8> Dosk_Vela_LoadAndSave::s_xImage;
std::vector<u8> Dosk_Vela_LoadAndSave::s_xWaitingImage;
std::vector<u8> Dosk_Vela_LoadAndSave::s_xReadImage;
Dosk_Vela_LoadAndSave::Flow Dosk_Vela_LoadAndSave::s_eFlow = Dosk_Vela_LoadAndSave::FLOW_IDLE;
Dosk_Vela_LoadAndSave::Why Dosk_Vela_LoadAndSave::s_eWhy = Dosk_Vela_LoadAndSave::WHY_PAGE;
bool Dosk_Vela_LoadAndSave::s_bSaveEnded = false;
Dosk_Vela_LoadAndSave::Why Dosk_Vela_LoadAndSave::s_eEndedWhy = Dosk_Vela_LoadAndSave::WHY_PAGE;
Dosk_Vela_LoadAndSave::SaveEnd Dosk_Vela_LoadAndSave::s_eSaveEnd = Dosk_Vela_LoadAndSave::SAVE_ENDED_WRITTEN;
u32 Dosk_Vela_LoadAndSave::s_uCaller = 0;
Dosk_Vela_LoadAndSave::Writing Dosk_Vela_LoadAndSave::s_eWriting = Dosk_Vela_LoadAndSave::WRITING_NONE;
u32 Dosk_Vela_LoadAndSave::s_uSavingSlot = 0;
char Dosk_Vela_LoadAndSave::s_acSavingName[FILE_NAME_SIZE] = {};
char Dosk_Vela_LoadAndSave::s_acReplacedName[FILE_NAME_SIZE] = {};
char Dosk_Vela_LoadAndSave::s_acReadingName[FILE_NAME_SIZE] = {};
u32 Dosk_Vela_LoadAndSave::s_uReadingSlot = 0;
std::vector<u8> Dosk_Vela_LoadAndSave::s_xSlotImage;
u32 Dosk_Vela_LoadAndSave::s_uSlotImageSlot = 0;
char Dosk_Vela_LoadAndSave::s_acSlotImageName[FILE_NAME_SIZE] = {};
std::vector<u8> Dosk_Vela_LoadAndSave::s_xRewrittenImage;
bool Dosk_Vela_LoadAndSave::s_bListingFailed = false;
bool Dosk_Vela_LoadAndSave::s_bSlotTaken = false;
u32 Dosk_Vela_LoadAndSave::s_uProfileIndexBefore = 0;
i32 Dosk_Vela_LoadAndSave::s_iActiveProfileBefore = -1;
u32 Dosk_Vela_LoadAndSave::s_uPlaceholdersFailed = 0;

namespace
{
using WLS = Dosk_Vela_LoadAndSave;
using PLS = Dosk_PlayerProfileLoadAndSave;
using CC = Orvan_CommandConsole;
const char* const BANNER_FILE = "banner.bin";
const char* const PLACEHOLDER = "empty";
constexpr u32 UNLOCK_KEY = Orvan_Vela_Controller::KEY_2;

// Prints the help text when asked for it.
bool Help(bool bHelp, const char* pszText)
{
    if (bHelp)
        CC::Printf("%s", pszText);
    return bHelp;
}

bool IsSafeNameCharacter(Orvan_WChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

// The file-name form of a profile name's first ten characters.
void NamePrefix(const Orvan_WChar* pwszName, char (&acPrefix)[WLS::NAME_PREFIX_LENGTH + 1])
{
    u32 n = 0;
    for (; pwszName && n < WLS::NAME_PREFIX_LENGTH && pwszName[n]; ++n)
        acPrefix[n] = IsSafeNameCharacter(pwszName[n]) ? static_cast<char>(pwszName[n]) : '_';
    if (n == 0)
        acPrefix[n++] = '_';
    acPrefix[n] = 0;
    // A save named like a placeholder would be taken for one.
    char acLower[6] = {};
    for (u32 i = 0; i < 5 && acPrefix[i]; ++i)
        acLower[i] = static_cast<char>(acPrefix[i] >= 'A' && acPrefix[i] <= 'Z' ? acPrefix[i] + 32 : acPrefix[i]);
    if (std::strcmp(acLower, PLACEHOLDER) == 0)
        acPrefix[0] = '_';
}

void PlaceholderName(u32 uSlot, char (&acName)[WLS::FILE_NAME_SIZE])
{
    std::snprintf(acName, sizeof(acName), "%s%u", PLACEHOLDER, uSlot);
}

// The slot of a home-directory name, and whether it names a real save; -1
// for a name of no slot.
int SlotOfName(const char* pszName, bool& rbSave)
{
    const size_t uLength = std::strlen(pszName);
    if (uLength == 6 && std::strncmp(pszName, PLACEHOLDER, 5) == 0 && pszName[5] >= '0' && pszName[5] <= '2')
    {
        rbSave = false;
        return pszName[5] - '0';
    }
    const char* pcDot = std::strrchr(pszName, '.');
    if (!pcDot || pcDot[1] < '0' || pcDot[1] > '2' || pcDot[2] != 0 || pcDot == pszName)
        return -1;
    rbSave = true;
    return pcDot[1] - '0';
}

bool OpenPage(u32 uHash, bool bFocus, bool bBackLink)
{
    return Orvan_GUIMenu_System::OpenMenuPage(uHash, bFocus, bBackLink) == 1;
}

// The flows of a save the player or the game asked for, and of a load.
bool IsSaving(WLS::Flow e)
{
    return e == WLS::FLOW_SAVE_WAITING || e == WLS::FLOW_SAVE_WRITING || e == WLS::FLOW_SAVE_WRITTEN ||
           e == WLS::FLOW_SAVE_FAILED;
}
bool IsLoading(WLS::Flow e)
{
    return e == WLS::FLOW_STARTUP || e == WLS::FLOW_LOAD_LIST || e == WLS::FLOW_LOAD_WAITING ||
           e == WLS::FLOW_LOAD_READING || e == WLS::FLOW_LOAD_READ || e == WLS::FLOW_LOAD_UNREAD ||
           e == WLS::FLOW_LOAD_REFUSED;
}

// The box that says a save failed, named by the pages' file.
u32 SaveFailedBox()
{
    static const u32 s_uBox = Orvan_GetHashID("SaveFailed");
    return s_uBox;
}

// The file the NAND is writing, for the line that reports a failure.
char g_acWritingName[WLS::FILE_NAME_SIZE] = {};

void StartedWriting(const char* pszName) { std::snprintf(g_acWritingName, sizeof(g_acWritingName), "%s", pszName); }

// Why the save folder cannot be used, else what the NAND answered.
std::string Cause(i32 iResult)
{
    const std::string szFolder = Console::NAND::FolderProblem();
    return szFolder.empty() ? Console::NAND::ResultText(iResult) : szFolder;
}

// How many lines the save folder had said of what is no plain file when
// the save the player asked for began.
u32 g_uNotFilesSaidAtSave = 0;

// The line for a write that failed. The write leaves the slot's earlier
// save (pszEarlier, null for none) as it was: said when it is still there.
// What the save folder has named already (a folder, a pipe, a device under
// the file's name) gets no line of its own (empty), but for a save the
// player asked for: each says why it failed, in the folder's line when it
// came during the save, else in its own.
std::string FailedWriteLine(const char* pszName, i32 iResult, const char* pszEarlier = nullptr, bool bAsked = false)
{
    const std::string szNoFile =
        iResult == Console::NAND::Result_Access ? Console::NAND::NoPlainFileProblem(pszName) : std::string();
    if (!szNoFile.empty() && (!bAsked || Console::NAND::NoPlainFileLinesSaid() != g_uNotFilesSaidAtSave))
        return std::string();
    const std::string szCause = szNoFile.empty() ? Cause(iResult) : szNoFile;
    const bool bKept = pszEarlier && pszEarlier[0] && Orvan_Vela_NAND::GetFileSize(pszEarlier) >= 0;
    return std::string("Save: ") + (pszName[0] ? pszName : "the save") + " could not be written (" + szCause + ")" +
           (bKept ? "; the earlier save is kept" : "");
}

void ReportFailedWrite(const char* pszName, i32 iResult, const char* pszEarlier = nullptr, bool bAsked = false)
{
    const std::string szLine = FailedWriteLine(pszName, iResult, pszEarlier, bAsked);
    if (!szLine.empty())
        CC::Printf("%s", szLine.c_str());
}

// What was last said of the slot's save for the options, so that a write
// the game makes on its own again says nothing new twice.
std::string g_szSaidOfSlot;
void SayOfSlot(const std::string& szLine)
{
    if (szLine.empty() || szLine == g_szSaidOfSlot)
        return;
    g_szSaidOfSlot = szLine;
    CC::Printf("%s", szLine.c_str());
}

// The file holds the image exactly: what another program changed, moved
// or deleted since is not written over. Else one line says why.
bool IsAsKept(const char* pszName, const std::vector<u8>& rxImage)
{
    const int iSize = Orvan_Vela_NAND::GetFileSize(pszName);
    const bool bWhole = iSize == static_cast<int>(WLS::IMAGE_SIZE);
    std::vector<u8> xNow(bWhole ? WLS::IMAGE_SIZE : 0);
    const bool bRead = bWhole && Orvan_Vela_NAND::ReadFile(pszName, xNow.data(), WLS::IMAGE_SIZE, false);
    if (bRead && xNow == rxImage)
        return true;
    const std::string NOT_SAVED = "; the options accepted are not saved";
    const std::string szSave = std::string("Save: ") + pszName;
    const i32 iError = Orvan_Vela_NAND::GetLastError();
    // Something else put in its place (a folder, a pipe: named by the NAND
    // as what it is) is a change too.
    if (bRead || (iSize >= 0 && !bWhole) ||
        (iError == Console::NAND::Result_Access && Console::NAND::IsNoPlainFile(pszName)))
        SayOfSlot(szSave + " was changed since this run last read or wrote it" + NOT_SAVED);
    else if (iError == Console::NAND::Result_NoExists && Console::NAND::FolderProblem().empty())
        SayOfSlot(szSave + " was deleted or moved since this run last read or wrote it" + NOT_SAVED);
    else
        SayOfSlot(szSave + " cannot be read back (" + Cause(iError) + ")" + NOT_SAVED);
    return false;
}

// One line for a save file of another size than a save's; the file is kept.
// What the save folder has named already (a folder, a pipe, a device under
// the save's name) is not named again.
void ReportNotWholeSave(const char* pszName, int iSize)
{
    const i32 iError = Orvan_Vela_NAND::GetLastError();
    if (iSize >= 0)
        CC::Printf("Save: %s is damaged (it holds %d bytes, not a save's %u); nothing was loaded", pszName, iSize,
                   WLS::IMAGE_SIZE);
    else if (iError == Console::NAND::Result_Invalid)
        CC::Printf("Save: %s is damaged (it holds more than 2 GiB, not a save's %u bytes); nothing was loaded", pszName,
                   WLS::IMAGE_SIZE);
    else if (iError != Console::NAND::Result_Access || !Console::NAND::IsNoPlainFile(pszName))
        CC::Printf("Save: %s cannot be read (%s); nothing was loaded", pszName, Cause(iError).c_str());
}

const Orvan_WChar* VelaText(u32 uHash)
{
    const Orvan_WChar* pwsz = Orvan_HashedLocalisedText::GetString(Orvan_GetHashID("Vela"), uHash);
    return pwsz ? pwsz : u"";
}
} // namespace

void Dosk_Vela_LoadAndSave::Initialise()
{
    // Nothing is under way as the game starts.
    SetFlow(FLOW_IDLE);
    s_uCaller = 0;
    s_eWhy = WHY_PAGE;
    s_bSaveEnded = false;
    const auto R = CC::REMOVE_AT_SHUTDOWN;
    CC::AddCmd(u"Menu.Vela.ChooseNewGame", ConsoleCmd_ChooseNewGame, R, 0);
    const CC::Parameter xSlot = {.dMin = 0, .dMax = SLOTS - 1, .bNeeded = true};
    CC::AddCmd(u"Menu.Vela.NewGame", ConsoleCmd_NewGame, R, 0, xSlot);
    CC::AddCmd(u"Menu.Vela.OverwriteGame", ConsoleCmd_OverwriteGame, R, 0);
    CC::AddCmd(u"Menu.Vela.CancelOverwrite", ConsoleCmd_CancelOverwrite, R, 0);
    CC::AddCmd(u"Menu.Vela.LoadGame", ConsoleCmd_LoadGame, R, 0, xSlot);
    CC::AddCmd(u"Menu.Vela.CreateNextFile", ConsoleCmd_CreateNextFile, R, 0);
    CC::AddCmd(u"Menu.Vela.SaveSuccess", ConsoleCmd_SaveSuccess, R, 0);
    CC::AddCmd(u"Menu.Vela.LoadSuccess", ConsoleCmd_LoadSuccess, R, 0);
    CC::AddCmd(u"Menu.Vela.LoadFailure", ConsoleCmd_LoadFailure, R, 0);
    CC::AddCmd(u"Menu.Vela.CancelLoad", ConsoleCmd_CancelLoad, R, 0);
    CC::AddCmd(u"Menu.Vela.Finish", ConsoleCmd_Finish, R, 0);
    CC::AddCmd(u"Menu.Vela.CheckExisting", ConsoleCmd_CheckExisting, R, 0);
    CC::AddCmd(u"Menu.Vela.CheckNAND", ConsoleCmd_CheckNAND, R, 0);
    CC::AddCmd(u"Menu.Vela.DeleteFiles", ConsoleCmd_DeleteFiles, R, 0);
    CC::AddCmd(u"Menu.Vela.ReturnToVelaMenu", ConsoleCmd_ReturnToVelaMenu, R, 0);
    CC::AddVar(u"Menu.Vela.NANDBusy", &s_bNANDBusy, R, 0);
    CC::AddVar(u"Menu.Vela.NANDError", &s_bNANDError, R, 0);
    CC::AddVar(u"Menu.Vela.CreatedBanner", &s_bCreatedBanner, R, 0);
    CC::AddVar(u"Menu.Vela.NANDCheckFinished", &s_bNANDCheckFinished, R, 0);
    CC::AddVar(u"Menu.Vela.NANDCheckResult", &s_uNANDCheckResult, 0u, 2u, R, 0);
    CC::AddVar(u"Menu.Vela.SaveExists.0", &s_abSaveExists[0], R, 0);
    CC::AddVar(u"Menu.Vela.SaveExists.1", &s_abSaveExists[1], R, 0);
    CC::AddVar(u"Menu.Vela.SaveExists.2", &s_abSaveExists[2], R, 0);
}

void Dosk_Vela_LoadAndSave::Shutdown()
{
    // A save under way, and one waiting for it, end before the program
    // does; a load waiting for the NAND is no longer wanted.
    if (s_eFlow == FLOW_LOAD_WAITING)
        SetFlow(FLOW_IDLE);
    const auto Finish = [] {
        for (int i = 0; i < 2; ++i)
        {
            Console::NAND::WaitIdle();
            Update();
        }
    };
    Finish();
    WriteAcceptedOptions();
    Finish();
    std::vector<u8>().swap(s_xSlotImage);
}

void Dosk_Vela_LoadAndSave::KeepSlotImage(const std::vector<u8>& rxImage, u32 uSlot, const char* pszName)
{
    s_xSlotImage = rxImage;
    s_uSlotImageSlot = uSlot;
    std::snprintf(s_acSlotImageName, sizeof(s_acSlotImageName), "%s", pszName);
    // A new image of the slot: what is said of it is news again.
    g_szSaidOfSlot.clear();
}

bool Dosk_Vela_LoadAndSave::WriteAcceptedOptions()
{
    // Only the game in play's own save, as it was last read or written.
    const i32 iSlot = PLS::s_iProfileSlotIndex;
    if (!Dosk_Menus::s_bSaveAllowed || iSlot < 0 || static_cast<u32>(iSlot) != s_uSlotImageSlot ||
        s_uProfileIndex % SLOTS != s_uSlotImageSlot || s_xSlotImage.size() != IMAGE_SIZE || s_eWriting != WRITING_NONE)
        return false;
    // A page left open drops what it has not had accepted.
    Dosk_Menus::Options_DropUnaccepted();
    std::vector<u8> xImage;
    if (!Dosk_LoadAndSave::WithCurrentOptions(s_xSlotImage.data(), IMAGE_SIZE - CHECK_SIZE, xImage) ||
        !IsAsKept(s_acSlotImageName, s_xSlotImage))
        return false;
    xImage.resize(IMAGE_SIZE, 0);
    SealImage(xImage.data());
    s_xImage.swap(xImage);
    // The file as it must still be when replaced, whatever the slot's
    // image becomes meanwhile.
    s_xRewrittenImage = s_xSlotImage;
    s_uSavingSlot = s_uSlotImageSlot;
    std::memcpy(s_acSavingName, s_acSlotImageName, FILE_NAME_SIZE);
    StartedWriting(s_acSavingName);
    if (!Orvan_Vela_NAND::RewriteFile(s_acSavingName, s_xImage.data(), s_xRewrittenImage.data(), IMAGE_SIZE, true))
    {
        OptionsWriteFailed(Orvan_Vela_NAND::GetLastError());
        return false;
    }
    s_eWriting = WRITING_OPTIONS;
    s_bNANDBusy = true;
    return true;
}

void Dosk_Vela_LoadAndSave::OptionsWriteFailed(i32 iResult)
{
    // What another program did to the file meanwhile says why, when it did
    // anything; else the NAND's answer, the save as it was.
    if (IsAsKept(s_acSavingName, s_xRewrittenImage))
        SayOfSlot(FailedWriteLine(s_acSavingName, iResult, s_acSavingName));
}

bool Dosk_Vela_LoadAndSave::BeginOptionsSave()
{
    if (!WriteAcceptedOptions())
        return false;
    // Update ends it, as the operation of the profile's load and save.
    SetFlow(FLOW_OPTIONS);
    PLS::s_eResult = PLS::RESULT_IN_PROGRESS;
    return true;
}

bool Dosk_Vela_LoadAndSave::Update()
{
    Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE eState = Orvan_Vela_NAND::GetState();
    const auto Busy = [](Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE e) {
        return e == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_READING || e == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_WRITING;
    };
    s_bNANDBusy = Busy(eState);
    if (s_eWriting != WRITING_NONE && !s_bNANDBusy)
        WriteFinished(eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE);
    // A load waiting for the NAND reads now; the loading page waits for it.
    if (s_eFlow == FLOW_LOAD_WAITING && s_eWriting == WRITING_NONE && !s_bNANDBusy)
    {
        StartRead();
        eState = Orvan_Vela_NAND::GetState();
    }
    s_bNANDBusy = Busy(eState) || s_eFlow == FLOW_LOAD_WAITING;
    if (s_eFlow == FLOW_SAVE_WAITING && s_eWriting == WRITING_NONE && !s_bNANDBusy)
    {
        s_xImage.swap(s_xWaitingImage);
        StartSave();
    }
    // The pages' variables follow the flow, whatever a console line set.
    SetFlow(s_eFlow);
    return s_eFlow == FLOW_IDLE;
}

void Dosk_Vela_LoadAndSave::SetFlow(Flow eFlow)
{
    s_eFlow = eFlow;
    s_bFinished = eFlow == FLOW_IDLE;
    // Only a save's or a load's failure is the pages' to show: a failed
    // placeholder, banner or options write has a line of its own.
    s_bNANDError = eFlow == FLOW_SAVE_FAILED || eFlow == FLOW_LOAD_UNREAD;
}

const char* Dosk_Vela_LoadAndSave::FlowName(Flow eFlow)
{
    static const char* const s_apszNames[] = {"idle",         "options",      "save waiting", "save writing",
                                              "save written", "save failed",  "start-up",     "load list",
                                              "load waiting", "load reading", "load read",    "load unread",
                                              "load refused"};
    static_assert(sizeof(s_apszNames) / sizeof(s_apszNames[0]) == FLOWS, "a name for each flow");
    return eFlow < FLOWS ? s_apszNames[eFlow] : "?";
}

void Dosk_Vela_LoadAndSave::GiveBackTheCaller()
{
    const u32 uCaller = s_uCaller;
    s_uCaller = 0;
    if (uCaller != 0 && Orvan_GUIMenu_System::IsMenuPageHashActive(uCaller))
        Orvan_GUIMenu_System::SetFocusedMenuByID(uCaller);
}

bool Dosk_Vela_LoadAndSave::SaveIsFor(Why eWhy)
{
    if (!IsSaving(s_eFlow))
        return false;
    s_eWhy = eWhy;
    return true;
}

bool Dosk_Vela_LoadAndSave::TakeSaveEnd(Why& reWhy, SaveEnd& reEnd)
{
    if (!s_bSaveEnded)
        return false;
    s_bSaveEnded = false;
    reWhy = s_eEndedWhy;
    reEnd = s_eSaveEnd;
    return true;
}

void Dosk_Vela_LoadAndSave::EndSave(SaveEnd eEnd)
{
    if (s_eWhy != WHY_PAGE)
    {
        s_bSaveEnded = true;
        s_eEndedWhy = s_eWhy;
        s_eSaveEnd = eEnd;
    }
    s_eWhy = WHY_PAGE;
}

void Dosk_Vela_LoadAndSave::WriteFinished(bool bCommitted)
{
    const Writing eWriting = s_eWriting;
    s_eWriting = WRITING_NONE;
    if (eWriting == READING_SAVE)
    {
        if (s_eFlow == FLOW_LOAD_READING)
            SetFlow(bCommitted ? FLOW_LOAD_READ : FLOW_LOAD_UNREAD);
        return;
    }
    if (eWriting == WRITING_OPTIONS)
    {
        // Written by the game on its own: no page waits for it, but one
        // may wait for a load or save begun meanwhile.
        if (s_eFlow == FLOW_OPTIONS)
            SetFlow(FLOW_IDLE);
        if (!bCommitted)
        {
            OptionsWriteFailed(Orvan_Vela_NAND::GetLastError());
            return;
        }
    }
    else if (!bCommitted)
    {
        // A placeholder or the banner has a line of its own; the save
        // written before it stands.
        ReportFailedWrite(g_acWritingName, Orvan_Vela_NAND::GetLastError(),
                          eWriting == WRITING_SAVE ? EarlierSave() : nullptr, eWriting == WRITING_SAVE);
        if (eWriting == WRITING_PLACEHOLDER)
            s_uPlaceholdersFailed |= 1u << (g_acWritingName[5] - '0');
        if (eWriting != WRITING_SAVE)
            return;
        SaveFailed();
        return;
    }
    if (eWriting != WRITING_SAVE && eWriting != WRITING_OPTIONS)
        return;
    s_bSlotTaken = false;
    // Only now may the slot's older file go (a save's: an options write
    // replaces its own file alone).
    if (eWriting == WRITING_SAVE)
    {
        if (s_eFlow == FLOW_SAVE_WRITING)
            SetFlow(FLOW_SAVE_WRITTEN);
        if (s_acReplacedName[0] && std::strcmp(s_acReplacedName, s_acSavingName) != 0)
            RemoveReplaced(s_acReplacedName);
        s_acReplacedName[0] = 0;
    }
    std::memcpy(s_aacSaveFilenames[s_uSavingSlot], s_acSavingName, FILE_NAME_SIZE);
    s_abSaveExists[s_uSavingSlot] = true;
    Dosk_LoadAndSave::ReadProfileSlot(s_xImage.data(), static_cast<u32>(s_xImage.size()), s_uSavingSlot);
    KeepSlotImage(s_xImage, s_uSavingSlot, s_acSavingName);
}

namespace
{
u32 ImageCRC(const u8* pucImage)
{
    return static_cast<u32>(crc32(crc32(0L, Z_NULL, 0), pucImage, WLS::IMAGE_SIZE - WLS::CHECK_SIZE));
}
} // namespace

void Dosk_Vela_LoadAndSave::SealImage(u8* pucImage)
{
    u8* pucCheck = pucImage + IMAGE_SIZE - CHECK_SIZE;
    Orvan_BE_WriteU32(pucCheck, CHECK_TAG);
    Orvan_BE_WriteU32(pucCheck + 4, ImageCRC(pucImage));
}

u32 Dosk_Vela_LoadAndSave::SlotTextID(u32 uSlot)
{
    char acItem[16];
    std::snprintf(acItem, sizeof(acItem), "slot_text_%u", uSlot + 1);
    return Orvan_GetHashID(acItem);
}

bool Dosk_Vela_LoadAndSave::IsImageIntact(const u8* pucImage)
{
    // A damaged tag is as much damage as a damaged byte of the game.
    const u8* pucCheck = pucImage + IMAGE_SIZE - CHECK_SIZE;
    return Orvan_BE_ReadU32(pucCheck) == CHECK_TAG && Orvan_BE_ReadU32(pucCheck + 4) == ImageCRC(pucImage);
}

void Dosk_Vela_LoadAndSave::MakeSaveFileName(const Orvan_WChar* pwszName, u32 uSlot, char (&acName)[FILE_NAME_SIZE])
{
    char acPrefix[NAME_PREFIX_LENGTH + 1];
    NamePrefix(pwszName, acPrefix);
    std::snprintf(acName, sizeof(acName), "%s.%u", acPrefix, uSlot % SLOTS);
}

void Dosk_Vela_LoadAndSave::BeginAutoSave(const Orvan_StaticSaveBlock& rxBlock)
{
    // The image as it stands now: the block may change while it is written.
    const Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE eState = Orvan_Vela_NAND::GetState();
    const bool bBusy = s_eWriting != WRITING_NONE || eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_READING ||
                       eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_WRITING;
    // The page to give the focus back to when the pages finish the save (a
    // save asked for while one is shown keeps the page that asked first).
    const u32 uFocused = Orvan_GUIMenu_System::GetFocusedMenuByID();
    if (Dosk_Menus::s_bSaveAllowed && uFocused != PAGE_SAVING && uFocused != SaveFailedBox())
        s_uCaller = uFocused;
    // A save asked for is a page's until its asker says otherwise.
    s_eWhy = WHY_PAGE;
    std::vector<u8>& rxImage = bBusy ? s_xWaitingImage : s_xImage;
    rxImage.assign(IMAGE_SIZE, 0);
    // A game that reaches into the check's bytes has no whole save file:
    // the image is left empty, and the save refused when it starts.
    if (rxBlock.GetUsed() > IMAGE_SIZE - CHECK_SIZE)
        rxImage.clear();
    else if (rxBlock.GetStart())
        std::memcpy(rxImage.data(), rxBlock.GetStart(), rxBlock.GetUsed());
    if (!rxImage.empty())
        SealImage(rxImage.data());
    if (&rxImage == &s_xWaitingImage)
    {
        // It waits for the NAND; a later save replaces it.
        SetFlow(FLOW_SAVE_WAITING);
        return;
    }
    StartSave();
}

void Dosk_Vela_LoadAndSave::StartSave()
{
    if (!Dosk_Menus::s_bSaveAllowed)
    {
        CC::Printf("Save: saving is off (after a damaged or failed load, or too little room); nothing was written");
        PLS::s_bLoadSaveOperationState = PLS::OPERATION_SAVED;
        SetFlow(FLOW_IDLE);
        EndSave(SAVE_ENDED_OFF);
        return;
    }
    SetFlow(FLOW_SAVE_WRITING);
    OpenPage(PAGE_SAVING, true, true);
    g_uNotFilesSaidAtSave = Console::NAND::NoPlainFileLinesSaid();
    s_bSlotTaken = false;
    s_uPlaceholdersFailed = 0;
    if (PLS::s_iProfileSlotIndex < 0 && !TakeAFreeSlot())
    {
        RefuseSave();
        return;
    }
    s_uSavingSlot = s_uProfileIndex % SLOTS;
    // A slot shown free after a listing that failed may hold a save the
    // pages never showed: looked at again, and never written over.
    if (s_bListingFailed && !s_abSaveExists[s_uSavingSlot])
    {
        if (!ScanSlots("nothing was written"))
        {
            RefuseSave();
            return;
        }
        if (s_abSaveExists[s_uSavingSlot])
        {
            CC::Printf("Save: slot %u holds %s, which the save folder's listing could not show; nothing was written",
                       s_uSavingSlot + 1, s_aacSaveFilenames[s_uSavingSlot]);
            RefuseSave();
            return;
        }
    }
    MakeSaveFileName(Dosk_Settings::GetPlayerProfile(0)->GetProfileName(), s_uSavingSlot, s_acSavingName);
    std::memcpy(s_acReplacedName, s_aacSaveFilenames[s_uSavingSlot], FILE_NAME_SIZE);
    s_bCreatedBanner = false;
    if (s_xImage.size() != IMAGE_SIZE)
    {
        CC::Printf("Save: the game does not fit in the save file %s; nothing was written", s_acSavingName);
        RefuseSave();
        return;
    }
    WriteSaveFile();
}

void Dosk_Vela_LoadAndSave::RefuseSave() { SaveFailed(); }

void Dosk_Vela_LoadAndSave::WriteSaveFile()
{
    StartedWriting(s_acSavingName);
    if (Orvan_Vela_NAND::WriteFile(s_acSavingName, s_xImage.data(), IMAGE_SIZE, true, true))
    {
        s_eWriting = WRITING_SAVE;
        s_bNANDBusy = true;
    }
    else
    {
        ReportFailedWrite(s_acSavingName, Orvan_Vela_NAND::GetLastError(), EarlierSave(), true);
        SaveFailed();
    }
}

void Dosk_Vela_LoadAndSave::SaveFailed()
{
    // The box waits for its OK; a save that waits for the NAND meanwhile
    // takes this one's place.
    if (s_eFlow == FLOW_SAVE_WRITING)
        SetFlow(FLOW_SAVE_FAILED);
    if (!s_bSlotTaken)
        return;
    s_bSlotTaken = false;
    PLS::s_iProfileSlotIndex = -1;
    s_uProfileIndex = s_uProfileIndexBefore;
    Dosk_Menus::s_iActiveProfileIndex = s_iActiveProfileBefore;
}

const char* Dosk_Vela_LoadAndSave::EarlierSave()
{
    return s_abSaveExists[s_uSavingSlot % SLOTS] ? s_acReplacedName : nullptr;
}

void Dosk_Vela_LoadAndSave::RemoveReplaced(const char* pszName)
{
    // A save of the slot's game goes; a placeholder only as this game
    // writes them. What else stands there is named once and left alone
    // (the NAND names what is no plain file).
    bool bSave = false;
    if (SlotOfName(pszName, bSave) >= 0 && !bSave)
    {
        const int iSize = Orvan_Vela_NAND::GetFileSize(pszName);
        if (iSize >= 0 && iSize != static_cast<int>(IMAGE_SIZE))
            CC::Printf("Save: %s is no placeholder of this game's (it holds %d bytes); it is left alone", pszName,
                       iSize);
        if (iSize != static_cast<int>(IMAGE_SIZE))
            return;
    }
    Orvan_Vela_NAND::DeleteFile(pszName);
}

i32 Dosk_Vela_LoadAndSave::FirstFreeSlot()
{
    // The folder as it is now: the run may have begun without the save
    // data check (a level named at start-up).
    return ScanSlots() ? FreeSlotListed() : -1;
}

bool Dosk_Vela_LoadAndSave::TakeAFreeSlot()
{
    if (!ScanSlots("nothing was written"))
        return false;
    const i32 iSlot = FreeSlotListed();
    if (iSlot < 0)
    {
        CC::Printf("Save: every slot holds another game's save, and this game has no slot of its own; nothing was "
                   "written");
        return false;
    }
    s_bSlotTaken = true;
    s_uProfileIndexBefore = s_uProfileIndex;
    s_iActiveProfileBefore = Dosk_Menus::s_iActiveProfileIndex;
    s_uProfileIndex = static_cast<u32>(iSlot);
    PLS::s_iProfileSlotIndex = iSlot;
    Dosk_Menus::s_iActiveProfileIndex = iSlot;
    return true;
}

void Dosk_Vela_LoadAndSave::BeginStartup(Orvan_StaticSaveBlock& rxBlock)
{
    s_pxLoadBlock = &rxBlock;
    s_uCaller = 0;
    PLS::s_iProfileSlotIndex = -1;
    OpenPage(PAGE_STARTUP, true, true);
    OpenPage(PAGE_STARTUP_BESIDE, false, false);
    Dosk_Menus::s_eTitleType = 0;
    Dosk_Menus::s_eCalloutType = 0;
    SetFlow(FLOW_STARTUP);
}

void Dosk_Vela_LoadAndSave::BeginLoad(Orvan_StaticSaveBlock& rxBlock)
{
    s_pxLoadBlock = &rxBlock;
    s_uCaller = Orvan_GUIMenu_System::GetFocusedMenuByID();
    // The list opens on the slot chosen, else the game's (its entry holds
    // the slot's text).
    u32 uEntry = 0;
    const i32 iSlot = PLS::s_iSlotChosen >= 0 ? PLS::s_iSlotChosen : PLS::s_iProfileSlotIndex;
    PLS::s_iSlotChosen = -1;
    if (iSlot >= 0 && static_cast<u32>(iSlot) < SLOTS)
        if (Orvan_GUIMenu_Menu_Page* pxPage = Orvan_GUIMenu_System::GetMenuPageByID(PAGE_LOAD_LIST))
            if (Orvan_GUIMenu_Root* pxText = pxPage->FindContainerObject(SlotTextID(static_cast<u32>(iSlot))))
                if (Orvan_GUIMenu_Root* pxEntry = pxText->GetParent(); pxEntry && pxEntry->IsWidget())
                    uEntry = pxEntry->GetID();
    if (uEntry)
        Orvan_GUIMenu_System::OpenMenuPageOnWidget(PAGE_LOAD_LIST, uEntry, true, true);
    else
        OpenPage(PAGE_LOAD_LIST, true, true);
    SetFlow(FLOW_LOAD_LIST);
}

void Dosk_Vela_LoadAndSave::NameAGameWithNoSlot()
{
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    if (!pxProfile || PLS::s_iProfileSlotIndex >= 0 || !Dosk_Menus::s_bSaveAllowed)
        return;
    if (FirstFreeSlot() < 0 || !IsProfileNameDuplicate(pxProfile->GetProfileName(), SLOTS))
        return;
    // A free slot leaves at most SLOTS - 1 saves, each holding one of these
    // names at most.
    for (u32 uIndex = 0; uIndex < SLOTS; ++uIndex)
    {
        Orvan_WChar awcName[Dosk_PlayerProfile::NAME_LENGTH];
        Dosk_PlayerProfile::DefaultName(uIndex, awcName);
        if (!IsProfileNameDuplicate(awcName, SLOTS))
        {
            pxProfile->SetProfileName(awcName);
            return;
        }
    }
}

bool Dosk_Vela_LoadAndSave::IsProfileNameDuplicate(const Orvan_WChar* pwszName, u32 uNewSlot)
{
    char acPrefix[NAME_PREFIX_LENGTH + 1];
    NamePrefix(pwszName, acPrefix);
    const size_t uLength = std::strlen(acPrefix);
    for (u32 uSlot = 0; uSlot < SLOTS; ++uSlot)
        if (uSlot != uNewSlot && s_abSaveExists[uSlot] &&
            std::strncmp(s_aacSaveFilenames[uSlot], acPrefix, uLength) == 0)
            return true;
    return false;
}

bool Dosk_Vela_LoadAndSave::ScanSlots(const char* pszConsequence)
{
    // The whole folder however much else it holds: a listing cut short
    // would show slots free that are not.
    std::vector<std::string> axNames;
    if (!Orvan_Vela_NAND::ListHomeDir(axNames))
    {
        s_bListingFailed = true;
        if (pszConsequence)
            CC::Printf("Save: the save folder cannot be listed (%s); %s",
                       Cause(Orvan_Vela_NAND::GetLastError()).c_str(), pszConsequence);
        return false;
    }
    s_bListingFailed = false;
    for (u32 uSlot = 0; uSlot < SLOTS; ++uSlot)
    {
        s_aacSaveFilenames[uSlot][0] = 0;
        s_abSaveExists[uSlot] = false;
    }
    for (const std::string& szName : axNames)
    {
        const char* pszName = szName.c_str();
        if (std::strcmp(pszName, BANNER_FILE) == 0 || szName.size() >= FILE_NAME_SIZE)
            continue;
        bool bSave = false;
        const int iSlot = SlotOfName(pszName, bSave);
        if (iSlot < 0)
            continue;
        // A second file for a slot is left for the next save of the slot to
        // replace: a save beats a placeholder, else the first listed stays.
        if (s_aacSaveFilenames[iSlot][0] && (s_abSaveExists[iSlot] || !bSave))
            continue;
        std::memcpy(s_aacSaveFilenames[iSlot], pszName, szName.size() + 1);
        s_abSaveExists[iSlot] = bSave;
    }
    for (u32 uSlot = 0; uSlot < SLOTS; ++uSlot)
    {
        // What is no plain file under a slot's name is named (once, by the
        // NAND), wherever the save goes.
        if (s_aacSaveFilenames[uSlot][0])
            Orvan_Vela_NAND::GetFileSize(s_aacSaveFilenames[uSlot]);
        if (!s_abSaveExists[uSlot])
            Dosk_LoadAndSave::ClearProfileSlot(uSlot);
    }
    return true;
}

i32 Dosk_Vela_LoadAndSave::FreeSlotListed()
{
    for (u32 uSlot = 0; uSlot < SLOTS; ++uSlot)
        if (!s_abSaveExists[uSlot])
            return static_cast<i32>(uSlot);
    return -1;
}

void Dosk_Vela_LoadAndSave::ReadDirectory()
{
    // A folder that cannot be listed changes nothing the pages show.
    if (!ScanSlots("the slots show what was read before"))
        return;
    const Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE eState = Orvan_Vela_NAND::GetState();
    if (s_eWriting != WRITING_NONE || eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_READING ||
        eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_WRITING)
        return;
    std::vector<u8> xImage;
    for (u32 uSlot = 0; uSlot < SLOTS; ++uSlot)
    {
        if (!s_abSaveExists[uSlot])
            continue;
        const char* pszFile = s_aacSaveFilenames[uSlot];
        xImage.assign(IMAGE_SIZE, 0);
        if (Orvan_Vela_NAND::GetFileSize(pszFile) == static_cast<int>(IMAGE_SIZE) &&
            Orvan_Vela_NAND::ReadFile(pszFile, xImage.data(), IMAGE_SIZE, false) &&
            IsImageIntact(xImage.data()) && Dosk_LoadAndSave::ReadProfileSlot(xImage.data(), IMAGE_SIZE, uSlot))
            continue;
        // A save that cannot be read is still there: its slot is not offered
        // as an empty one.
        Orvan_WChar awcName[FILE_NAME_SIZE] = {};
        for (u32 i = 0; pszFile[i] && pszFile[i] != '.'; ++i)
            awcName[i] = static_cast<Orvan_WChar>(static_cast<u8>(pszFile[i]));
        Dosk_LoadAndSave::ClearProfileSlot(uSlot);
        Dosk_LoadAndSave::SetProfileName(uSlot, awcName);
        Dosk_LoadAndSave::SetProfileDateTime(uSlot, Orvan_Time{});
    }
}

void Dosk_Vela_LoadAndSave::ShowSlotTexts()
{
    const u32 uPage = Orvan_GUIMenu_System::IsMenuPageHashActive(PAGE_BACK_LIST) ? PAGE_BACK_LIST : PAGE_LOAD_LIST;
    Orvan_GUIMenu_Menu_Page* pxPage = Orvan_GUIMenu_System::GetMenuPageByID(uPage);
    if (!pxPage)
        return;
    for (u32 uSlot = 0; uSlot < SLOTS; ++uSlot)
    {
        Orvan_GUIMenu_Root* pxItem = pxPage->FindContainerObject(SlotTextID(uSlot));
        if (!pxItem || pxItem->GetType() != Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
            continue;
        // A placeholder's name is no profile's: its slot shows no name.
        Orvan_WChar awcName[FILE_NAME_SIZE] = {};
        const char* pszFile = s_aacSaveFilenames[uSlot];
        const size_t uLength = s_abSaveExists[uSlot] ? std::strlen(pszFile) : 0;
        for (size_t i = 0; i + 2 < uLength; ++i)
            awcName[i] = static_cast<Orvan_WChar>(static_cast<u8>(pszFile[i]));
        static_cast<Orvan_GUIMenu_Element_Text*>(pxItem)->SetText(awcName);
    }
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_ChooseNewGame(bool bHelp)
{
    if (!Help(bHelp, "Opens the choose new game menu if saving is allowed"))
        OpenPage(PAGE_NEW_GAME, true, true);
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_NewGame(unsigned int uSlot, bool, bool bHelp)
{
    if (Help(bHelp, "Creates a new game at this profile slot") || uSlot >= SLOTS)
        return true;
    // The remote's 2 button held while a new game is chosen opens the whole game.
    if (Orvan_Input::IsKeyPressed(0, UNLOCK_KEY))
        Dosk_Settings::GetPlayerProfile(0)->UnlockAll();
    PLS::s_iProfileSlotIndex = -1;
    s_uProfileIndex = uSlot;
    // The game read before is no longer the one in play.
    std::vector<u8>().swap(s_xSlotImage);
    if (!s_abSaveExists[uSlot])
        SetFlow(FLOW_IDLE);
    else
        OpenPage(PAGE_CONFIRM_OVERWRITE, true, true);
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_OverwriteGame(bool bHelp)
{
    if (!Help(bHelp, "Overwrites a game at this profile slot"))
        SetFlow(FLOW_IDLE);
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_CancelOverwrite(bool bHelp)
{
    if (!Help(bHelp, "Cancels the overwrite and returns to the previous menu"))
        OpenPage(PAGE_BACK_LIST, true, true);
    return true;
}

void Dosk_Vela_LoadAndSave::RefuseLoad()
{
    ConsoleCmd_LoadFailure(false);
    OpenPage(PAGE_DAMAGED, true, true);
    SetFlow(FLOW_LOAD_REFUSED);
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_LoadGame(unsigned int uSlot, bool, bool bHelp)
{
    if (Help(bHelp, "Loads a game at this profile slot") || uSlot >= SLOTS || !s_abSaveExists[uSlot])
        return true;
    // The game's slot stays until the load has worked: a refused load must
    // not send the game loaded before into the damaged save's slot.
    s_uReadingSlot = uSlot;
    Orvan_GUIMenu_System::CloseMenuPage(PAGE_LOAD_LIST);
    // A write under way (the options, as the main menu opened) ends first,
    // as it does before a save: the load reads the save it leaves.
    const Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE eState = Orvan_Vela_NAND::GetState();
    if (s_eWriting != WRITING_NONE || eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_READING ||
        eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_WRITING)
    {
        SetFlow(FLOW_LOAD_WAITING);
        s_bNANDBusy = true;
        OpenPage(PAGE_LOADING, true, true);
        return true;
    }
    StartRead();
    return true;
}

void Dosk_Vela_LoadAndSave::StartRead()
{
    const char* pszFile = s_aacSaveFilenames[s_uReadingSlot % SLOTS];
    if (const int iSize = Orvan_Vela_NAND::GetFileSize(pszFile); iSize != static_cast<int>(IMAGE_SIZE))
    {
        Orvan_GUIMenu_System::CloseMenuPage(PAGE_LOADING);
        ReportNotWholeSave(pszFile, iSize);
        RefuseLoad();
        return;
    }
    // Read aside: the block keeps its checkpoint until the save read back
    // has been checked.
    s_xReadImage.assign(IMAGE_SIZE, 0);
    std::memcpy(s_acReadingName, pszFile, FILE_NAME_SIZE);
    if (!Orvan_Vela_NAND::ReadFile(s_acReadingName, s_xReadImage.data(), IMAGE_SIZE, true))
    {
        // Refused before it began: said, and the list again to choose from.
        CC::Printf("Save: %s cannot be read (%s); nothing was loaded", s_acReadingName,
                   Cause(Orvan_Vela_NAND::GetLastError()).c_str());
        std::vector<u8>().swap(s_xReadImage);
        Orvan_GUIMenu_System::CloseMenuPage(PAGE_LOADING);
        OpenPage(PAGE_LOAD_LIST, true, true);
        SetFlow(Choosing());
        return;
    }
    s_eWriting = READING_SAVE;
    SetFlow(FLOW_LOAD_READING);
    OpenPage(PAGE_LOADING, true, true);
    s_bNANDBusy = true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_CreateNextFile(bool bHelp)
{
    // Only once the save is written, and until the banner's step.
    if (Help(bHelp, "Starts the creation of the next file") || s_eFlow != FLOW_SAVE_WRITTEN || s_bCreatedBanner ||
        s_xImage.size() != IMAGE_SIZE || s_eWriting != WRITING_NONE)
        return true;
    // A placeholder goes only where the folder shows no file; one that
    // failed has its own line, and the save written stands.
    const bool bListed = ScanSlots("no placeholder was written");
    for (u32 uSlot = 0; uSlot < SLOTS && bListed; ++uSlot)
    {
        if (s_aacSaveFilenames[uSlot][0] || (s_uPlaceholdersFailed & (1u << uSlot)))
            continue;
        char acName[FILE_NAME_SIZE];
        PlaceholderName(uSlot, acName);
        StartedWriting(acName);
        if (Orvan_Vela_NAND::WriteFile(acName, s_xImage.data(), IMAGE_SIZE, true, true))
        {
            s_eWriting = WRITING_PLACEHOLDER;
            s_bNANDBusy = true;
        }
        else
        {
            ReportFailedWrite(acName, Orvan_Vela_NAND::GetLastError());
            s_uPlaceholdersFailed |= 1u << uSlot;
        }
        return true;
    }
    s_bCreatedBanner = true;
    if (Orvan_Vela_NAND::DoesBannerExist())
        return true;
    StartedWriting(BANNER_FILE);
    // A banner that cannot be made is named where it fails; the save stands.
    if (Orvan_Vela_NAND::WriteBanner(VelaText(TEXT_BANNER_TITLE), VelaText(TEXT_BANNER_COMMENT), "/graphics/nand_banner.tpl",
                                    "/graphics/nand_icon.tpl", true))
    {
        s_eWriting = WRITING_BANNER;
        s_bNANDBusy = true;
    }
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_SaveSuccess(bool bHelp)
{
    if (Help(bHelp, "Signals that the save has been successful"))
        return true;
    PLS::s_bLoadSaveOperationState =
        s_eFlow == FLOW_SAVE_FAILED ? PLS::OPERATION_SAVE_FAILED : PLS::OPERATION_SAVED;
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_LoadSuccess(bool bHelp)
{
    if (Help(bHelp, "Signals that the load has been successful"))
        return true;
    // A page that signals before the read has ended waits for it (and for
    // the write a waiting load reads after): an unfinished read is not a
    // damaged save.
    for (int i = 0; i < 2 && (s_eFlow == FLOW_LOAD_WAITING || s_eWriting != WRITING_NONE); ++i)
    {
        Console::NAND::WaitIdle();
        Update();
    }
    if (s_eWriting == READING_SAVE || s_xReadImage.empty())
    {
        CC::Printf("Save: no save has been read to load; nothing changes");
        return true;
    }
    // Only a read that ended well, whose bytes match their check and hold a
    // whole save, is applied.
    const bool bWhole = s_eFlow == FLOW_LOAD_READ && s_xReadImage.size() == IMAGE_SIZE;
    const bool bDamaged = bWhole && !IsImageIntact(s_xReadImage.data());
    const bool bRead = bWhole && !bDamaged && s_pxLoadBlock && s_pxLoadBlock->GetCapacity() >= IMAGE_SIZE &&
                       Dosk_LoadAndSave::LoadDataValidationFunction(s_xReadImage.data(), IMAGE_SIZE, 0);
    // The checkpoint the block holds is kept until the save has been taken.
    std::vector<u8> xKept;
    if (bRead)
    {
        xKept.assign(s_pxLoadBlock->GetStart(), s_pxLoadBlock->GetStart() + s_pxLoadBlock->GetUsed());
        s_pxLoadBlock->Clear(false);
        s_pxLoadBlock->AddData(s_xReadImage.data(), static_cast<int>(IMAGE_SIZE));
    }
    PLS::s_uReadingProfileNumber = s_uReadingSlot;
    const bool bLoaded = bRead && Dosk_LoadAndSave::GameLoadedCallback(*s_pxLoadBlock);
    PLS::s_uReadingProfileNumber = PLS::NO_SLOT;
    if (bLoaded)
        KeepSlotImage(s_xReadImage, s_uReadingSlot, s_acReadingName);
    // A read is loaded once.
    std::vector<u8>().swap(s_xReadImage);
    if (!bLoaded)
    {
        // The file stays as it is, for the player to keep or delete.
        if (bDamaged)
            CC::Printf("Save: %s is damaged (its bytes do not match their check); nothing was loaded", s_acReadingName);
        else
            CC::Printf("Save: %s read back is damaged; nothing was loaded", s_acReadingName);
        if (bRead)
        {
            s_pxLoadBlock->Clear(false);
            s_pxLoadBlock->AddData(xKept.data(), static_cast<int>(xKept.size()));
        }
        RefuseLoad();
        return true;
    }
    Dosk_Menus::s_bSaveAllowed = true;
    // The game saves to the slot it was loaded from, whichever the page
    // that asked for the load had lit.
    s_uProfileIndex = s_uReadingSlot;
    PLS::s_iProfileSlotIndex = static_cast<i32>(s_uReadingSlot);
    PLS::s_bLoadSaveOperationState = PLS::OPERATION_LOADED;
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_LoadFailure(bool bHelp)
{
    if (Help(bHelp, "Signals that the load has failed"))
        return true;
    PLS::s_bLoadSaveOperationState = PLS::OPERATION_LOAD_FAILED;
    if (!IsStartupLoad())
        return true;
    PLS::s_iProfileSlotIndex = -1;
    Dosk_Menus::s_bSaveAllowed = false;
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_Finish(bool bHelp)
{
    if (Help(bHelp, "Sets the focus back to the menu which called the load/save"))
        return true;
    // A load refused as damaged ends on its page's OK (CancelLoad), not with
    // the loading page that signals and finishes in one go: else the
    // start-up check would go on at once, with no slot. A save waiting for
    // the NAND is its own pages' to end.
    if (s_eFlow == FLOW_LOAD_REFUSED || s_eFlow == FLOW_SAVE_WAITING)
        return true;
    GiveBackTheCaller();
    // A load's success stands until the next operation: the pages signal it
    // and finish in the same frame, and Saved games, which asked for the
    // load, goes on to the main menu only once the operation has ended.
    if (PLS::s_bLoadSaveOperationState != PLS::OPERATION_LOADED)
        PLS::s_bLoadSaveOperationState = PLS::OPERATION_NONE;
    if (IsSaving(s_eFlow))
        EndSave(s_eFlow == FLOW_SAVE_WRITTEN ? SAVE_ENDED_WRITTEN : SAVE_ENDED_NOT_WRITTEN);
    SetFlow(FLOW_IDLE);
    Dosk_Menus::SyncOptionSettings();
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_CancelLoad(bool bHelp)
{
    if (Help(bHelp, "Leaves the load list for the page the load was chosen on"))
        return true;
    Orvan_GUIMenu_System::CloseMenuPage(PAGE_LOAD_LIST);
    // Without a load under way there is nothing to go back from.
    if (!IsLoading(s_eFlow))
        return true;
    // At start-up the list is the save data check's; a load asked for by a
    // page (Saved games) ends, loading nothing, and that page has the focus.
    if (IsStartupLoad())
    {
        Orvan_GUIMenu_System::ReturnToMenuPage(PAGE_STARTUP, false);
        SetFlow(FLOW_STARTUP);
        return true;
    }
    Orvan_GUIMenu_System::ReturnToMenuPage(s_uCaller, false);
    s_uCaller = 0;
    PLS::s_bLoadSaveOperationState = PLS::OPERATION_NONE;
    SetFlow(FLOW_IDLE);
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_CheckExisting(bool bHelp)
{
    if (Help(bHelp, "Checks for existing savegames"))
        return true;
    ReadDirectory();
    ShowSlotTexts();
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_CheckNAND(bool bHelp)
{
    if (Help(bHelp, "Checks for available space"))
        return true;
    bool bAllFiles = true;
    for (const char* psz : s_aacSaveFilenames)
        bAllFiles = bAllFiles && psz[0];
    if (bAllFiles && Orvan_Vela_NAND::DoesBannerExist())
    {
        s_uNANDCheckResult = 0;
        Dosk_Menus::s_bSaveAllowed = true;
        s_bNANDCheckFinished = true;
        return true;
    }
    const u32 uAnswer = Orvan_Vela_NAND::CheckAvailableSpaceBlocks(SPACE_BLOCKS, SPACE_FILES);
    if (uAnswer & (Console::NAND::kCheckHomeBlocks | Console::NAND::kCheckSystemBlocks))
        s_uNANDCheckResult = 1;
    else if (uAnswer & (Console::NAND::kCheckHomeInodes | Console::NAND::kCheckSystemInodes))
        s_uNANDCheckResult = 2;
    else
        s_uNANDCheckResult = 0;
    Dosk_Menus::s_bSaveAllowed = s_uNANDCheckResult == 0;
    s_bNANDCheckFinished = true;
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_DeleteFiles(bool bHelp)
{
    if (Help(bHelp, "Deletes all savegame data"))
        return true;
    for (u32 uSlot = 0; uSlot < SLOTS; ++uSlot)
    {
        if (s_aacSaveFilenames[uSlot][0])
            Orvan_Vela_NAND::DeleteFile(s_aacSaveFilenames[uSlot]);
        s_aacSaveFilenames[uSlot][0] = 0;
        s_abSaveExists[uSlot] = false;
        Dosk_LoadAndSave::ClearProfileSlot(uSlot);
    }
    std::vector<u8>().swap(s_xSlotImage);
    Orvan_Vela_NAND::DeleteFile(BANNER_FILE);
    Dosk_Menus::s_bSaveAllowed = true;
    return true;
}

bool Dosk_Vela_LoadAndSave::ConsoleCmd_ReturnToVelaMenu(bool bHelp)
{
    if (!Help(bHelp, "Returns to the Vela Menu"))
        Orvan_GX::ReturnToMenu();
    return true;
}
