#pragma once
// The command console's public face. Every subsystem registers its tuning
// values as console variables and its actions as console commands here, by
// wide name; names are case-insensitive, and commands and variables share one
// name space. Printf is the engine's line printer.
#include "engine/core/Orvan_Types.h"
#include "engine/input/Orvan_UserInput.h"

#include <cmath>

class Orvan_CommandConsole_IO;

// What a command's parameter may be. A number outside [dMin,dMax] (both
// included, and within what the handler's type holds) is refused in a line
// before the handler runs; so is a line without the parameter when the
// command needs one.
struct Orvan_CommandConsole_Parameter
{
    double dMin = -HUGE_VAL;
    double dMax = HUGE_VAL;
    bool bNeeded = false;
};

class Orvan_CommandConsole
{
public:
    // When an entry goes away.
    enum REMOVE : u32
    {
        REMOVE_AT_SHUTDOWN = 0, // lives until shutdown
        REMOVE_AT_RESET = 1     // dropped with the level's data
    };

    static void EarlyInitialise();
    static void LateInitialise();
    static void Reset();
    static void Shutdown();

    typedef Orvan_CommandConsole_Parameter Parameter;

    // Commands: the handler's signature selects its type. One without a
    // parameter refuses a line that gives it one.
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(bool), REMOVE eRemove, unsigned int uFlags);
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(bool, bool, bool), REMOVE eRemove,
                       unsigned int uFlags, const Parameter& xParameter = Parameter());
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(unsigned int, bool, bool), REMOVE eRemove,
                       unsigned int uFlags, const Parameter& xParameter = Parameter());
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(const char*, bool, bool), REMOVE eRemove,
                       unsigned int uFlags, const Parameter& xParameter = Parameter());
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(const Orvan_WChar*, bool, bool), REMOVE eRemove,
                       unsigned int uFlags, const Parameter& xParameter = Parameter());

    // Variables point at their owner's storage.
    static bool AddVar(const Orvan_WChar* pszName, bool* pbValue, REMOVE eRemove, unsigned int uFlags);
    static bool AddVar(const Orvan_WChar* pszName, int* piValue, int iMin, int iMax, REMOVE eRemove, unsigned int uFlags);
    // An integer variable whose value and limits are unsigned numbers.
    static bool AddVar(const Orvan_WChar* pszName, unsigned int* puValue, unsigned int uMin, unsigned int uMax,
                       REMOVE eRemove, unsigned int uFlags);
    static bool AddVar(const Orvan_WChar* pszName, float* pfValue, float fMin, float fMax, REMOVE eRemove,
                       unsigned int uFlags);

    static bool RemoveCmd(const Orvan_WChar* pszName);
    static bool RemoveVar(const Orvan_WChar* pszName);
    static bool MakeVarReadOnly(const Orvan_WChar* pszName);

    // The key of a name: the name hash of its narrow form (first 127 characters).
    static u32 GetNameKey(const Orvan_WChar* pszName);

    // Supplied by the game: whether an entry with non-zero flags may be used.
    static bool Project_CheckRestrictions(unsigned int uFlags, bool bIsCommand);

    // One message line, trailing white space removed. Standard output gets
    // it whole, however long; the on-screen ring keeps what its lines hold.
    // Formats are always the caller's own constants: text from outside is
    // printed as the argument of "%s".
    static void Printf(const Orvan_WChar* pszFormat, ...);
    static void Printf(const char* pszFormat, ...);
    // Whether the verbose lines are wanted (--verbose, or Debug.Verbose).
    static bool IsVerbose();
    // While one lives, the lines this thread prints go to pfnCatch instead
    // (the lines it prints itself go on where lines went without it); the
    // catcher before it is back when it goes. A PassBy lets this thread's
    // lines past any catcher while it lives.
    class CatchLines
    {
    public:
        explicit CatchLines(void (*pfnCatch)(const Orvan_WChar*));
        ~CatchLines();
        CatchLines(const CatchLines&) = delete;
        CatchLines& operator=(const CatchLines&) = delete;

        class PassBy
        {
        public:
            PassBy();
            ~PassBy();
            PassBy(const PassBy&) = delete;
            PassBy& operator=(const PassBy&) = delete;

        private:
            void (*m_pfnBefore)(const Orvan_WChar*);
        };

    private:
        void (*m_pfnBefore)(const Orvan_WChar*);
    };
    static void DefaultExecuteOutputCallback(const Orvan_WChar* pszText);
    // Sees every line that reaches the console's output, whole, and null
    // when the output is cleared (while the console's lock is held); returns
    // the one it replaces.
    typedef void (*LineObserver)(const Orvan_WChar* pszLine);
    static LineObserver SetLineObserver(LineObserver pfnObserver);
    // The ring of the last 64 lines: line i of the ring is ppLines[i];
    // the oldest is at *puFirst. Null arguments are skipped.
    static void GetOutputBfrInfo(const Orvan_WChar* const** pppLines, unsigned int* puFirst, unsigned int* puCount);
    // The input line and its cursor; the text stays as it is while the
    // console's lock is held.
    static void GetInputBfrInfo(const Orvan_WChar** ppszInput, unsigned int* puCursor);

    // Runs one line: a command, or a variable shown or set. True when the
    // line named a command or a variable; a line over MOST_LINE_BYTES is
    // refused in a line. *pbResult (may be null) gets the
    // command's own result, the success of a write, or whether a shown
    // variable exists. While the line runs, pfnOutput (may be null) receives
    // the printed lines instead of the console.
    static bool Execute(const Orvan_WChar* pszLine, bool* pbResult, void (*pfnOutput)(const Orvan_WChar*));
    // False when Execute would call the line's name unknown (no command or
    // variable of that name, nor a value kept for a variable to come); true
    // for a line Execute runs nothing of (empty, a comment).
    static bool KnowsNameOf(const Orvan_WChar* pszLine);

    // Once per frame: the toggle, the line timers and the output object.
    static void Update();
    // After the HUD and the menus.
    static void Render();
    static bool IsConsoleDown();
    // Editing of the input line while the console is down: a typed
    // character goes in at the cursor (up to MOST_INPUT_CHARACTERS; one line
    // says once that what is typed past them is not kept); the editing keys move the cursor,
    // delete, browse the history, or run the line (echoed and kept in the
    // history). Nothing happens while the console is up.
    static void KeyPressedCallback(ORVAN_KEYID eKey);
    static void TypeCharacter(Orvan_WChar c);

    // Forwarded to the output object.
    static void SetBorderX(float fBorder);
    static void SetFontScale(float fScale);
    static void SetTexture(int iTexture);
    static void SetBackgroundColour(unsigned int uColour);
    // The output object, or null outside start-up and shutdown.
    static Orvan_CommandConsole_IO* GetIO();

    // The console's look on this platform.
    static void Platform_Initialise();
    // Every line that reaches the console's own output passes here too (the
    // host shows it on standard output).
    static void Platform_Output(const Orvan_WChar* pszText);

    // Supplied by the game.
    static Orvan_CommandConsole_IO* Project_CreateIO();
    static bool Project_OnConsoleUp();
    static bool Project_OnConsoleDown();
    static bool Project_IsConsoleToggled();
    // The console key's value in the user input when the keyboard marks a
    // press with the console the player saw (any other non-zero value
    // toggles whatever the console is by then).
    enum : u8
    {
        CONSOLE_KEY_CLOSES = 2,
        CONSOLE_KEY_OPENS = 3
    };

    // Built-in commands that reach the output object.
    static bool ConsoleCmd_SetBorder(float fBorder, bool bNoParameter, bool bHelp);
    static bool ConsoleCmd_SetFont(int iHandle, bool bNoParameter, bool bHelp);

    // Held while the registry or the output ring is used: the level-loading
    // thread registers variables while the main thread reads them.
    class Lock
    {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };

    enum
    {
        // The most a line may hold, as UTF-8, wherever it comes from (typed,
        // piped, an argument, a page): a longer one is refused whole, in a
        // line, and nothing of it runs.
        MOST_LINE_BYTES = 1024,
        // What the typed line holds: enough to be refused whole when run.
        MOST_INPUT_CHARACTERS = 4 * MOST_LINE_BYTES,
        // A line of the output ring.
        LINE_LENGTH = 128,
        NUM_LINES = 64,
        NUM_LINE_TIMERS = 14,
        NUM_HISTORY_LINES = 8
    };
};
