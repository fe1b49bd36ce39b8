#pragma once
// A small owned narrow text. A default string holds no text at all (null,
// not empty); null and empty texts compare equal.
#include "engine/core/Orvan_Types.h"

class Orvan_String
{
public:
    Orvan_String() : m_pszText(nullptr), m_uLength(0), m_uSize(0) {}
    explicit Orvan_String(const char* pszText);
    Orvan_String(const Orvan_String& xOther);
    Orvan_String& operator=(const Orvan_String& xOther);
    ~Orvan_String();

    // Replaces the text with a copy of pszText (null clears it). False when
    // memory is short; the old text is kept then.
    bool Set(const char* pszText);
    void Clear();

    const char* GetText() const { return m_pszText; }
    u32 GetLength() const { return m_uLength; }
    u32 GetSize() const { return m_uSize; }

    // 0 when equal, below 0 when this text sorts first, above 0 otherwise.
    int Compare(const Orvan_String& xOther, bool bIgnoreCase) const;

    // '/' becomes '\', and leading and doubled separators are dropped.
    void TidyFilename();

private:
    char* m_pszText;
    u32 m_uLength;
    u32 m_uSize; // length + 1, or 0 without a text
};
