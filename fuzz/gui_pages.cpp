// The GUI readers over arbitrary chunk bytes ("UIAN" sequences, "UIMP"
// pages, "UIAU" sounds): the input, in a plain file, goes through the chunk
// dispatch; every page that was taken is then opened, driven for some frames
// with button masks from the input, drawn and destroyed.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_DeferredFree.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/GuiChunkWriter.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// The input is a bare run of chunks that gets its file header here, which is why the seeds are
// built with Finish() and not FinishPlainFile(). The same bytes serve twice: first as the file
// that is loaded, then as the button presses of thirty frames. The GUI, animation and console
// systems start once for the process, and only pages and deferred frees are cleared between
// inputs.
const char* const FILE_NAME = "page.guiBE";

void Quiet(const char*) {}

// Stands behind "Test.A", which the seeds' button and list name: it ignores its arguments, keeps
// nothing and reports success.
bool RecordCmd(const char*, bool, bool)
{
    return true;
}

std::string SetUp()
{
    const std::string xPattern = DoskFuzz_ScratchFolder("gui");
    Console::OS::SetReportHook(&Quiet);
    Console::DVD::SetDiscRoot(xPattern.c_str());
    Console::DVD::RunCommandsAtOnce(true);
    Orvan_CommandConsole::EarlyInitialise();
    Orvan_FileAccess::Initialise();
    Orvan_Animation_System::Initialise();
    Orvan_GUIMenu_System::Initialise();
    Orvan_GUIMenu_System::RegisterExternalMessageCallback([](const Orvan_Message_GUIMenu_Notify*) {});
    Orvan_CommandConsole::AddCmd(u"Test.A", &RecordCmd, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    // Undoes the start-up in reverse, with the disc last. The caller's s_xRoot is finished only
    // after this is registered, so it is destroyed before the handler runs; the handler must not
    // use it.
    std::atexit([] {
        Orvan_GUIMenu_System::Shutdown();
        Orvan_Animation_System::Shutdown();
        DoskFuzz_TearDownDisc();
    });
    return xPattern;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = SetUp();
    {
        // The enclosing block closes the stream, so that all bytes are written out before the load
        // opens the file.
        std::ofstream xOut(s_xRoot + "/" + FILE_NAME, std::ios::binary | std::ios::trunc);
        const std::vector<uint8_t> xFile = AssetFileWriter::MakePlainFile(std::vector<uint8_t>(data, data + size));
        xOut.write(reinterpret_cast<const char*>(xFile.data()), static_cast<std::streamsize>(xFile.size()));
    }
    Orvan_ChunkLoading_System::LoadOrvanFile(FILE_NAME);
    using GUISys = Orvan_GUIMenu_System;
    for (u32 i = 0; i < GUISys::GetPageCount(); ++i)
        GUISys::OpenMenuPage(GUISys::GetPage(i)->GetID(), true, true);
    Orvan_Timers::s_fFrameTime = 0.1f;
    for (u32 uFrame = 0; uFrame < 30; ++uFrame)
    {
        ++Orvan_Timers::s_uFrameNumber;
        u32 uButtons = 0;
        // Four bytes a frame, the first one highest, starting over at the input's end: with 6
        // bytes, frame 1 takes bytes 4, 5, 0 and 1. The size test keeps an empty input from a
        // division by zero and leaves its mask at 0.
        for (u32 b = 0; b < 4 && size > 0; ++b)
            uButtons = (uButtons << 8) | data[(uFrame * 4 + b) % size];
        {
            // Held while the buttons are set and the pages updated, and released before Render().
            GUISys::GuiLock xLock;
            GUISys::s_uButtonInput = uButtons & 0x3FFFFFFFu;
            GUISys::Handle_MenuPageUpdate(uButtons & 0x3FFFFFFFu);
        }
        GUISys::Render();
    }
    GUISys::Reset();
    // The frames' end: what the input's load replaced goes.
    Orvan_DeferredFree::FrameEnded();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace GuiChunkWriter;
    std::vector<std::vector<uint8_t>> xSeeds;
    Object xPage = Page("Main");
    Object xPlay = Button("Play", 10, 10);
    xPlay.uHotLink = IdOf("Other");
    xPlay.xCommands = {{16, "Test.A", "1"}};
    xPlay.auExits[3] = IdOf("Main/Box");
    Object xGlow = Image("Glow", 0, 0, 20, 20);
    xGlow.xModifiers = {Vector3Modifier(32, 1, 2, 2, 0), FloatModifier(2, 15, 0.5f)};
    xGlow.xAnimators = {{"pulse", 1.0f}};
    Object xLabel = Text("Label", u"Play", 0, 0, 50, 10);
    xLabel.fScrollSpeed = 20.0f;
    // Children are held by value, so each must be complete before its parent takes it; a later
    // change to xGlow would not reach the page.
    xPlay.xChildren = {xGlow, xLabel};
    Object xBox = CheckBox("Box", "Test.Flag", 1);
    xBox.auExits[2] = IdOf("Main/Play");
    Object xGroup = Group("Group");
    xGroup.xChildren = {Text("Inside", u"x", 0, 0, 5, 5)};
    xPage.xChildren = {xPlay, xBox, xGroup};
    xPage.uStartupWidget = IdOf("Main/Play");
    Object xOther = Page("Other");
    xOther.xChildren = {Button("Back", 0, 0)};
    Sequence xPulse{.xName = "pulse", .uStateFlags = 0xFFFF, .uModifyType = 15, .xTimes = {0, 1}, .xValues = {0, 1},
                    .uFlags = 0xC0000000u};
    ChunkFileWriter xFile;
    AddSequences(xFile, {xPulse});
    AddPage(xFile, xPage);
    AddPage(xFile, xOther);
    AddAudio(xFile, {1, 2, 3, 4, 5, 6});
    const std::vector<uint8_t> xFull = xFile.Finish();
    xSeeds.push_back(xFull);
    // The cuts are made before the target adds the file header, so the outer file is still well
    // formed and the chunks inside it break off: after 20 bytes, at a third, at half, and 30 bytes
    // short of the end.
    for (size_t uCut : {size_t(20), xFull.size() / 3, xFull.size() / 2, xFull.size() - 30})
        xSeeds.emplace_back(xFull.begin(), xFull.begin() + static_cast<std::ptrdiff_t>(uCut));
    // Old record versions of every part.
    Object xOld = xPage;
    xOld.uVersion = 2;
    // Only the page's direct children get old versions; those nested deeper, such as Glow and
    // Inside, keep their own.
    for (Object& c : xOld.xChildren)
    {
        c.uRootVersion = 5;
        c.uWidgetVersion = 0;
        c.uVersion = c.uType == 2001 ? 1 : 0;
    }
    ChunkFileWriter xOldFile;
    // No sequences go into this file, so Glow's animator names a "pulse" that the file does not
    // hold.
    AddPage(xOldFile, xOld);
    xSeeds.push_back(xOldFile.Finish());
    // Lists and carousels filled by commands, with a model in their entries.
    Object xLists = Page("Lists");
    Object xList = ListBox("List", 4, 2, {Text("Name", u"", 0, 0, 50, 10), Image("Icon", 0, 0, 8, 8),
                                          Animation("Model", 0, 0, 0, 0, 8, 8)});
    xList.xPopulation = {{16, "Test.A", ""}, {16, "Test.A", ""}, {16, "Test.A", ""}};
    Object xCarousel = ListBox("Carousel", 5, 3, {Text("Name", u"x", 0, 0, 50, 10)}, true);
    xCarousel.bWrap = true;
    xLists.xChildren = {xList, xCarousel};
    xLists.uStartupWidget = IdOf("Lists/List");
    ChunkFileWriter xListFile;
    AddPage(xListFile, xLists);
    xSeeds.push_back(xListFile.Finish());
    return xSeeds;
}
