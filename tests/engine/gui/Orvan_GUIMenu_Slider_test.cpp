/*
 * Runs paths, sliders, numeric fields and animating images inside whole pages. Each test describes
 * a page as plain objects, loads it, and looks its parts up by their slash-separated names. Where
 * input or playback matters, it opens the page and steps it frame by frame. Input goes in through
 * the frames and messages through the static pump, where they wait for the next frame. Results are
 * read from the widgets, the console variables bound to them, the text shown, the quads drawn and
 * the messages sent to the game.
 */
#include "engine/gui/Orvan_GUIMenu_Element_Path.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Widget_AnimatingImage.h"
#include "engine/gui/Orvan_GUIMenu_Widget_Slider.h"
#include "tests/engine/gui/GuiTestSupport.h"

#include <array>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using GuiTest::g_xSounds;
using GuiTest::g_xToGame;

// Builds a path placed at (10, 20) with a single child, Knob. The knob sits at its parent's
// current point on the curve, so its world position is that point plus (10, 20).
Object Track(const std::string& xName, std::vector<std::array<float, 3>> xSamples)
{
    Object x = Image(xName, 10, 20, 200, 20);
    x.uType = 1003;
    x.xPathSamples = std::move(xSamples);
    x.xChildren = {Image("Knob", 0, 0, 8, 8)};
    return x;
}
} // namespace

using GuiEditing = GuiTestBase;

TEST_F(GuiEditing, PathsPlaceTheirChildrenOnTheirCurve)
{
    Object xPage = Page("P");
    xPage.xChildren = {Track("Bent", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}), Track("Line", {{0, 0, 0}, {100, 0, 0}}),
                       Track("Dot", {{5, 5, 0}, {5, 5, 0}}), Track("Empty", {})};
    ASSERT_TRUE(LoadPage(xPage));
    // The cast is unchecked, so the name must be that of a path element.
    auto Path = [this](const char* psz) { return static_cast<Orvan_GUIMenu_Element_Path*>(Find(psz)); };
    Orvan_GUIMenu_Element_Path* pxBent = Path("P/Bent");
    // The value is a fraction of the length. Bent has two legs of 100, so 0.75 is 150 along: 50
    // down the second leg, at (100, 50), which puts the knob at (110, 70).
    pxBent->SetCurrentPathValue(0.75f);
    const Orvan_Vector_3 xKnob = Find("P/Bent/Knob")->GetWorldPos();
    EXPECT_FLOAT_EQ(xKnob.x, 110.0f);
    EXPECT_FLOAT_EQ(xKnob.y, 70.0f);
    EXPECT_TRUE(pxBent->ContainsPos({11.0f, 21.0f})) << "tested at the path's own place";
    // The inverse of placing the knob: a world position goes in, and the path's own offset is
    // taken off before the search.
    EXPECT_FLOAT_EQ(pxBent->GetPathValueNearestPosition({110.0f, 70.0f}), 0.75f);
    EXPECT_FLOAT_EQ(pxBent->GetPathValueNearestPosition({10.0f, 20.0f}), 0.0f);
    struct Case
    {
        float x;
        float fValue;
    };
    // 60 is 50 along a line of 100 once the offset of 10 is removed, giving 0.5. Positions beyond
    // either end give the value of that end.
    for (const Case& c : {Case{60.0f, 0.5f}, Case{-50.0f, 0.0f}, Case{400.0f, 1.0f}})
        EXPECT_FLOAT_EQ(Path("P/Line")->GetPathValueNearestPosition({c.x, 20.0f}), c.fValue) << c.x;
    // Both samples coincide, so the path has no length to take a fraction of, and the answer is 0.
    EXPECT_FLOAT_EQ(Path("P/Dot")->GetPathValueNearestPosition({60.0f, 20.0f}), 0.0f);
    Orvan_GUIMenu_Element_Path* pxEmpty = Path("P/Empty");
    // With no samples there is no curve: the knob stays at the path's own origin whatever the
    // value, and the nearest value is 0.
    pxEmpty->SetCurrentPathValue(0.5f);
    EXPECT_FLOAT_EQ(Find("P/Empty/Knob")->GetWorldPos().x, 10.0f);
    EXPECT_FLOAT_EQ(pxEmpty->GetPathValueNearestPosition({60.0f, 20.0f}), 0.0f);
}

TEST_F(GuiEditing, SlidersEditAVariableAcrossItsRange)
{
    static float s_fVolume = 0.0f;
    Orvan_CommandConsole::AddVar(u"Test.Volume", &s_fVolume, 0.0f, 10.0f, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    // Set after registration and before the page loads, so the slider has a known value to pick
    // up.
    s_fVolume = 5.0f;
    Object xPage = Page("P");
    Object xSlider = Button("S", 0, 0, 2);
    xSlider.uType = 2003;
    xSlider.xChildren = {Track("Track", {{0, 0, 0}, {100, 0, 0}})};
    // The slider refers to its track by the id of the full name, so this must match the page,
    // slider and child names exactly.
    xSlider.uTrack = IdOf("P/S/Track");
    // The step is a fraction of the slider's travel: 0.25 across a range of 0 to 10 moves the
    // variable by 2.5.
    xSlider.fStep = 0.25f;
    xSlider.xVariable = "Test.Volume";
    xSlider.uFlags = 2 | 32 | 1024 | 128;
    xPage.xChildren = {xSlider};
    xPage.uStartupWidget = IdOf("P/S");
    ASSERT_TRUE(LoadPage(xPage));
    GUISys::OpenMenuPage(Id("P"), true, false);
    Frames(2);
    auto* pxSlider = static_cast<Orvan_GUIMenu_Widget_Slider*>(Widget("P/S"));
    EXPECT_FLOAT_EQ(pxSlider->GetValue(), 0.5f) << "5 of 0 to 10";
    // Half of the 100 long track, plus the track's offset of 10.
    EXPECT_FLOAT_EQ(Find("P/S/Track/Knob")->GetWorldPos().x, 60.0f);
    g_xSounds.clear();
    // Selecting a focused slider starts editing; only then do left and right change the value.
    Frame(GUIINPUT_SELECT);
    EXPECT_EQ(pxSlider->GetState(), WIDGET_EDITING);
    EXPECT_EQ(g_xSounds, (std::vector<u32>{GUIAUDIO_ACCEPT}));
    // Held right acts at once, then after 0.3 s, then every 0.1 s.
    Orvan_Timers::s_fFrameTime = 0.125f;
    // At 0.125 s a frame, the first frame steps from 5 to 7.5. The next two bring the hold to 0.25
    // s, short of the 0.3 s delay, and the fourth passes it at 0.375 s and steps to 10.
    std::vector<float> xValues;
    for (int i = 0; i < 6; ++i)
    {
        Frame(GUIINPUT_RIGHT_HELD);
        xValues.push_back(s_fVolume);
    }
    EXPECT_EQ(xValues, (std::vector<float>{7.5f, 7.5f, 7.5f, 10.0f, 10.0f, 10.0f})) << "clamped at the top";
    // Leaving with Back keeps the edited value and tells the game: the slider is at 1.0, reported
    // as 100.
    Frame(GUIINPUT_BACK);
    EXPECT_EQ(pxSlider->GetState(), WIDGET_FOCUSED);
    ASSERT_FALSE(g_xToGame.empty());
    EXPECT_EQ(g_xToGame.back().uType, static_cast<u32>(GUIMSG_DATA_CHANGE));
    EXPECT_EQ(g_xToGame.back().uValue, 100u) << "reported in hundredths";
    // The game sets it in hundredths; beyond the range it stops at the end.
    Orvan_GUIMenu_MessagePump::PostMessage(pxSlider->GetID(), 0xFFFFFFFF, GUIMSG_DATA_CHANGE, 2003, 20);
    // The message waits in the queue until this frame. 20 hundredths is 0.2 of the range 0 to 10,
    // so the variable becomes 2.
    Frame();
    EXPECT_FLOAT_EQ(s_fVolume, 2.0f);
    Orvan_GUIMenu_MessagePump::PostMessage(pxSlider->GetID(), 0xFFFFFFFF, GUIMSG_DATA_CHANGE, 2003, 5000);
    Frame();
    EXPECT_FLOAT_EQ(pxSlider->GetValue(), 1.0f);
}

TEST_F(GuiEditing, NumericFieldsStepShowAndWrite)
{
    static int s_iCount = 0;
    Orvan_CommandConsole::AddVar(u"Test.Count", &s_iCount, -5, 5, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    s_iCount = 2;
    Object xPage = Page("P");
    Object xField = Button("N", 0, 0, 4);
    xField.uType = 2009;
    xField.xChildren = {Text("Value", u"", 0, 0, 40, 10), Image("Less", 0, 0, 10, 10), Image("More", 50, 0, 10, 10)};
    // Wider on purpose than the variable's -5 to 5, so the clamp checked further down shows which
    // range wins.
    xField.afNumeric[0] = -100.0f;
    xField.afNumeric[1] = 100.0f;
    xField.afNumeric[2] = 1.5f;
    xField.uDecimals = 2;
    // The parts go in a fixed order: the image for less, the image for more, then the text that
    // shows the value.
    xField.auNumericParts[0] = IdOf("P/N/Less");
    xField.auNumericParts[1] = IdOf("P/N/More");
    xField.auNumericParts[2] = IdOf("P/N/Value");
    xField.xVariable = "Test.Count";
    xField.uNumericFlags = 4;
    xField.uFlags = 2 | 32 | 1024;
    xPage.xChildren = {xField};
    xPage.uStartupWidget = IdOf("P/N");
    ASSERT_TRUE(LoadPage(xPage));
    GUISys::OpenMenuPage(Id("P"), true, false);
    Frames(2);
    auto* pxField = static_cast<Orvan_GUIMenu_Widget_Numeric*>(Widget("P/N"));
    auto* pxText = static_cast<Orvan_GUIMenu_Element_Text*>(Find("P/N/Value"));
    EXPECT_FLOAT_EQ(pxField->GetValue(), 2.0f);
    EXPECT_EQ(GuiTest::Narrow(pxText->GetText()), "2.00");
    Frame(GUIINPUT_SELECT);
    Frame(GUIINPUT_LEFT_HELD);
    // A frame without input ends the hold, so just one step of 1.5 has been taken, from 2 to 0.5.
    // The field keeps 0.5 although the integer variable could only store 0.
    Frame();
    EXPECT_EQ(GuiTest::Narrow(pxText->GetText()), "0.50");
    EXPECT_EQ(s_iCount, 0) << "truncated into an integer variable";
    // Long enough for the held key to repeat well past the lower end, so the field has to stop
    // there by itself.
    for (int i = 0; i < 200; ++i)
        Frame(GUIINPUT_LEFT_HELD);
    EXPECT_FLOAT_EQ(pxField->GetValue(), -5.0f) << "the variable's range";
    // The game sets it with sub-type 1 only, and it answers in thousandths.
    Orvan_GUIMenu_MessagePump::PostMessage(pxField->GetID(), 0xFFFFFFFF, GUIMSG_DATA_CHANGE, 2009, 3);
    // Without a sub-type the message is ignored and the field stays at -5.
    Frame();
    EXPECT_FLOAT_EQ(pxField->GetValue(), -5.0f);
    Orvan_GUIMenu_MessagePump::PostMessage(pxField->GetID(), 0xFFFFFFFF, GUIMSG_DATA_CHANGE | 0x10000u, 2009, 3);
    // The sub-type sits in the upper half of the message type, so 0x10000 is sub-type 1. The 3 is
    // taken as a whole number, while the answer to a request is multiplied by 1000.
    Frame();
    EXPECT_FLOAT_EQ(pxField->GetValue(), 3.0f);
    g_xToGame.clear();
    Orvan_GUIMenu_MessagePump::PostMessage(pxField->GetID(), 0xFFFFFFFF, GUIMSG_DATA_REQUEST, 0, 0);
    Frame();
    ASSERT_EQ(g_xToGame.size(), 1u);
    EXPECT_EQ(g_xToGame[0].uValue, 3000u);
    // Integer display shows the nearest integer.
    Object xInt = xField;
    xInt.xName = "I";
    xInt.uDecimals = 1;
    xInt.uIntegerDisplay = 1;
    xInt.xVariable = "";
    Object xPage2 = Page("Q");
    xPage2.xChildren = {xInt};
    // Ids are built from the full name, so the copied field needs the id of its own text under
    // page Q, or it would still refer to the one under P.
    xPage2.xChildren[0].auNumericParts[2] = IdOf("Q/I/Value");
    ASSERT_TRUE(LoadPage(xPage2));
    auto* pxInt = static_cast<Orvan_GUIMenu_Widget_Numeric*>(Widget("Q/I"));
    // Halves round away from zero in both directions; rounding to even would show 2 and -2.
    for (float f : {2.5f, -2.5f})
    {
        pxInt->SetValue(f);
        // Page Q is loaded but not opened, so the widget is updated by hand to refresh its text.
        pxInt->Update(0.0f);
        EXPECT_EQ(GuiTest::Narrow(static_cast<Orvan_GUIMenu_Element_Text*>(Find("Q/I/Value"))->GetText()),
                  f > 0 ? "3" : "-3");
    }
}

TEST_F(GuiEditing, AnimatingImagesStepTheirSequencesAsAsked)
{
    Object xPage = Page("P");
    Object xAnim = Group("A");
    xAnim.uType = 2007;
    xAnim.bSelectable = true;
    xAnim.xChildren = {Image("Sheet", 0, 0, 64, 64)};
    xAnim.xChildren[0].xTexture = "sheet.tga";
    // Nine frames are offered, one more than the widget keeps. Each is 16 by 16, unlike the 64 by
    // 64 image, so the width drawn later shows that the frame's size was used.
    for (int i = 0; i < 9; ++i)
        xAnim.xFrames.push_back({"sheet.tga", {static_cast<float>(i), 0, 16, 16}, {0, 0, 1, 1}});
    // A sequence is a rate in frames per second, a count and the frame indices. The second one has
    // five indices but a count of 3, so its two 9s are never played.
    xAnim.xSequences = {{10.0f, 4, {0, 1, 2, 3}}, {10.0f, 3, {0, 1, 2, 9, 9}}, {10.0f, 3, {0, 1, 2}},
                        {0.0f, 1, {0}}, {10.0f, 1, {0}}};
    xPage.xChildren = {xAnim};
    // Only images may be its children: anything else refuses the page.
    Object xWrong = xPage;
    // The text goes into a copy, so xPage stays loadable for the rest of the test.
    xWrong.xChildren[0].xChildren.push_back(Text("Refused", u"x", 0, 0, 1, 1));
    LoadPage(xWrong);
    EXPECT_FALSE(GUISys::DoesMenuPageExist(Id("P")));

    // Gives each case a widget with no playback behind it. All pages are destroyed first, so
    // pointers from an earlier call are dead and the returned one must replace them.
    auto Fresh = [&]() {
        GUISys::DestroyAllMenuPages();
        EXPECT_TRUE(LoadPage(xPage));
        GUISys::OpenMenuPage(Id("P"), false, false);
        return static_cast<Orvan_GUIMenu_Widget_AnimatingImage*>(Widget("P/A"));
    };
    // Packs a command into one message: the sub-type in the upper half of the type, and in the
    // value the sequence in bits 0 to 7, the mode from bit 8 and the loops from bit 16. Sequence
    // 1, mode 2, 2 loops gives 0x20201.
    auto Play = [](Orvan_GUIMenu_Widget_AnimatingImage* px, u32 uSub, u32 uSequence, u32 uMode, u32 uLoops) {
        Orvan_GUIMenu_MessagePump::PostMessage(px->GetID(), 0xFFFFFFFF, GUIMSG_DATA_CHANGE | (uSub << 16), 2007,
                                               uSequence | (uMode << 8) | (uLoops << 16));
    };
    Orvan_GUIMenu_Widget_AnimatingImage* pxAnim = Fresh();
    ASSERT_NE(pxAnim, nullptr);
    EXPECT_EQ(pxAnim->GetFrameCount(), 8u) << "eight at most";
    Frame();
    GuiTest::g_xQuads.clear();
    GUISys::Render();
    EXPECT_TRUE(GuiTest::g_xQuads.empty()) << "nothing until played";

    struct Case
    {
        u32 uSequence, uMode, uLoops;
        std::vector<u32> xPositions;
    };
    // Mode 1 plays through once and holds the last position. Mode 2 starts over, here for two
    // rounds, and then holds the end. Mode 3 runs forward and back to 0. Mode 2 with a loop count
    // of 0 does not leave position 0.
    const Case axCases[] = {
        {0, 1, 0, {1, 2, 3, 3}},
        {1, 2, 2, {1, 2, 0, 1, 2, 2}},
        {2, 3, 1, {1, 2, 1, 0, 0}},
        {2, 2, 0, {0, 0}},
    };
    // Just over the 0.1 s that a rate of 10 gives each position, so every frame steps exactly once
    // and rounding cannot leave it a hair short.
    Orvan_Timers::s_fFrameTime = 0.101f;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uSequence);
        pxAnim = Fresh();
        // This only queues the command. The first Frame below delivers it and already steps, so
        // the expected positions begin at 1 where the sequence moves.
        Play(pxAnim, 1, c.uSequence, c.uMode, c.uLoops);
        std::vector<u32> xSeen;
        for (size_t i = 0; i < c.xPositions.size(); ++i)
        {
            Frame();
            xSeen.push_back(pxAnim->GetPosition());
        }
        EXPECT_EQ(xSeen, c.xPositions);
    }
    GuiTest::g_xQuads.clear();
    GUISys::Render();
    ASSERT_EQ(GuiTest::g_xQuads.size(), 1u);
    EXPECT_FLOAT_EQ(GuiTest::g_xQuads[0].fWidth, 16.0f);
    // A stop keeps the frame; a play of a sequence that does not exist
    // changes nothing.
    Play(pxAnim, 3, 0, 0, 0);
    // Queued behind the stop and delivered in the same frame, so the play is handled last and its
    // mode is the one read below.
    Play(pxAnim, 1, 3, 2, 5);
    Frame();
    EXPECT_EQ(pxAnim->GetPlayMode(), 2u) << "sequence 3 exists (rate 0)";
    Frames(3);
    EXPECT_EQ(pxAnim->GetPosition(), 0u) << "rate 0 never steps";
}
