#pragma once
// A player's thought bubble: three bubbles rising from the character with a
// picture in the largest. They grow, trail the character as it moves and
// vanish one by one; they are drawn by placing and sizing the elements of
// the thought-bubble page. The player is named by its controlling GUID
// (1001 is the second slot, any other the first).
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

struct Dosk_Bubble
{
    Orvan_Vector_2 xPosition = {0.0f, 0.0f};
    Orvan_Vector_2 xFullSize = {0.0f, 0.0f};
    Orvan_Vector_2 xRestOffset = {0.0f, 0.0f};
    f32 fRestDistance = 0.0f;
    Orvan_Vector_2 xSize = {0.0f, 0.0f};
    bool bVisible = true;
};

class Dosk_ThoughtBubble
{
public:
    enum Dosk_ThoughtBubble_State
    {
        STATE_GROWING = 0,
        STATE_CLOSING = 1,
        STATE_SHOWN = 2,
        STATE_OFF = 3,
    };
    static constexpr u32 BUBBLES = 3;
    static constexpr u32 PICTURES = 19;
    static constexpr f32 GROW_TIME = 0.5f;
    static constexpr f32 CLOSE_TIME = 0.6f;
    static constexpr f32 STEP_TIME = 0.05f;
    static constexpr f32 PICTURE_SCALE = 0.8f;
    static constexpr u32 PAGE_IDS[2] = {0x40214217, 0xBCD91C69};
    static constexpr u32 BUBBLE_IDS[2][BUBBLES] = {{0x0D914E95, 0x0D914E96, 0x0D914E97},
                                                   {0xB894F083, 0xB894F084, 0xB894F085}};
    // The picture elements by picture index; picture 0 has none.
    static constexpr u32 IMAGE_IDS[2][PICTURES] = {
        {0, 0x6B95DAC5, 0x7D1CC8B1, 0xFF367B0D, 0x99ABB9E8, 0xA24A1046, 0x50526EB2, 0x3BC70EB7, 0xE4816F0F, 0xA2483FE8,
         0x4705A46F, 0x9CF48CE7, 0xEFA8A281, 0x71F0E757, 0x7213F625, 0x07DBC20C, 0xD0A6B80F, 0xC30BF42D, 0xC304FB7A},
        {0, 0x17C2D117, 0x98D5B803, 0xD8A84EFB, 0x731D8DD6, 0xF712BA18, 0x29C442A0, 0x80139F25, 0x394A18E1, 0xF710E9BA,
         0xF3329AC1, 0xE1411D55, 0x9BD598D3, 0x8DA9D6A9, 0x8825ED93, 0xB2DF63FA, 0x2C0BB2FD, 0xCCE764FF, 0xCCE06C4C}};

    Dosk_ThoughtBubble();

    void SetRender(bool bShow, unsigned int uPlayerGUID);
    void SetState(Dosk_ThoughtBubble_State eState, unsigned int uPlayerGUID);
    // One frame of dt seconds of game time with the chain rising from the
    // screen point given.
    void Update(const Orvan_Vector_2& xSource, unsigned int uPlayerGUID, f32 fDt);
    // Places and sizes the page's elements; counts the bubbles shown.
    void Render(unsigned int uPlayerGUID) const;
    int GetBubbleTextureIndex(unsigned int uPlayerGUID) const { return s_iBubbleTextureIndices[uPlayerGUID == 1000 ? 0 : 1]; }
    void SetBubbleTextureIndex(int iIndex, unsigned int uPlayerGUID) { s_iBubbleTextureIndices[Slot(uPlayerGUID)] = iIndex; }

    Dosk_ThoughtBubble_State GetState() const { return m_eState; }
    const Dosk_Bubble& GetBubble(u32 i) const { return m_axBubbles[i]; }

    // The picture fitted into a bubble: by width, then by height, then to
    // 80 percent; its place inside the bubble at (x, y).
    static void FitPicture(const Orvan_Vector_2& xPicture, const Orvan_Vector_2& xBubble, const Orvan_Vector_2& xAt,
                           Orvan_Vector_2& rxSize, Orvan_Vector_2& rxPosition);
    // The console variables the page reads.
    static void SetupStatics();
    // The pictures' natural sizes, read once from the first player's
    // picture elements; (0, 0) for a picture without its element.
    static void InitialiseImageDimensions();

    static int s_iBubbleTextureIndices[2];
    static int s_iBubbleCount[2];
    static bool s_bHidden;
    static Orvan_Vector_2 s_xThoughtBubble_Image_Sizes[PICTURES];
    static bool s_bImageDimensionsSet;

private:
    static u32 Slot(unsigned int uPlayerGUID) { return uPlayerGUID == 1001 ? 1 : 0; }
    void ResetLayout(unsigned int uPlayerGUID);
    void UpdateBubblePositions(const Orvan_Vector_2& xSource, f32 fDt);

    Dosk_ThoughtBubble_State m_eState = STATE_OFF;
    Orvan_Vector_2 m_xSource = {0.0f, 0.0f};
    Dosk_Bubble m_axBubbles[BUBBLES];
    f32 m_fStepTimer = 0.0f;
    f32 m_fStateTimer = 0.0f;
};
