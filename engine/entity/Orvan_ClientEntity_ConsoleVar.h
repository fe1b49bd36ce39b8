#pragma once
// The client half of a console-variable entity: it names a console variable
// and registers it (keeping the value in its own storage) or adopts the one
// code registered, and applies change messages (set, add, multiply, toggle)
// to it. It hands an owned variable to another entity of the same name, or
// to code, rather than let it die with the level.
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_ClientEntity_ConsoleVar : public Orvan_Entity_Client
{
public:
    static constexpr u16 CLASS_ID = 74;
    static constexpr u16 MSG_CHANGE = 0x58;
    // Longest name a record may hold, terminator included.
    static constexpr u32 MAX_NAME_BYTES = 256;

    enum TYPE : i32
    {
        TYPE_NONE = -1,
        TYPE_BOOL = 0,
        TYPE_INT = 1,
        TYPE_FLOAT = 2,
    };
    enum OPERATION : u32
    {
        OP_SET = 0,
        OP_ADD = 1,
        OP_MULTIPLY = 2,
        OP_TOGGLE = 3,
    };

    explicit Orvan_ClientEntity_ConsoleVar(unsigned int uGUID);
    ~Orvan_ClientEntity_ConsoleVar() override;

    // From a level's entity chunk: the half, then its record; null when the
    // record was refused.
    static Orvan_ClientEntity_ConsoleVar* Create(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The 8-byte payload of a change: operation word, f32 operand.
    void HandleMessage_Change(const u8* pPayload);
    // Version, the server part (dropped), then the tail; the variable is
    // registered or adopted once it is read.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void AddConsoleVar();
    Orvan_CommandConsole_VarRepository::Var::Data GetDefaultData(TYPE eType);

    // Offered a code registration of a name that already exists: true when a
    // level entity's variable of that name now takes the caller's storage.
    static bool TransferConsoleVarToCode(const Orvan_WChar* pszName, Orvan_CommandConsole_VarRepository::Var::TYPE eType,
                                         const Orvan_CommandConsole_VarRepository::Var::Data& xData,
                                         Orvan_CommandConsole::REMOVE eRemove);
    // Hands an owned variable, with its value's bits, to another entity of that name.
    static bool TransferConsoleVar(unsigned int uNameHash, u32 uValueBits);

    // The record after the version and the server part, as both halves
    // describe it: from version 0 the type and the name (a length with the
    // terminator, 0 for none, then the text padded to 4 bytes), from
    // version 1 the tracked entity and the options. A name longer than
    // MAX_NAME_BYTES refuses the record.
    struct Record
    {
        i32 iType = TYPE_NONE;
        char acName[MAX_NAME_BYTES + 1] = {};
        u32 uTrackedEntity = NO_GUID;
        u32 uOptions = 0;
    };
    static void DescribeTail(Orvan_RecordCodec& rxRecord, i32 iVersion, Record& rxTail);

    // r(x): the nearest integer, halves away from zero.
    static double Round(double dValue);

    const char* GetName() const { return m_pszName; }
    u32 GetNameHash() const { return m_uNameHash; }
    bool OwnsVariable() const { return m_bOwnsVariable; }
    TYPE GetType() const { return m_eType; }

    static Orvan_Hashed_List<Orvan_ClientEntity_ConsoleVar> s_xList;

private:
    // The name widened for the console.
    void WideName(Orvan_WChar* pszOut, u32 uCapacity) const;

    char* m_pszName = nullptr;
    u32 m_uNameHash = 0;
    bool m_bOwnsVariable = false;
    TYPE m_eType = TYPE_NONE;
    // The storage of an owned variable: bool, i32 or f32.
    union
    {
        bool b;
        i32 i;
        f32 f;
        u32 u;
    } m_xValue = {};
};
