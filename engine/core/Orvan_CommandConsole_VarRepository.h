#pragma once
// The console variables: an ordered list (by name, ignoring case) that owns
// them and a name-hash tree that indexes them.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_Value.h"
#include "engine/core/Orvan_TemplateHashTree.h"

class Orvan_CommandConsole_VarRepository
{
public:
    class Var
    {
    public:
        enum TYPE : i32
        {
            TYPE_INVALID = -1,
            TYPE_BOOL = 0,
            TYPE_INT = 1,  // 32-bit storage and limits, signed unless the data says unsigned
            TYPE_FLOAT = 2,
            TYPE_STRING = 3 // wide buffer; the maximum is its capacity with the terminator
        };

        typedef Orvan_CommandConsole_Value::Number Limit;

        struct Data
        {
            void* pValue;
            Limit xMin;
            Limit xMax;
            u32 uFlags; // handed to the restriction hook when non-zero
            // An integer variable over unsigned storage: its value and
            // limits are read, compared and printed as unsigned numbers.
            bool bUnsigned = false;

            // An integer variable's limit as the number it stands for.
            double IntLimitValue(const Limit& xLimit) const
            {
                return bUnsigned ? static_cast<double>(xLimit.u) : static_cast<double>(xLimit.i);
            }
        };

        Orvan_WChar* m_pszName; // owned copy
        char* m_pszHelp;        // owned; no registration sets it
        u8 m_bReadOnly;
        bool* m_pbChanged; // when set, every accepted change stores true here
        TYPE m_eType;
        Orvan_CommandConsole::REMOVE m_eRemove;
        Data m_xData;
        Var* m_pxNext;
    };

    static bool Add(const Orvan_WChar* pszName, Var::TYPE eType, const Var::Data& xData,
                    Orvan_CommandConsole::REMOVE eRemove, bool bNoHandOver);
    static bool Remove(const Orvan_WChar* pszName);
    static bool MakeReadOnly(const Orvan_WChar* pszName);

    // By hash (0 finds nothing) or by narrow name.
    static Var* Find(unsigned int uHash);
    static Var* Find(const char* pszName);

    // The value of a variable of exactly that type, else false, 0, 0.0 or null.
    static bool GetBoolValue(unsigned int uHash);
    static int GetIntValue(unsigned int uHash);
    static float GetFloatValue(unsigned int uHash);
    static const Orvan_WChar* GetUnicodeStringValue(unsigned int uHash);

    // Write through the text path; the result is the success flag.
    static bool SetBoolValue(const char* pszName, bool bValue);
    static bool SetIntValue(const char* pszName, int iValue);
    static bool SetFloatValue(const char* pszName, float fValue);
    static bool SetUnicodeStringValue(const char* pszName, const Orvan_WChar* pszValue);

    // True when the name is a variable that may be written; *pbSuccess tells
    // whether the text was accepted. A refusal prints one line, with the
    // values the variable takes.
    static bool SetValue(const Orvan_WChar* pszName, const Orvan_WChar* pszText, bool* pbSuccess);

    // The values a boolean, integer or float variable takes, for the
    // console's reader.
    static Orvan_CommandConsole_Value::Range RangeOf(const Var& xVar);
    // "Allowed range of NAME: ..." (or the allowed length of a string).
    static std::u16string AllowedLine(const Var& xVar);
    // Prints that line.
    static void PrintAllowedRange(const Var& xVar);

    // Drops the variables registered for the level (Reset) or all (Shutdown).
    static void Reset();
    static void Shutdown();

    static Var* s_pxRoot;
    static Orvan_TemplateHashTree<Var*> s_xVarTree;
};
