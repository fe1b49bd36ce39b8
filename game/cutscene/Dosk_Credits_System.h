#pragma once
// The credits roll: the localised entries "MENU_CREDITS_%02d" of a text page,
// parsed once when the roll starts (size, colour, order and platform
// markup), laid out one under another and scrolled a pixel a frame, faster
// or backwards with the stick, wrapping at both ends.
#include "engine/core/Orvan_Types.h"
#include "engine/render/Orvan_Camera.h"

#include <vector>

class Dosk_Credits_Line
{
public:
    enum TextType
    {
        TEXT_SMALL = 0,
        TEXT_MEDIUM = 1,
        TEXT_LARGE = 2,
    };
    static constexpr int TEXT_TYPES = 3;
    static constexpr int MAX_LINE = 30;

    // The entry's lines from the top at roll position fFirst.
    void Render(float fFirst) const;
    // Each line of the entry in turn, with its type; false at the end.
    template <class F> void ForEachLine(F f) const;

    u32 m_uTextHash = 0;
    float m_fPosition = 0.0f;
    float m_fHeight = 0.0f;
    i32 m_iOrder = -1;

    static const float s_afScale[TEXT_TYPES];
    static const float s_afLineSpacing[TEXT_TYPES];
    static const u32 s_aeLineFormat[TEXT_TYPES];
    static const u32 s_auColour[TEXT_TYPES];
    static u32 s_uTextPage;
};

class Dosk_Credits_System
{
public:
    // The menus' platform value of this console, and the word (each letter
    // in either case) after '#' that tags the lines shown on it alone.
    static constexpr i32 THIS_PLATFORM = 3;
    static constexpr char16_t CONSOLE_TAG[] = u"VELA";
    static constexpr int CONSOLE_TAG_LENGTH = sizeof CONSOLE_TAG / sizeof CONSOLE_TAG[0] - 1;
    static constexpr u32 MAX_ENTRIES = 999;

    static void Initialise();
    static void Shutdown();
    static void Start(unsigned int uTextPage);
    static void End();
    static void Update();
    static void Render();
    static void RefreshData();

    // Reads up to 11 decimal digits; false when there is none. Numbers that
    // do not fit 32 bits are held at 0xFFFFFFFF.
    static bool GetNumber(const Orvan_WChar*& rpsz, unsigned int& ruNumber);
    // One display line into s_wszTextLine; false at the end of the text.
    static bool GetTextLine(const Orvan_WChar*& rpsz, int& riOrder, Dosk_Credits_Line::TextType& reType,
                            bool& rbForPlatform);
    // The height of a line of the type.
    static float LineHeight(Dosk_Credits_Line::TextType eType);
    // The text's window on the screen, in pixels: the viewport less margins
    // of 64 above, 100 below and 30 on the right.
    static Orvan_Bounding_Rectangle Window();
    static float WindowHeight();

    // The menus' platform variable; set by the game.
    static i32 (*Project_GetPlatform)();

    static std::vector<Dosk_Credits_Line> s_axCreditsData;
    static float s_fFirstPos;
    static float s_fLastPos;
    static float s_fEndPos;
    static bool s_bBackwards;
    static bool s_bInitialised;
    static bool s_bSystemDisabled;
    static Orvan_WChar s_wszTextLine[Dosk_Credits_Line::MAX_LINE + 1];
};
