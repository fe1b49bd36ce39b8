#pragma once
// Writers of the GUI chunks, big-endian, into a ChunkFileWriter: menu pages
// ("UIMP") as trees of objects, animator sequences ("UIAN") and the menu
// sounds ("UIAU"). Tests, fuzz seeds and the demo disc make their menus
// with them.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace GuiChunkWriter
{
constexpr u32 UIMP = Orvan_ChunkID("UIMP");
constexpr u32 UIAN = Orvan_ChunkID("UIAN");
constexpr u32 UIAU = Orvan_ChunkID("UIAU");

struct Modifier
{
    u32 uStateFlags = 2;
    u32 uModifyType = 0;
    u32 uDataType = 0;
    std::vector<u32> xWords = {}; // data types 1 to 5 and 8 (floats as their bits)
    std::u16string xWide = {};    // data type 6
    std::string xText = {};       // data types 7 and 9
    u32 uVersion = 0;
};
Modifier FloatModifier(u32 uStateFlags, u32 uModifyType, float f);
Modifier Vector3Modifier(u32 uStateFlags, u32 uModifyType, float x, float y, float z);
Modifier ColourModifier(u32 uStateFlags, float r, float g, float b, float a);

struct Animator
{
    std::string xSequence;
    float fSpeed = 1.0f;
    u32 uVersion = 0;
};

struct Condition
{
    std::string xVariable;
    std::string xValue;
    u32 uKind = 1;
};

struct Command
{
    u32 uMask = 16;
    std::string xName;
    std::string xParameters;
};

// One GUI object and its children. Fields of parts an object does not have
// are not written.
struct Object
{
    u32 uType = 1;
    u32 uVersion = 0; // the leaf part's (the page's version for a page)
    u32 uRootVersion = 11;
    std::string xName;
    float afColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float afPosition[3] = {0.0f, 0.0f, 0.0f};
    u32 uID = 0; // 0: the hash of the object's path
    u32 uFlags = 0;
    std::vector<std::pair<i32, u32>> xDisplayConditions;
    u32 uTranslucency = 1;
    u32 uCombination = 0;
    std::vector<Condition> xConditions;
    std::vector<Modifier> xModifiers;
    std::vector<Animator> xAnimators;
    // Elements.
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    u32 uElementVersion = 0;
    // Widgets.
    u32 auExits[4] = {}; // left, right, up, down
    bool bSelectable = true;
    u32 uWidgetVersion = 1;
    // Image.
    float afUV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::string xTexture;
    // Text.
    std::u16string xText;
    u32 uTextID = 0;
    u32 uTextPage = 0x0033155F;
    std::string xFont;
    float fScale = 1.0f;
    u32 uTextFlags = 0x80;
    float fScrollSpeed = 0.0f;
    float fLineSpacing = 1.0f;
    // Button.
    u32 uHotLink = 0;
    u32 uButtonFlags = 1;
    std::vector<Command> xCommands;
    float fAppearDelay = 0.0f;
    float fAutoTime = 0.0f;
    // Check box.
    std::string xVariable;
    u32 uCheckBoxFlags = 0;
    // Status text: entries {comparison, value, text page, text id, colour}.
    struct StatusEntry
    {
        u32 uComparison = 1;
        i32 iValue = 0;
        u32 uTextPage = 0x0033155F;
        u32 uTextID = 0;
        float afColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    };
    std::vector<StatusEntry> xStatusEntries;
    // Path: its curve's samples.
    std::vector<std::array<float, 3>> xPathSamples = {};
    // Slider: the track's id, step, editing sound and flags (and xVariable).
    u32 uTrack = 0;
    float fStep = 0.0f;
    u32 uEditingSound = 0;
    u32 uSliderFlags = 0;
    // Numeric field: first bound, second bound, step; flash colour and time;
    // integer display; decimals; decrease, increase and text ids; repeat
    // delays; flags (and xVariable).
    float afNumeric[3] = {0.0f, 1.0f, 0.0f};
    float afFlash[5] = {1.0f, 1.0f, 1.0f, 1.0f, 0.1f};
    u32 uIntegerDisplay = 0;
    u32 uDecimals = 3;
    u32 auNumericParts[3] = {};
    float afRepeat[2] = {0.5f, 0.2f};
    u32 uNumericFlags = 4;
    // Animating image: frames {texture name, x, y, w, h, u0, v0, u1, v1} and
    // sequences {rate, capacity, frame numbers}.
    struct Frame
    {
        std::string xTexture;
        float afRect[4] = {};
        float afUV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    };
    struct FrameSequence
    {
        float fRate = 10.0f;
        u16 uCapacity = 8;
        std::vector<u32> xFrames = {};
    };
    std::vector<Frame> xFrames = {};
    std::vector<FrameSequence> xSequences = {};
    // Text box: the active text's id, the maximum length, password, keep
    // empty (and xVariable).
    u32 uActiveText = 0;
    u32 uMaximumLength = 0;
    bool bPassword = false;
    bool bKeepEmpty = false;
    // Text list box: line width, list height, capacity, visible lines,
    // text flags, the fill command, arrow ids, the line scroll speed (and
    // xFont, xCommands, afFlash, afRepeat).
    float afListSize[2] = {100.0f, 30.0f};
    u32 uCapacity = 0;
    u32 uVisibleLines = 1;
    u32 uListTextFlags = 0;
    Command xFill;
    u32 auArrows[2] = {};
    float fLineScrollSpeed = 0.0f;
    // List box and carousel: the template entry (one object of type 2011,
    // written with its own path as the root of its children's ids), the
    // population command of each template child in order (missing ones are
    // blank) and their element ids (0: the child's id), wrap (and
    // afListSize as width and height, uCapacity, uVisibleLines as the
    // visible entries, xCommands, afRepeat).
    std::vector<Object> xTemplate;
    std::vector<Command> xPopulation;
    std::vector<u32> xPopulationIDs;
    bool bWrap = false;
    // Animation element: skin, animation and controller flags, field of
    // view, zoom, camera position, rotation, rotation speed.
    u32 uSkin = 0;
    u32 uAnim = 0;
    u32 uAnimFlags = 1;
    float fFieldOfView = 0.654f;
    float fZoom = 1.0f;
    float afCamera[3] = {0.0f, 0.0f, -1.0f};
    float afRotation[3] = {0.0f, 0.0f, 0.0f};
    float afRotationSpeed[3] = {0.0f, 0.0f, 0.0f};
    // Progress bar: first (maximum), second (minimum), step; per overlay
    // element id, axis and flags.
    float afProgress[3] = {1.0f, 0.0f, 0.0f};
    u32 auOverlays[4][3] = {};
    // Page.
    float afPageSize[2] = {640.0f, 480.0f};
    u32 uStartupWidget = 0;
    Command xInit;
    Command xDeInit;
    u32 uPageFlags = 7;

    std::vector<Object> xChildren;
};

// The id an object gets from its path ("page/…/name").
u32 IdOf(const std::string& xPath);
Object Page(const std::string& xName, u32 uVersion = 5);
Object Image(const std::string& xName, float x, float y, float w, float h);
Object Text(const std::string& xName, const std::u16string& xText, float x, float y, float w, float h);
Object Button(const std::string& xName, float x, float y, u32 uVersion = 3);
Object CheckBox(const std::string& xName, const std::string& xVariable, u32 uFlags = 0);
Object Group(const std::string& xName);
Object StatusText(const std::string& xName, const std::string& xVariable, float x, float y, float w, float h);
Object TextListBox(const std::string& xName, u32 uCapacity, u32 uVisibleLines, const std::string& xFillCommand);
Object ProgressBar(const std::string& xName, float fMinimum, float fMaximum, float fStep);
// A list box (or with bCarousel a carousel) whose template entry, named
// "<name>_Entry", holds xEntryChildren; entries are 10 high.
Object ListBox(const std::string& xName, u32 uCapacity, u32 uVisibleEntries, std::vector<Object> xEntryChildren,
               bool bCarousel = false);
Object Animation(const std::string& xName, u32 uSkin, u32 uAnim, float x, float y, float w, float h);

// The record of an object as a child (version and type words, then the
// body); xParentPath is the path of its container ("" for a page).
std::vector<u8> ChildRecord(const Object& xObject, const std::string& xParentPath);
// A page's chunk body (page version, type 1, the page's record).
std::vector<u8> PageBody(const Object& xPage);
void AddPage(ChunkFileWriter& rxWriter, const Object& xPage, u32 uChunkVersion = 0);

struct Sequence
{
    std::string xName;
    u32 uStateFlags = 0;
    u32 uModifyType = 0;
    u32 uDataType = 1;
    std::vector<float> xTimes = {};
    std::vector<float> xValues = {}; // key values as floats, per key ValueSize / 4 of them
    float fDuration = 1.0f;
    u32 uFlags = 0;
    u32 uVersion = 0;
};
std::vector<u8> SequencesBody(const std::vector<Sequence>& xSequences);
void AddSequences(ChunkFileWriter& rxWriter, const std::vector<Sequence>& xSequences, u32 uChunkVersion = 0);
void AddAudio(ChunkFileWriter& rxWriter, const std::vector<u32>& xEventHashes, u32 uChunkVersion = 0);
} // namespace GuiChunkWriter
