/*
 * Serialises trees of GUI objects into menu page bytes, and lists of animator sequences and sound
 * hashes into theirs. Functions such as Image, Button and ListBox prepare an Object, which the
 * caller may change further before AddPage writes it through PageBody. PutBody writes the root
 * part, the element or widget part and the fields of the type, and goes through ChildRecord for
 * each child, handing down the path from which ids are hashed. The bytes carry no field names, so
 * the order of the writes and the version tests are the format itself: one moved or missing write
 * shifts what follows.
 */
#include "tools/GuiChunkWriter.h"

#include "engine/core/Orvan_GetHashID.h"
#include "tools/BigEndianBytes.h"

#include <bit>

namespace GuiChunkWriter
{
namespace
{
using namespace BigEndianBytes;

// Text, terminator and zeros to a multiple of 4 bytes of the string itself
// (records need not be aligned).
void PutString(std::vector<u8>& rx, const std::string& x)
{
    for (char c : x)
        rx.push_back(static_cast<u8>(c));
    // The count starts at the length plus one to make room for the terminator pushed last. An
    // empty string takes 4 bytes, "abc" also 4, and "abcd" 8.
    for (size_t n = x.size() + 1; n % 4; ++n)
        rx.push_back(0);
    rx.push_back(0);
}

// uMask is not written here. PutCommandList puts it before each command, so a command written
// alone, such as a page's xInit, goes out without its mask.
void PutCommand(std::vector<u8>& rx, const Command& x)
{
    PutU32(rx, 0);
    PutString(rx, x.xName);
    PutString(rx, x.xParameters);
}

void PutCommandList(std::vector<u8>& rx, const std::vector<Command>& xCommands)
{
    PutU32(rx, 0);
    PutU32(rx, static_cast<u32>(xCommands.size()));
    for (const Command& c : xCommands)
    {
        PutU32(rx, c.uMask);
        PutCommand(rx, c);
    }
}

void PutVariable(std::vector<u8>& rx, const std::string& xName)
{
    PutU32(rx, 0);
    PutString(rx, xName);
}

void PutCondition(std::vector<u8>& rx, const Condition& x)
{
    PutU32(rx, 0);
    PutVariable(rx, x.xVariable);
    PutString(rx, x.xValue);
    PutU32(rx, x.uKind);
}

void PutModifier(std::vector<u8>& rx, const Modifier& x)
{
    PutU32(rx, x.uVersion);
    PutU32(rx, x.uStateFlags);
    PutU32(rx, x.uModifyType);
    PutU32(rx, x.uDataType);
    switch (x.uDataType)
    {
    case 6:
        // The count is in 16-bit units, not bytes, and neither terminator nor padding follows.
        // Data type 7 works the same way with single bytes, while type 9 is a padded string
        // without a count.
        PutU32(rx, static_cast<u32>(x.xWide.size()));
        for (char16_t c : x.xWide)
            PutU16(rx, static_cast<u16>(c));
        break;
    case 7:
        PutU32(rx, static_cast<u32>(x.xText.size()));
        for (char c : x.xText)
            rx.push_back(static_cast<u8>(c));
        break;
    case 9:
        PutString(rx, x.xText);
        break;
    default:
        // No count is written, so xWords must hold as many words as the data type calls for:
        // FloatModifier gives one, Vector3Modifier three and ColourModifier four.
        for (u32 u : x.xWords)
            PutU32(rx, u);
        break;
    }
}

void PutRootPart(std::vector<u8>& rx, const Object& x, u32 uID)
{
    const u32 v = x.uRootVersion;
    PutU32(rx, v);
    // Above version 11 the root part is the version word alone, and PutBody still writes the parts
    // after it.
    if (v > 11)
        return;
    PutString(rx, x.xName);
    for (float f : x.afColour)
        PutF32(rx, f);
    for (float f : x.afPosition)
        PutF32(rx, f);
    PutU32(rx, uID);
    PutU32(rx, x.uFlags);
    // Version 0 has room for exactly one pair and no count. The first pair is used, zeros fill the
    // place if there is none, and further pairs are dropped.
    if (v == 0)
    {
        const auto xFirst = x.xDisplayConditions.empty() ? std::pair<i32, u32>{0, 0} : x.xDisplayConditions[0];
        PutU32(rx, static_cast<u32>(xFirst.first));
        PutU32(rx, xFirst.second);
    }
    else
    {
        PutU32(rx, static_cast<u32>(x.xDisplayConditions.size()));
        for (const auto& c : x.xDisplayConditions)
        {
            PutU32(rx, static_cast<u32>(c.first));
            PutU32(rx, c.second);
        }
    }
    PutU32(rx, x.uTranslucency);
    // The ranges of these zero words overlap: version 2 gets two, version 3 four, versions 4 to 8
    // six, and versions from 9 on four again.
    if (v >= 2 && v <= 8)
        PutU32(rx, 0), PutU32(rx, 0);
    if (v >= 3)
        PutU32(rx, 0), PutU32(rx, 0);
    if (v >= 4)
        PutU32(rx, 0), PutU32(rx, 0);
    // Versions 5 to 9 hold a single condition without a count, so a blank one is written when the
    // list is empty to keep the fields after it in place. Version 10 brought the counted list and
    // uCombination.
    if (v >= 5 && v <= 9)
        PutCondition(rx, x.xConditions.empty() ? Condition{"", "", 0} : x.xConditions[0]);
    if (v >= 10)
    {
        PutU32(rx, 0);
        PutU32(rx, x.uCombination);
        PutU32(rx, static_cast<u32>(x.xConditions.size()));
        for (const Condition& c : x.xConditions)
            PutCondition(rx, c);
    }
    if (v >= 6)
    {
        PutU32(rx, static_cast<u32>(x.xModifiers.size()));
        for (const Modifier& m : x.xModifiers)
            PutModifier(rx, m);
    }
    if (v >= 8)
    {
        PutU32(rx, static_cast<u32>(x.xAnimators.size()));
        for (const Animator& a : x.xAnimators)
        {
            PutU32(rx, a.uVersion);
            PutString(rx, a.xSequence);
            PutF32(rx, a.fSpeed);
            // The extra word depends on the animator's own version, so animators of different
            // sizes can stand in one list.
            if (a.uVersion == 1)
                PutU32(rx, 0);
        }
    }
}

// A child "Title" of the page "Menu" gets "Menu/Title". Below an object whose path is empty the
// child's name stands alone, as for a root.
std::string PathOf(const Object& x, const std::string& xParentPath)
{
    return xParentPath.empty() ? x.xName : xParentPath + "/" + x.xName;
}

void PutChildren(std::vector<u8>& rx, const Object& x, const std::string& xPath)
{
    // The count is of direct children only. Each record holds its own descendants, since
    // ChildRecord comes back here through PutBody, and no byte length is written to skip a child
    // by.
    PutU32(rx, static_cast<u32>(x.xChildren.size()));
    for (const Object& c : x.xChildren)
    {
        const std::vector<u8> xChild = ChildRecord(c, xPath);
        rx.insert(rx.end(), xChild.begin(), xChild.end());
    }
}

void PutBody(std::vector<u8>& rx, const Object& x, const std::string& xParentPath)
{
    const std::string xPath = PathOf(x, xParentPath);
    // An explicit uID replaces only this object's id. The children still hash the path made of
    // names, so renaming an object changes the ids below it while setting its uID does not.
    PutRootPart(rx, x, x.uID ? x.uID : IdOf(xPath));
    const u32 v = x.uVersion;
    // A page has neither an element nor a widget part, so it is finished here before those are
    // written.
    if (x.uType == 1)
    {
        PutF32(rx, x.afPageSize[0]);
        PutF32(rx, x.afPageSize[1]);
        PutChildren(rx, x, xPath);
        PutU32(rx, x.uStartupWidget);
        if (v >= 1)
            PutString(rx, "");
        if (v >= 2)
            PutU32(rx, 0);
        if (v >= 3)
        {
            PutCommand(rx, x.xInit);
            PutCommand(rx, x.xDeInit);
        }
        if (v >= 4)
            PutU32(rx, x.uPageFlags);
        return;
    }
    // Types 1001 to 1999 get the element part with a size. Other types apart from the page get the
    // widget part with its exits, unknown numbers included.
    if (x.uType >= 1001 && x.uType <= 1999)
    {
        PutU32(rx, x.uElementVersion);
        PutF32(rx, x.fWidth);
        PutF32(rx, x.fHeight);
    }
    else
    {
        PutU32(rx, x.uWidgetVersion);
        for (u32 e : x.auExits)
            PutU32(rx, e);
        // This is one byte without padding, so the fields after it can fall off 4-byte boundaries.
        if (x.uWidgetVersion == 1)
            rx.push_back(x.bSelectable ? 1 : 0);
    }
    // The place of the children differs: the element cases write them after their own fields, the
    // widget cases before them. A new case has to settle this as well as its field order.
    switch (x.uType)
    {
    case 1001:
        for (float f : x.afUV)
            PutF32(rx, f);
        PutU32(rx, 0);
        PutString(rx, x.xTexture);
        PutChildren(rx, x, xPath);
        break;
    case 1002:
        // Three forms of text: below version 4 a padded string, with each 16-bit unit narrowed to
        // a char; in versions 4 and 5 a count and the 16-bit units; from version 6 only the text
        // page, with xText left out.
        if (v < 4)
            PutString(rx, std::string(x.xText.begin(), x.xText.end()));
        else if (v < 6)
        {
            PutU32(rx, static_cast<u32>(x.xText.size()));
            for (char16_t c : x.xText)
                PutU16(rx, static_cast<u16>(c));
        }
        else
            PutU32(rx, x.uTextPage);
        if (v >= 2)
            PutU32(rx, x.uTextID);
        PutString(rx, x.xFont);
        if (v >= 1)
            PutF32(rx, x.fScale);
        if (v >= 3)
            PutU32(rx, x.uTextFlags);
        if (v >= 5)
            PutF32(rx, x.fScrollSpeed);
        if (v >= 7)
            PutF32(rx, x.fLineSpacing);
        PutChildren(rx, x, xPath);
        break;
    case 2001:
        PutChildren(rx, x, xPath);
        PutU32(rx, x.uHotLink);
        PutU32(rx, x.uButtonFlags);
        // Version 0 writes no command, version 1 the first one without its mask or a blank one if
        // there is none, and later versions the whole list with masks.
        if (v == 1)
            PutCommand(rx, x.xCommands.empty() ? Command{} : x.xCommands[0]);
        else if (v >= 2)
            PutCommandList(rx, x.xCommands);
        if (v >= 3)
        {
            PutF32(rx, x.fAppearDelay);
            PutF32(rx, x.fAutoTime);
        }
        break;
    case 2002:
        PutChildren(rx, x, xPath);
        if (v >= 1)
            PutVariable(rx, x.xVariable);
        if (v >= 2)
            PutU32(rx, x.uCheckBoxFlags);
        break;
    case 1003:
        PutU32(rx, 10002);
        PutU32(rx, 0);
        // The count is of samples, not floats: two samples write 2 and then six floats.
        PutU32(rx, static_cast<u32>(x.xPathSamples.size()));
        for (const auto& afSample : x.xPathSamples)
            for (float f : afSample)
                PutF32(rx, f);
        PutChildren(rx, x, xPath);
        break;
    case 2003:
        PutChildren(rx, x, xPath);
        PutU32(rx, x.uTrack);
        if (v >= 1)
        {
            PutF32(rx, x.fStep);
            PutU32(rx, x.uEditingSound);
            PutU32(rx, x.uSliderFlags);
        }
        if (v >= 2)
            PutVariable(rx, x.xVariable);
        break;
    case 2009:
        PutChildren(rx, x, xPath);
        for (float f : x.afNumeric)
            PutF32(rx, f);
        for (float f : x.afFlash)
            PutF32(rx, f);
        PutU32(rx, x.uIntegerDisplay);
        PutU32(rx, x.uDecimals);
        for (u32 u : x.auNumericParts)
            PutU32(rx, u);
        if (v >= 1)
            PutVariable(rx, x.xVariable);
        if (v >= 2)
        {
            PutF32(rx, x.afRepeat[0]);
            PutF32(rx, x.afRepeat[1]);
        }
        if (v >= 3)
            PutU32(rx, x.uNumericFlags);
        break;
    case 2004:
        PutChildren(rx, x, xPath);
        PutU32(rx, x.uActiveText);
        if (v >= 1)
            PutU32(rx, x.uMaximumLength);
        // The two flag bytes belong to versions 3 and 4 but stand in front of the version 2
        // variable. Sorting these tests by version would change the layout.
        if (v >= 3)
            rx.push_back(x.bPassword ? 1 : 0);
        if (v >= 4)
            rx.push_back(x.bKeepEmpty ? 1 : 0);
        if (v >= 2)
            PutVariable(rx, x.xVariable);
        break;
    case 2005:
        PutChildren(rx, x, xPath);
        PutF32(rx, x.afListSize[0]);
        PutF32(rx, x.afListSize[1]);
        PutU32(rx, x.uCapacity);
        PutU32(rx, x.uVisibleLines);
        PutString(rx, x.xFont);
        // From here on each version only adds to the end of the part, so the tests must stay in
        // this order.
        if (v >= 1)
            PutU32(rx, x.uListTextFlags);
        if (v >= 2)
            PutCommandList(rx, x.xCommands);
        if (v >= 3)
            PutCommand(rx, x.xFill);
        if (v >= 4)
        {
            PutU32(rx, x.auArrows[0]);
            PutU32(rx, x.auArrows[1]);
            for (float f : x.afFlash)
                PutF32(rx, f);
        }
        if (v >= 5)
        {
            PutF32(rx, x.afRepeat[0]);
            PutF32(rx, x.afRepeat[1]);
        }
        if (v >= 6)
            PutF32(rx, x.fLineScrollSpeed);
        break;
    case 2007:
        PutChildren(rx, x, xPath);
        PutU32(rx, static_cast<u32>(x.xFrames.size()));
        for (const Object::Frame& f : x.xFrames)
        {
            // The hash and the string come from the same name, so they cannot disagree.
            PutU32(rx, Orvan_GetHashID_IgnoreExtension(f.xTexture.c_str()));
            PutString(rx, f.xTexture);
            // Inside these two loops v is the float and hides the object's version v, so a version
            // test has to stay outside them.
            for (float v : f.afRect)
                PutF32(rx, v);
            for (float v : f.afUV)
                PutF32(rx, v);
        }
        PutU32(rx, static_cast<u32>(x.xSequences.size()));
        for (const Object::FrameSequence& q : x.xSequences)
        {
            PutF32(rx, q.fRate);
            PutU16(rx, q.uCapacity);
            // Capacity and frame count share four bytes as 16-bit values, while the frame numbers
            // are full words. A sequence can therefore state at most 65535 frames.
            PutU16(rx, static_cast<u16>(q.xFrames.size()));
            for (u32 u : q.xFrames)
                PutU32(rx, u);
        }
        break;
    case 1005:
        PutString(rx, x.xFont);
        PutF32(rx, x.fScale);
        PutU32(rx, x.uTextFlags);
        PutVariable(rx, x.xVariable);
        PutU32(rx, static_cast<u32>(x.xStatusEntries.size()));
        for (const Object::StatusEntry& e : x.xStatusEntries)
        {
            PutU32(rx, e.uComparison);
            // The cast keeps the bits of a negative value: -1 is written as 0xFFFFFFFF.
            PutU32(rx, static_cast<u32>(e.iValue));
            // The text page sits within each entry, so an entry takes 28 bytes in version 0 and 32
            // from version 1.
            if (v >= 1)
                PutU32(rx, e.uTextPage);
            PutU32(rx, e.uTextID);
            for (float f : e.afColour)
                PutF32(rx, f);
        }
        PutChildren(rx, x, xPath);
        break;
    case 2010:
    case 2012:
    {
        PutChildren(rx, x, xPath);
        PutF32(rx, x.afListSize[0]);
        PutF32(rx, x.afListSize[1]);
        PutU32(rx, x.uCapacity);
        PutU32(rx, x.uVisibleLines);
        PutCommandList(rx, x.xCommands);
        const Object xNone;
        // Only the first template is used. Without one a default Object is written in its place,
        // and as it has no children, no population commands follow.
        const Object& xTemplate = x.xTemplate.empty() ? xNone : x.xTemplate[0];
        // The empty parent path makes the entry's own name the root of its ids, so the list box's
        // path has no part in them.
        const std::vector<u8> xEntry = ChildRecord(xTemplate, "");
        rx.insert(rx.end(), xEntry.begin(), xEntry.end());
        // No count is written, because the number of commands is the child count already inside
        // the entry's record. Commands in xPopulation beyond that number are ignored.
        if (v >= 1)
            for (size_t i = 0; i < xTemplate.xChildren.size(); ++i)
            {
                if (v >= 2)
                {
                    const u32 uID = i < x.xPopulationIDs.size() ? x.xPopulationIDs[i] : 0;
                    // For a named entry this is the path PutBody builds for the same child, for
                    // example "List_Entry/Name". A uID set on the child itself is not looked at
                    // here.
                    PutU32(rx, uID ? uID : IdOf(xTemplate.xName + "/" + xTemplate.xChildren[i].xName));
                }
                PutCommand(rx, i < x.xPopulation.size() ? x.xPopulation[i] : Command{});
            }
        PutF32(rx, x.afRepeat[0]);
        PutF32(rx, x.afRepeat[1]);
        if (v >= 3)
            rx.push_back(x.bWrap ? 1 : 0);
        break;
    }
    case 1004:
        PutU32(rx, x.uSkin);
        // In version 0 the two animation words are present only with a skin other than 0; from
        // version 1 they are there for skin 0 too.
        if (v >= 1 || x.uSkin != 0)
        {
            PutU32(rx, x.uAnim);
            PutU32(rx, x.uAnimFlags);
        }
        PutF32(rx, x.fFieldOfView);
        PutF32(rx, x.fZoom);
        for (float f : x.afCamera)
            PutF32(rx, f);
        for (float f : x.afRotation)
            PutF32(rx, f);
        if (v >= 2)
            for (float f : x.afRotationSpeed)
                PutF32(rx, f);
        if (v >= 3)
            rx.push_back(0);
        PutChildren(rx, x, xPath);
        break;
    case 2008:
        PutChildren(rx, x, xPath);
        for (float f : x.afProgress)
            PutF32(rx, f);
        // All four overlays are written, 48 bytes in total, whether or not they are set.
        for (const auto& auOverlay : x.auOverlays)
            for (u32 u : auOverlay)
                PutU32(rx, u);
        break;
    // Group's type 2006 and the list entry's type 2011 come here: they have nothing of their own
    // beyond the widget part and the children.
    default:
        PutChildren(rx, x, xPath);
        break;
    }
}
} // namespace

Modifier FloatModifier(u32 uStateFlags, u32 uModifyType, float f)
{
    Modifier m;
    m.uStateFlags = uStateFlags;
    m.uModifyType = uModifyType;
    m.uDataType = 3;
    // PutModifier writes whole words, so the float goes in as its bits: 1.0f becomes 0x3F800000,
    // where a plain cast would give 1.
    m.xWords = {std::bit_cast<u32>(f)};
    return m;
}

Modifier Vector3Modifier(u32 uStateFlags, u32 uModifyType, float x, float y, float z)
{
    Modifier m;
    m.uStateFlags = uStateFlags;
    m.uModifyType = uModifyType;
    m.uDataType = 5;
    m.xWords = {std::bit_cast<u32>(x), std::bit_cast<u32>(y), std::bit_cast<u32>(z)};
    return m;
}

Modifier ColourModifier(u32 uStateFlags, float r, float g, float b, float a)
{
    Modifier m;
    m.uStateFlags = uStateFlags;
    // The modify type is fixed here, unlike in the two functions above, where the caller picks it.
    m.uModifyType = 2;
    m.uDataType = 4;
    m.xWords = {std::bit_cast<u32>(r), std::bit_cast<u32>(g), std::bit_cast<u32>(b), std::bit_cast<u32>(a)};
    return m;
}

u32 IdOf(const std::string& xPath)
{
    return Orvan_GetHashID(xPath.c_str());
}

Object Page(const std::string& xName, u32 uVersion)
{
    Object x;
    x.uType = 1;
    x.uVersion = uVersion;
    x.xName = xName;
    return x;
}

// Text, StatusText and Animation start from this object and then replace its type, so a change to
// the flags or size here reaches them too.
Object Image(const std::string& xName, float x, float y, float w, float h)
{
    Object o;
    o.uType = 1001;
    o.xName = xName;
    o.afPosition[0] = x;
    o.afPosition[1] = y;
    o.fWidth = w;
    o.fHeight = h;
    o.uFlags = 0x443F;
    return o;
}

Object Text(const std::string& xName, const std::u16string& xText, float x, float y, float w, float h)
{
    Object o = Image(xName, x, y, w, h);
    o.uType = 1002;
    // Version 5 is the last one in which PutBody writes xText itself. A caller who raises it to 6
    // must set uTextPage and uTextID instead.
    o.uVersion = 5;
    o.xText = xText;
    return o;
}

Object Button(const std::string& xName, float x, float y, u32 uVersion)
{
    Object o;
    o.uType = 2001;
    o.uVersion = uVersion;
    o.xName = xName;
    o.afPosition[0] = x;
    o.afPosition[1] = y;
    return o;
}

Object CheckBox(const std::string& xName, const std::string& xVariable, u32 uFlags)
{
    Object o;
    o.uType = 2002;
    o.uVersion = 2;
    o.xName = xName;
    o.xVariable = xVariable;
    o.uCheckBoxFlags = uFlags;
    return o;
}

Object Group(const std::string& xName)
{
    Object o;
    o.uType = 2006;
    o.xName = xName;
    // Reaches the record only with widget version 1, the default, as a byte of 0.
    o.bSelectable = false;
    return o;
}

Object StatusText(const std::string& xName, const std::string& xVariable, float x, float y, float w, float h)
{
    Object o = Image(xName, x, y, w, h);
    o.uType = 1005;
    o.uVersion = 1;
    o.xVariable = xVariable;
    o.uTextFlags = 0;
    return o;
}

Object TextListBox(const std::string& xName, u32 uCapacity, u32 uVisibleLines, const std::string& xFillCommand)
{
    Object o;
    o.uType = 2005;
    o.uVersion = 6;
    o.xName = xName;
    o.uCapacity = uCapacity;
    o.uVisibleLines = uVisibleLines;
    // Three visible lines give a height of 30; the width keeps its default.
    o.afListSize[1] = 10.0f * static_cast<float>(uVisibleLines);
    o.xFill.xName = xFillCommand;
    return o;
}

Object ProgressBar(const std::string& xName, float fMinimum, float fMaximum, float fStep)
{
    Object o;
    o.uType = 2008;
    o.xName = xName;
    // The array holds the maximum first, while the arguments start with the minimum.
    o.afProgress[0] = fMaximum;
    o.afProgress[1] = fMinimum;
    o.afProgress[2] = fStep;
    return o;
}

Object ListBox(const std::string& xName, u32 uCapacity, u32 uVisibleEntries, std::vector<Object> xEntryChildren,
               bool bCarousel)
{
    Object o;
    o.uType = bCarousel ? 2012 : 2010;
    // At version 3 PutBody writes an id and a command for each entry child, and the wrap byte. The
    // caller sets xPopulation afterwards, in the order of xEntryChildren.
    o.uVersion = 3;
    o.xName = xName;
    o.uCapacity = uCapacity;
    o.uVisibleLines = uVisibleEntries;
    o.afListSize[1] = 10.0f * static_cast<float>(uVisibleEntries);
    Object xEntry;
    xEntry.uType = 2011;
    xEntry.xName = xName + "_Entry";
    xEntry.xChildren = std::move(xEntryChildren);
    o.xTemplate = {xEntry};
    return o;
}

Object Animation(const std::string& xName, u32 uSkin, u32 uAnim, float x, float y, float w, float h)
{
    Object o = Image(xName, x, y, w, h);
    o.uType = 1004;
    o.uVersion = 3;
    o.uSkin = uSkin;
    o.uAnim = uAnim;
    return o;
}

std::vector<u8> ChildRecord(const Object& xObject, const std::string& xParentPath)
{
    std::vector<u8> x;
    PutU32(x, xObject.uVersion);
    PutU32(x, xObject.uType);
    PutBody(x, xObject, xParentPath);
    return x;
}

// Gives the same bytes as ChildRecord with an empty parent path, so the page's name begins the
// path of the objects below it.
std::vector<u8> PageBody(const Object& xPage)
{
    std::vector<u8> x;
    PutU32(x, xPage.uVersion);
    PutU32(x, xPage.uType);
    PutBody(x, xPage, "");
    return x;
}

void AddPage(ChunkFileWriter& rxWriter, const Object& xPage, u32 uChunkVersion)
{
    // uChunkVersion goes to the chunk and the page's own version is the first word of the body;
    // neither is derived from the other.
    rxWriter.AddChunk(UIMP, uChunkVersion, 0, {}, PageBody(xPage));
}

std::vector<u8> SequencesBody(const std::vector<Sequence>& xSequences)
{
    std::vector<u8> x;
    PutU32(x, static_cast<u32>(xSequences.size()));
    for (const Sequence& s : xSequences)
    {
        PutString(x, s.xName);
        PutU32(x, s.uVersion);
        PutU32(x, s.uStateFlags);
        PutU32(x, s.uModifyType);
        PutU32(x, s.uDataType);
        // Only the number of keys is written, so xValues must hold that number times the floats
        // per key: two keys of three floats need six values.
        PutU32(x, static_cast<u32>(s.xTimes.size()));
        for (float f : s.xTimes)
            PutF32(x, f);
        for (float f : s.xValues)
            PutF32(x, f);
        PutF32(x, s.fDuration);
        PutU32(x, s.uFlags);
    }
    return x;
}

void AddSequences(ChunkFileWriter& rxWriter, const std::vector<Sequence>& xSequences, u32 uChunkVersion)
{
    rxWriter.AddChunk(UIAN, uChunkVersion, 0, {}, SequencesBody(xSequences));
}

void AddAudio(ChunkFileWriter& rxWriter, const std::vector<u32>& xEventHashes, u32 uChunkVersion)
{
    std::vector<u8> x;
    // Hashes keep their order and duplicates. An empty list still adds a chunk, whose body is just
    // the zero count.
    PutU32(x, static_cast<u32>(xEventHashes.size()));
    for (u32 u : xEventHashes)
        PutU32(x, u);
    rxWriter.AddChunk(UIAU, uChunkVersion, 0, {}, x);
}
} // namespace GuiChunkWriter
