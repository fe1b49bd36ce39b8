#pragma once
// The drop-down console drawn with the engine's fonts over an overlay quad.
// It has no keyboard input and keeps no output: lines live in the console's
// ring.
#include "engine/core/Orvan_CommandConsole_IO.h"

class Orvan_CommandConsole_IO_Default : public Orvan_CommandConsole_IO
{
public:
    static constexpr unsigned int VISIBLE_LINES = 14;
    static constexpr unsigned int SCROLL_STEP = 10;
    static constexpr int TEXTURE_NONE = -1;
    static constexpr int TEXTURE_LOAD = -2; // loaded when next drawn
    static constexpr int FONT_UNRESOLVED = -1;
    static constexpr float DROP_DOWN_HEIGHT = 400.0f;
    static constexpr float EDGE_SPEED = 800.0f; // pixels per second
    static constexpr float CURSOR_HIDDEN_TIME = 0.65f;
    static constexpr float CURSOR_SHOWN_TIME = 0.2f;
    static constexpr const char* TEXTURE_FILE = "\\console\\consbk.dds";

    ~Orvan_CommandConsole_IO_Default() override {}
    void Reset() override;
    void Update() override;
    void Render() override;
    bool CanBeHidden() const override { return true; }
    void SetDown(bool bDown, bool bImmediate) override;
    void SetPartiallyDown(unsigned int uLines, bool bImmediate) override;
    bool CanSupplyInput() const override { return false; }
    void GetInput(void (*)(ORVAN_KEYID)) override {}
    bool CanArchiveOutput() const override { return false; }
    void AddOutput(const Orvan_WChar*) override {}
    void ClearOutput() override {}
    void Scroll(bool bTowardsNewest, bool bUnused) override;
    void SetTextScale(float fScale) override { m_fTextScale = fScale; }
    float GetTextScale() const override { return m_fTextScale; }
    void SetBorderX(float fBorder) override { m_fBorderX = fBorder; }
    float GetBorderX() const override { return m_fBorderX; }
    void SetTexture(int iTexture) override { m_iTexture = iTexture; }
    void SetBackgroundColour(unsigned int uColour) override { m_uBackgroundColour = uColour; }
    void SetFont(const char* szName) override;
    bool SetFont(int iHandle) override;
    const Orvan_WChar* GetLineSplitPoint(const Orvan_WChar* pszText) override;
    float GetBottomY() const override { return m_fCurrentEdge; }

    u8 m_bDown = false;
    u8 m_bInputLineShown = false;    // set when fully down, cleared when partially down
    float m_fCurrentEdge = 0.0f;     // pixels from the top to the lower edge; 0 is hidden
    float m_fTargetEdge = 0.0f;
    unsigned int m_uScroll = 0;      // lines the view is advanced past the oldest kept line
    float m_fBorderX = 0.25f;        // left margin, in widths of a space
    int m_iTexture = TEXTURE_LOAD;
    unsigned int m_uBackgroundColour = 0xC0FFFFFF;
    int m_iFont = FONT_UNRESOLVED;
    const char* m_szFontName = nullptr;
    float m_fTextScale = 0.75f;
    float m_fCursorHiddenTimer = CURSOR_HIDDEN_TIME;
    float m_fCursorShownTimer = 0.0f;

private:
    // Resolves the font handle and makes that font current.
    void SelectFont();
};
