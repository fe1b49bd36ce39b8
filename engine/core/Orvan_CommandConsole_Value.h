#pragma once
// The console's one reader of numbers and booleans: a variable's value and a
// command's parameter are both read here, against the values they may take,
// and a refusal names those values in the same words for both.
#include "engine/core/Orvan_Types.h"

#include <string>

class Orvan_CommandConsole_Value
{
public:
    enum KIND : u8
    {
        KIND_BOOL,
        KIND_INT,  // 32-bit signed
        KIND_UINT, // 32-bit unsigned
        KIND_FLOAT
    };

    // A value or a limit, as its kind stores it (a boolean as 0 or 1 in u).
    union Number
    {
        i32 i;
        f32 f;
        u32 u;
    };

    // What a value may be: its kind and, for a number, its range (both ends
    // included).
    struct Range
    {
        KIND eKind;
        Number xMin;
        Number xMax;
    };

    enum RESULT : u8
    {
        TAKEN,
        EMPTY,        // no word at all
        NOT_A_VALUE,  // a word that is no number (or no boolean)
        NEGATIVE,     // a number below 0 for an unsigned kind
        OUT_OF_RANGE, // a number outside the range
        MORE_WORDS    // a value followed by more words
    };

    // Reads the whole text, blanks around it skipped, as one value of the
    // range's kind. A number is taken however it is written: any leading
    // zeros, a sign, an integer also as 0x and hexadecimal digits, a float
    // with an optional fraction, exponent and trailing f (rounded as the
    // float it is stored in; -0 is 0). However many digits it has, a number outside the
    // range is refused, never cut or wrapped into it. A boolean is true or
    // false in any case, or a number that is 0 or 1. *pxOut is written only
    // when the value is taken.
    static RESULT Read(const Orvan_WChar* pszText, const Range& xRange, Number* pxOut);

    // The values the range allows, as refusals and help give them:
    // "true or false (can also use 0 or 1)", "[-5,5]", "[0.0,2.0]" (a float
    // limit with as many decimals as it needs, at least one).
    static std::u16string Allowed(const Range& xRange);
    // "Allowed range of NAME: " and those values, as variables and
    // commands alike say it.
    static std::u16string AllowedLine(const Orvan_WChar* pszName, const Range& xRange);

    static Range BoolRange();
    static Range IntRange(i32 iMin, i32 iMax);
    static Range UIntRange(u32 uMin, u32 uMax);
    static Range FloatRange(f32 fMin, f32 fMax);
};
