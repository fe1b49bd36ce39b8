/*
 * Tests the registry behind the command console: adding, finding, setting and removing variables
 * and commands, and the lines that printing and failed settings produce. Variables point at
 * storage in the test body, and text passed to SetValue is parsed, checked against the variable's
 * limits and written through that pointer. Variables and commands sit in separate sorted lists but
 * share one set of names that ignores case. Since the lists are static, the fixture starts the
 * console before each test and shuts it down after it. NewConsoleLines hands over the lines
 * printed since it was last called, so each check of messages also clears the way for the next.
 */
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_CmdList.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_GetHashID.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>

namespace
{
typedef Orvan_CommandConsole CC;
typedef Orvan_CommandConsole_VarRepository Vars;
typedef Orvan_CommandConsole_CmdList Cmds;

// Stand for the two handler signatures that AddCmd is given here. The tests look only at
// registration, so neither handler does any work.
bool Cmd0(bool) { return true; }
bool CmdText(const char*, bool, bool) { return true; }

// The commands registered by a test, without the console's own.
std::vector<std::u16string> CommandNames()
{
    // Compared with the exact spelling, case included. A command added to the console's own set
    // has to be listed here too, or it turns up in the results of CommandNames.
    static const std::u16string s_aszBuiltIn[] = {u"Clear",     u"Help",       u"?",       u"ListCmds", u"ListVars",
                                                  u"FontScale", u"TextBorder", u"SetFont", u"TimeScale"};
    std::vector<std::u16string> a;
    for (const Cmds::Node* p = Cmds::s_pxRoot; p; p = p->m_pxNext)
    {
        if (std::find(std::begin(s_aszBuiltIn), std::end(s_aszBuiltIn), p->m_pszName) == std::end(s_aszBuiltIn))
            a.push_back(p->m_pszName);
    }
    return a;
}

// Walks the list in its stored order and filters nothing, because the console registers no
// variables of its own.
std::vector<std::u16string> VarNames()
{
    std::vector<std::u16string> a;
    for (const Vars::Var* p = Vars::s_pxRoot; p; p = p->m_pxNext)
        a.push_back(p->m_pszName);
    return a;
}

class CommandConsole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CC::EarlyInitialise();
        // Throws away whatever start-up printed, so that a test sees only its own lines.
        NewConsoleLines();
    }
    // Empties the lists for the next test. The storage that variables point at belongs to the
    // finished test body and is gone by now, so nothing here may read a variable's value.
    void TearDown() override { CC::Shutdown(); }

    // SetValue's result and success flag together.
    static std::pair<bool, bool> Set(const char16_t* pszName, const char16_t* pszText)
    {
        // Starts as false, so a pair of {false, false} means that SetValue found nothing to set
        // and did not raise the flag. {true, false} means that the variable was found but the text
        // was not accepted as it stood.
        bool bSuccess = false;
        const bool bFound = Vars::SetValue(pszName, pszText, &bSuccess);
        return {bFound, bSuccess};
    }
};
} // namespace

TEST_F(CommandConsole, RegistrationRefusalsAndOneNameSpace)
{
    int iValue = 0;
    bool bValue = false;
    EXPECT_TRUE(CC::AddVar(u"Game_Speed", &iValue, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_FALSE(CC::AddVar(u"game_SPEED", &iValue, 0, 10, CC::REMOVE_AT_SHUTDOWN, 0)); // same key
    EXPECT_FALSE(CC::AddCmd(u"GAME_speed", Cmd0, CC::REMOVE_AT_SHUTDOWN, 0));           // taken by a variable
    EXPECT_TRUE(CC::AddCmd(u"Quit", Cmd0, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_FALSE(CC::AddCmd(u"QUIT", CmdText, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_FALSE(CC::AddVar(u"quit", &bValue, CC::REMOVE_AT_SHUTDOWN, 0)); // taken by a command

    EXPECT_FALSE(CC::AddVar(u"", &bValue, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_FALSE(CC::AddVar(nullptr, &bValue, CC::REMOVE_AT_SHUTDOWN, 0));
    // The cast picks the bool overload, which a bare nullptr could not do.
    EXPECT_FALSE(CC::AddVar(u"nothing", static_cast<bool*>(nullptr), CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_FALSE(CC::AddCmd(u"", Cmd0, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_FALSE(CC::AddCmd(u"nohandler", static_cast<bool (*)(bool)>(nullptr), CC::REMOVE_AT_SHUTDOWN, 0));
    // The refused calls leave no trace: each list holds its one accepted entry, in the spelling it
    // was first registered with.
    EXPECT_EQ(VarNames(), std::vector<std::u16string>{u"Game_Speed"});
    EXPECT_EQ(CommandNames(), std::vector<std::u16string>{u"Quit"});
    EXPECT_TRUE(NewConsoleLines().empty()); // refusals print nothing
}

TEST_F(CommandConsole, ListsAreOrderedIgnoringCaseAndFirstCanBeRemoved)
{
    // This order tries each place of insertion: Bind and then ALPHA become the new head, echo goes
    // between two entries, and Zoom goes to the end. By plain character codes Zoom would come
    // before echo and map, since capitals sort before small letters.
    for (const char16_t* psz : {u"map", u"Bind", u"echo", u"ALPHA", u"Zoom"})
        ASSERT_TRUE(CC::AddCmd(psz, Cmd0, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(CommandNames(), (std::vector<std::u16string>{u"ALPHA", u"Bind", u"echo", u"map", u"Zoom"}));
    // ALPHA is the head of the list, so removing it has to move the root on to Bind.
    EXPECT_TRUE(CC::RemoveCmd(u"alpha"));
    EXPECT_EQ(Cmds::Find(u"ALPHA", false), nullptr);
    EXPECT_FALSE(CC::RemoveCmd(u"alpha"));
    EXPECT_EQ(CommandNames().front(), u"Bind");
    ASSERT_NE(Cmds::Find(u"ECHO", false), nullptr);
    // With true as second argument Find accepts the beginning of a name, so "e" gives echo; with
    // false the whole name must match, again ignoring case.
    EXPECT_EQ(Cmds::Find(u"e", true)->m_pszName, std::u16string(u"echo"));
    EXPECT_EQ(Cmds::Find(u"ma", true)->m_pszName, std::u16string(u"map"));
    EXPECT_EQ(Cmds::Find(u"x", true), nullptr);
    // A handler that takes just a bool, such as Cmd0, is stored as this type.
    EXPECT_EQ(Cmds::Find(u"zoom", false)->m_eType, Cmds::CMD_HELP_ONLY);
}

TEST_F(CommandConsole, LookupsByHashAndName)
{
    bool b = true;
    int i = -5;
    float f = 2.5f;
    char16_t aw[8] = u"hi";
    ASSERT_TRUE(CC::AddVar(u"VarB", &b, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"VarI", &i, -10, 10, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"VarF", &f, 0.0f, 5.0f, CC::REMOVE_AT_SHUTDOWN, 0));
    // A string variable's maximum is the size of its buffer in characters, terminator included, so
    // it is 8 for this array.
    Vars::Var::Data xData{aw, {0}, {0}, 0};
    xData.xMax.i = 8;
    ASSERT_TRUE(Vars::Add(u"VarS", Vars::Var::TYPE_STRING, xData, CC::REMOVE_AT_SHUTDOWN, true));

    // The hash ignores case as well, so the names need not be spelled as they were registered.
    EXPECT_TRUE(Vars::GetBoolValue(Orvan_GetHashID("varb")));
    EXPECT_EQ(Vars::GetIntValue(Orvan_GetHashID("VARI")), -5);
    EXPECT_EQ(Vars::GetFloatValue(Orvan_GetHashID("varf")), 2.5f);
    EXPECT_EQ(std::u16string(Vars::GetUnicodeStringValue(Orvan_GetHashID("vars"))), u"hi");
    // The wrong type or a missing name gives the zero value.
    EXPECT_EQ(Vars::GetIntValue(Orvan_GetHashID("varf")), 0);
    EXPECT_EQ(Vars::GetFloatValue(Orvan_GetHashID("nothing")), 0.0f);
    EXPECT_EQ(Vars::GetUnicodeStringValue(Orvan_GetHashID("vari")), nullptr);
    // A hash of 0, an empty name and a null name all give null instead of an entry.
    EXPECT_EQ(Vars::Find(0u), nullptr);
    EXPECT_EQ(Vars::Find(""), nullptr);
    EXPECT_EQ(Vars::Find(static_cast<const char*>(nullptr)), nullptr);
    ASSERT_NE(Vars::Find("vArI"), nullptr);
    EXPECT_EQ(Vars::Find("vArI")->m_eType, Vars::Var::TYPE_INT);
}

TEST_F(CommandConsole, SettingVariablesFromText)
{
    bool b = false, bChanged = false;
    int i = 0;
    ASSERT_TRUE(CC::AddVar(u"flag", &b, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"count", &i, -100, 100, CC::REMOVE_AT_SHUTDOWN, 0));
    // The flag is optional and is set up on the entry after registration; setting a new value
    // raises it, and whoever watches it has to lower it again.
    Vars::Find("count")->m_pbChanged = &bChanged;

    EXPECT_EQ(Set(u"FLAG", u"True"), std::make_pair(true, true));
    EXPECT_TRUE(b);
    // The sign comes before the hexadecimal prefix: 0x1F is 31, so the value is -31.
    EXPECT_EQ(Set(u"count", u"-0x1F"), std::make_pair(true, true));
    EXPECT_EQ(i, -31);
    EXPECT_TRUE(bChanged);

    // An equal value stores nothing and raises no change.
    bChanged = false;
    // Still reported as a success, although nothing is written.
    EXPECT_EQ(Set(u"count", u"-31"), std::make_pair(true, true));
    EXPECT_FALSE(bChanged);
    EXPECT_TRUE(NewConsoleLines().empty());

    // A leading zero does not mean octal, which would give 10.
    EXPECT_EQ(Set(u"count", u"012"), std::make_pair(true, true));
    EXPECT_EQ(i, 12);
    // The whole text must be a number. The digits before the 'a' are not used, and the old value
    // stays.
    EXPECT_EQ(Set(u"count", u"12a"), std::make_pair(true, false));
    EXPECT_EQ(i, 12);
    EXPECT_EQ(NewConsoleLines(),
              std::vector<std::string>{"Could not set integer variable 'count' because value specified was invalid. "
                                       "Allowed range of count: [-100,100]"});
    // The limits themselves are allowed, so 101 is the first value above the range.
    EXPECT_EQ(Set(u"count", u"101"), std::make_pair(true, false));
    EXPECT_EQ(NewConsoleLines(),
              (std::vector<std::string>{
                  "Could not set integer variable 'count' because value specified was outside permitted range. "
                  "Allowed range of count: [-100,100]"}));
    EXPECT_EQ(Set(u"flag", u"yes"), std::make_pair(true, false));
    EXPECT_EQ(NewConsoleLines(),
              std::vector<std::string>{"Could not set boolean variable 'flag' because value specified was invalid. "
                                       "Allowed range of flag: true or false (can also use 0 or 1)"});

    // Missing and read-only variables are not written.
    EXPECT_EQ(Set(u"missing", u"1"), std::make_pair(false, false));
    EXPECT_TRUE(CC::MakeVarReadOnly(u"Flag"));
    EXPECT_FALSE(CC::MakeVarReadOnly(u"missing"));
    // A read-only variable is reported just like a missing one, and without a message, so a caller
    // cannot tell the two apart from the result.
    EXPECT_EQ(Set(u"flag", u"0"), std::make_pair(false, false));
    EXPECT_TRUE(b);
    EXPECT_TRUE(NewConsoleLines().empty());

    // The typed setters go through the same path.
    EXPECT_TRUE(Vars::SetIntValue("COUNT", 42));
    EXPECT_EQ(i, 42);
    // The typed setters return a single bool, which is true only when the variable was found and
    // the value accepted; here it exists but 1000 is over its limit of 100.
    EXPECT_FALSE(Vars::SetIntValue("count", 1000));
    EXPECT_FALSE(Vars::SetIntValue("missing", 1));
    EXPECT_FALSE(Vars::SetBoolValue("flag", false)); // read-only
}

TEST_F(CommandConsole, UnsignedVariablesHaveUnsignedLimits)
{
    unsigned int u = 0;
    // The upper limit is 4294967295. Read as a signed int it would be -1, below the lower limit,
    // and then not even 5 would be accepted.
    ASSERT_TRUE(CC::AddVar(u"mask", &u, 0u, 0xFFFFFFFFu, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(Set(u"mask", u"5"), std::make_pair(true, true));
    EXPECT_EQ(u, 5u);
    // Must not wrap round to 4294967295, which would lie within the limits.
    EXPECT_EQ(Set(u"mask", u"-1"), std::make_pair(true, false));
    EXPECT_EQ(u, 5u);
    EXPECT_EQ(NewConsoleLines(),
              (std::vector<std::string>{
                  "Could not set integer variable 'mask' because value specified was outside permitted range. "
                  "Allowed range of mask: [0,4294967295]"}));
}

TEST_F(CommandConsole, FloatRangeAndTypedSetter)
{
    float f = 0.25f;
    ASSERT_TRUE(CC::AddVar(u"Blend", &f, 0.0f, 1.0f, CC::REMOVE_AT_SHUTDOWN, 0));
    EXPECT_EQ(Set(u"blend", u"1.5"), std::make_pair(true, false));
    EXPECT_EQ(f, 0.25f);
    // The message quotes the name as the caller typed it, 'blend', and then gives the range under
    // the registered spelling, Blend.
    EXPECT_EQ(NewConsoleLines(),
              (std::vector<std::string>{
                  "Could not set floating point variable 'blend' because value specified was outside permitted range. "
                  "Allowed range of Blend: [0.0,1.0]"}));
    EXPECT_TRUE(Vars::SetFloatValue("blend", 0.5f));
    EXPECT_EQ(f, 0.5f);
    // Neither a digit before the point nor the absence of the 'f' suffix is required.
    EXPECT_EQ(Set(u"blend", u".75f"), std::make_pair(true, true));
    EXPECT_EQ(f, 0.75f);

    // Large values survive the trip through text.
    float fBig = 0.0f;
    ASSERT_TRUE(CC::AddVar(u"big", &fBig, 0.0f, 1e30f, CC::REMOVE_AT_SHUTDOWN, 0));
    // The typed setter writes the number as text and parses it back, so a few digits may be lost.
    // Neighbouring floats near 1e20 are about 8.8e12 apart, so the tolerance of 1e14 allows
    // roughly 11 such steps.
    EXPECT_TRUE(Vars::SetFloatValue("big", 1e20f));
    EXPECT_NEAR(fBig, 1e20f, 1e14f);
}

TEST_F(CommandConsole, StringVariables)
{
    char16_t aw[4] = u"";
    bool bChanged = false;
    Vars::Var::Data xData{aw, {0}, {0}, 0};
    // Four characters of buffer leave room for three and the terminator.
    xData.xMax.i = 4;
    ASSERT_TRUE(Vars::Add(u"Title", Vars::Var::TYPE_STRING, xData, CC::REMOVE_AT_SHUTDOWN, false));
    Vars::Find("title")->m_pbChanged = &bChanged;

    // Reported as a failure because the text did not fit, yet the buffer changes and the change
    // flag is raised. A caller must not take false to mean that the old text is still there.
    EXPECT_EQ(Set(u"title", u"abcdef"), std::make_pair(true, false));
    EXPECT_EQ(std::u16string(aw), u"abc"); // the cut text is stored
    EXPECT_TRUE(bChanged);
    EXPECT_EQ(NewConsoleLines(),
              (std::vector<std::string>{
                  "Truncated setting of string variable 'title' because value specified was too long. "
                  "Allowed length of Title: 3 characters"}));

    // The outer quotes are taken off before the length is checked. With them the text has four
    // characters, one more than fits; without them it has two.
    EXPECT_EQ(Set(u"title", u"\"xy\""), std::make_pair(true, true));
    EXPECT_EQ(std::u16string(aw), u"xy");
    // Three quotes in a row are kept as they are and just fill the buffer.
    EXPECT_EQ(Set(u"title", u"\"\"\""), std::make_pair(true, true));
    EXPECT_EQ(std::u16string(aw), u"\"\"\"");
    EXPECT_TRUE(Vars::SetUnicodeStringValue("title", u""));
    EXPECT_EQ(aw[0], 0);

    // A buffer without room for its terminator is refused.
    xData.xMax.i = 0;
    EXPECT_FALSE(Vars::Add(u"Empty", Vars::Var::TYPE_STRING, xData, CC::REMOVE_AT_SHUTDOWN, false));
}

TEST_F(CommandConsole, InvalidAndUnknownTypes)
{
    int iStorage = 0;
    Vars::Var::Data xData{&iStorage, {0}, {0}, 0};
    // Adding does not check the type; an invalid one is noticed only when a value is set, and then
    // gives a message.
    ASSERT_TRUE(Vars::Add(u"broken", Vars::Var::TYPE_INVALID, xData, CC::REMOVE_AT_SHUTDOWN, true));
    ASSERT_TRUE(Vars::Add(u"future", static_cast<Vars::Var::TYPE>(7), xData, CC::REMOVE_AT_SHUTDOWN, true));
    EXPECT_EQ(Set(u"broken", u"1"), std::make_pair(true, false));
    EXPECT_EQ(NewConsoleLines(),
              std::vector<std::string>{"Could not set Var::Invalid variable 'broken' because value specified was "
                                       "Trying to set data to an invalid Var Type.."});
    // A type value outside the known ones counts as set, but nothing is written to the storage and
    // no value changes.
    EXPECT_EQ(Set(u"future", u"1"), std::make_pair(true, true));
    EXPECT_EQ(iStorage, 0);
}

TEST_F(CommandConsole, RestrictedEntriesAskTheGame)
{
    int i = 0;
    // The last argument is not 0 here, unlike in the other tests. The value still passes through
    // the normal parsing and range check, so 3 is stored.
    ASSERT_TRUE(CC::AddVar(u"restricted", &i, 0, 9, CC::REMOVE_AT_SHUTDOWN, 0x10));
    EXPECT_EQ(Set(u"restricted", u"3"), std::make_pair(true, true)); // this game allows everything
    EXPECT_EQ(i, 3);
}

TEST_F(CommandConsole, ExistingNameIsOfferedForHandOver)
{
    int a = 0, b = 0;
    ASSERT_TRUE(CC::AddVar(u"shared", &a, 0, 9, CC::REMOVE_AT_SHUTDOWN, 0));
    // No level entity owns it, so code may not take it over.
    EXPECT_FALSE(CC::AddVar(u"SHARED", &b, 0, 9, CC::REMOVE_AT_SHUTDOWN, 0));
    // The refused call had other storage, &b; the entry must still write to a, and no second entry
    // may appear.
    EXPECT_EQ(Vars::Find("shared")->m_xData.pValue, &a);
    EXPECT_EQ(VarNames().size(), 1u);
}

TEST_F(CommandConsole, ResetDropsLevelEntriesOnly)
{
    int iKeep = 0, iLevel = 0;
    ASSERT_TRUE(CC::AddVar(u"keep", &iKeep, 0, 9, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddVar(u"level", &iLevel, 0, 9, CC::REMOVE_AT_RESET, 0));
    ASSERT_TRUE(CC::AddVar(u"odd", &iLevel, 0, 9, static_cast<CC::REMOVE>(5), 0)); // behaves like 0
    // The names sort so that the two level commands lie on both sides of the one that stays. Reset
    // therefore has to take out the first and the last of these three and keep the middle one
    // linked.
    ASSERT_TRUE(CC::AddCmd(u"aLevelCmd", Cmd0, CC::REMOVE_AT_RESET, 0));
    ASSERT_TRUE(CC::AddCmd(u"bKeepCmd", Cmd0, CC::REMOVE_AT_SHUTDOWN, 0));
    ASSERT_TRUE(CC::AddCmd(u"cLevelCmd", Cmd0, CC::REMOVE_AT_RESET, 0));
    ASSERT_TRUE(Vars::SetIntValue("keep", 4));

    CC::Reset();
    EXPECT_EQ(VarNames(), (std::vector<std::u16string>{u"keep", u"odd"}));
    EXPECT_EQ(CommandNames(), std::vector<std::u16string>{u"bKeepCmd"});
    EXPECT_EQ(Vars::Find("level"), nullptr);
    EXPECT_EQ(Cmds::Find(u"aLevelCmd", false), nullptr);
    // The entry that stays keeps its storage and so its value of 4.
    EXPECT_EQ(Vars::GetIntValue(Orvan_GetHashID("keep")), 4);
    EXPECT_TRUE(CC::RemoveVar(u"KEEP"));
    EXPECT_FALSE(CC::RemoveVar(u"keep"));
    // The freed name may be registered again, also as the other kind.
    EXPECT_TRUE(CC::AddCmd(u"keep", Cmd0, CC::REMOVE_AT_SHUTDOWN, 0));
    // This name was freed by Reset and not by RemoveCmd, so both ways of dropping an entry release
    // it.
    EXPECT_TRUE(CC::AddVar(u"aLevelCmd", &iKeep, 0, 9, CC::REMOVE_AT_SHUTDOWN, 0));
}

// Lines are printed whole and trimmed; the ring keeps a long one's first
// LINE_LENGTH - 1 characters for the screen.
TEST_F(CommandConsole, PrintfPrintsWholeTrimmedLines)
{
    CC::Printf("value %d, %s   \n\t", 5, "text");
    // %s takes text as wide as the format string itself and %S takes the other kind, so in this
    // wide format %S stands for a narrow argument.
    CC::Printf(u"%S and %s", "narrow", u"wide");
    const std::string sLong(300, 'x');
    CC::Printf("%s", sLong.c_str());
    CC::Printf("%s", "100%"); // a text with '%' printed as an argument stays as it is
    // A null format is accepted and prints an empty line.
    CC::Printf(static_cast<const char*>(nullptr));
    EXPECT_EQ(NewConsoleLines(),
              (std::vector<std::string>{"value 5, text", "narrow and wide", sLong, "100%", ""}));
    // The same print seen from the ring: the third line, cut to 127 of its 300 characters, while
    // the list above had it whole.
    EXPECT_EQ(ConsoleLines()[2], std::string(127, 'x'));
    for (int i = 0; i < 70; ++i)
        CC::Printf("line %d", i);
    const std::vector<std::string> asLines = ConsoleLines();
    ASSERT_EQ(asLines.size(), 64u);
    EXPECT_EQ(asLines.front(), "line 6");
    EXPECT_EQ(asLines.back(), "line 69");
}
