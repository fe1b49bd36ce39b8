#pragma once
// The console's exchangeable output object: it draws the console, moves it
// up and down, and may keep the output or supply typed input itself. The
// game supplies it through Orvan_CommandConsole::Project_CreateIO.
#include "engine/core/Orvan_Types.h"
#include "engine/input/Orvan_UserInput.h"

class Orvan_CommandConsole_IO
{
public:
    virtual ~Orvan_CommandConsole_IO() {}
    virtual void Reset() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual bool CanBeHidden() const = 0;
    virtual void SetDown(bool bDown, bool bImmediate) = 0;
    virtual void SetPartiallyDown(unsigned int uLines, bool bImmediate) = 0;
    virtual bool CanSupplyInput() const = 0;
    virtual void GetInput(void (*pfnKeyCallback)(ORVAN_KEYID)) = 0;
    // True when the object keeps the output itself (no ring is used).
    virtual bool CanArchiveOutput() const = 0;
    virtual void AddOutput(const Orvan_WChar* pszText) = 0;
    virtual void ClearOutput() = 0;
    virtual void Scroll(bool bTowardsNewest, bool bUnused) = 0;
    virtual void SetTextScale(float fScale) = 0;
    virtual float GetTextScale() const = 0;
    virtual void SetBorderX(float fBorder) = 0;
    virtual float GetBorderX() const = 0;
    virtual void SetTexture(int iTexture) = 0;
    virtual void SetBackgroundColour(unsigned int uColour) = 0;
    virtual void SetFont(const char* szName) = 0;
    virtual bool SetFont(int iHandle) = 0;
    // Where the text must break to fit one display line.
    virtual const Orvan_WChar* GetLineSplitPoint(const Orvan_WChar* pszText) = 0;
    virtual float GetBottomY() const = 0;
};
