#pragma once
// The console commands: an ordered list (by name, ignoring case) that owns
// the nodes and a name-hash tree that indexes them.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_Value.h"
#include "engine/core/Orvan_TemplateHashTree.h"

class Orvan_CommandConsole_CmdList
{
public:
    // The handler's signature; every handler returns bool. The trailing
    // bools are (no parameter given, print usage instead of acting).
    enum CMDTYPE : u32
    {
        CMD_HELP_ONLY = 0, // (bool help)
        CMD_BOOL = 1,
        CMD_INT = 2,
        CMD_UINT = 3,
        CMD_FLOAT = 4,
        CMD_TEXT = 5,
        CMD_WIDE_TEXT = 6
    };

    // One code pointer whose meaning the command's type selects.
    class CmdFn
    {
    public:
        typedef bool (*Type0)(bool);
        typedef bool (*Type1)(bool, bool, bool);
        typedef bool (*Type2)(int, bool, bool);
        typedef bool (*Type3)(unsigned int, bool, bool);
        typedef bool (*Type4)(float, bool, bool);
        typedef bool (*Type5)(const char*, bool, bool);
        typedef bool (*Type6)(const Orvan_WChar*, bool, bool);

        template <typename F>
        explicit CmdFn(F pfn) : m_pfnCode(reinterpret_cast<void (*)()>(pfn))
        {
        }
        bool IsNull() const { return m_pfnCode == nullptr; }
        template <typename F>
        F As() const
        {
            return reinterpret_cast<F>(m_pfnCode);
        }

    private:
        void (*m_pfnCode)();
    };

    class Node
    {
    public:
        const Orvan_WChar* m_pszName; // the caller's constant, not copied
        CMDTYPE m_eType;
        CmdFn m_xHandler;
        Orvan_CommandConsole::REMOVE m_eRemove;
        u32 m_uFlags;
        Node* m_pxNext;
        // The values a number or boolean parameter may take (what the
        // handler's type holds unless the registration narrowed it), and
        // whether a line must give one.
        Orvan_CommandConsole_Value::Range m_xRange;
        bool m_bNeedsParameter;
    };

    static bool Add(const Orvan_WChar* pszName, CMDTYPE eType, const CmdFn& xHandler,
                    Orvan_CommandConsole::REMOVE eRemove, unsigned int uFlags,
                    const Orvan_CommandConsole::Parameter& xParameter = Orvan_CommandConsole::Parameter());
    // "Allowed range of NAME: ..." for a command that takes a number or a
    // boolean; empty for any other.
    static std::u16string AllowedLine(const Node& xNode);
    static bool Remove(const Orvan_WChar* pszName);
    // By key, or with bPrefix the first command in list order whose name
    // begins with pszName (ignoring case).
    static Node* Find(const Orvan_WChar* pszName, bool bPrefix);
    static Node* Find(unsigned int uHash);

    // Runs the named command with its parameter text, or asks it for its
    // usage (bHelp). False when no such command exists. A parameter the
    // command does not take (a number out of its range, a word for a number,
    // more than one word, any word for a command without a parameter) or
    // one missing is refused in one line, and the handler is not called.
    static bool Exec(const Orvan_WChar* pszName, const Orvan_WChar* pszParameter, bool bHelp, bool* pbResult);

    static void Reset();
    static void Shutdown();

    static Node* s_pxRoot;
    static Orvan_TemplateHashTree<Node*> s_xNodeTree;
};
