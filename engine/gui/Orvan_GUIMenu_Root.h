/*
 * Declares the common state and behaviour from which pages, elements and widgets are derived.
 * Objects form a tree: a container holds owning pointers to its children and each child points
 * back to its parent. Update, input, hit tests and loading are virtual, and derived classes extend
 * them while this class supplies the walk over the children. Local positions are the source and
 * world positions a stored result, so code that changes the first must have the second
 * recalculated.
 */
#pragma once
// The base of every GUI object: type and id, name, positions, colour, flags,
// children, display conditions, the condition variables that hide it, its
// modifiers and animators, and the record framework that reads GUI files.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/gui/Orvan_GUIMenu_ConsoleBindings.h"
#include "engine/gui/Orvan_GUIMenu_Types.h"

class Orvan_Chunk_Stream;
class Orvan_GUIMenu_Modifier;
class Orvan_GUIMenu_Animator;
class Orvan_GUIMenu_Menu_Page;

class Orvan_GUIMenu_Root
{
public:
    // These numbers stand in the GUI files, so they must keep their values. The PART values mark
    // the sections inside an object's record, each with a version of its own, and serve as keys
    // for CheckVersionNumber.
    enum Orvan_GUIMenu_Object_Type : u32
    {
        TYPE_ROOT = 0,
        TYPE_MENU_PAGE = 1,
        TYPE_ELEMENT_IMAGE = 1001,
        TYPE_ELEMENT_TEXT = 1002,
        TYPE_ELEMENT_PATH = 1003,
        TYPE_ELEMENT_ANIMATION = 1004,
        TYPE_ELEMENT_STATUS_TEXT = 1005,
        TYPE_WIDGET_BUTTON = 2001,
        TYPE_WIDGET_CHECKBOX = 2002,
        TYPE_WIDGET_SLIDER = 2003,
        TYPE_WIDGET_TEXTBOX = 2004,
        TYPE_WIDGET_TEXTLISTBOX = 2005,
        TYPE_WIDGET_GROUP = 2006,
        TYPE_WIDGET_ANIMIMAGE = 2007,
        TYPE_WIDGET_PROGRESSBAR = 2008,
        TYPE_WIDGET_NUMERIC = 2009,
        TYPE_WIDGET_LISTBOX = 2010,
        TYPE_WIDGET_LISTBOXENTRY = 2011,
        TYPE_WIDGET_CAROUSEL = 2012,
        PART_ROOT = 10001,
        PART_ELEMENT_BASE = 10002,
        PART_WIDGET_BASE = 10003,
    };

    // Object flags.
    enum : u32
    {
        // The bits are read from the files straight into m_uFlags, so their values are fixed too.
        FLAG_REPORT_ON_DEINIT = 64,
        FLAG_REPORT_CHANGES = 128,
        FLAG_HIDDEN = 256,
        // Remembers the condition's last result, which Update compares with the new one;
        // FLAG_HIDDEN is the one IsHidden reports.
        FLAG_HIDDEN_BY_CONDITION = 512,
        FLAG_NO_WIDESCREEN_OFFSET = 16384,
    };

    // The newest Root part CheckVersionNumber accepts; raise it together with
    // Orvan_GUIMenu_Root::ReadFromChunkStream.
    static constexpr u32 ROOT_PART_VERSION = 11;
    static constexpr u32 CONTAINER_GROWTH = 5;

    Orvan_GUIMenu_Root() = default;
    virtual ~Orvan_GUIMenu_Root();
    // Copying is barred because two objects would then delete the same children; Copy transfers
    // the settings that may be shared.
    Orvan_GUIMenu_Root(const Orvan_GUIMenu_Root&) = delete;
    Orvan_GUIMenu_Root& operator=(const Orvan_GUIMenu_Root&) = delete;

    virtual void Render(u32 uMode) = 0;
    virtual void Update(float fFrameTime);
    virtual void Copy(const Orvan_GUIMenu_Root* pxSource);
    virtual u32 ProcessInputActivity(const Orvan_GUIMenu_Input&) { return 0; }
    virtual u32 HandleMessage(const Orvan_Message_GUIMenu_Notify*) { return 0; }
    // A derived class may return a position that differs from m_xLocalPos; CalculateWorldPos uses
    // what this returns.
    virtual Orvan_Vector_3 GetLocalPos() const { return m_xLocalPos; }
    virtual void SetLocalPos(float x, float y, float z);
    void SetLocalPos(const Orvan_Vector_3& x) { SetLocalPos(x.x, x.y, x.z); }
    Orvan_Vector_3 GetWorldPos() const { return m_xWorldPos; }
    void GetWorldPos(float* pfX, float* pfY, float* pfZ) const;
    // Lasts just until the next CalculateWorldPos, which a change to the parent also triggers.
    // Children are not moved.
    void SetWorldPos(float x, float y, float z) { m_xWorldPos = Orvan_Vector_3(x, y, z); }
    // An override of GetLocalPos that adds animation needs one here as well, or the two positions
    // are the same.
    virtual Orvan_Vector_3 GetNonAnimatedLocalPos() const { return GetLocalPos(); }
    virtual Orvan_GUIMenu_Root* FindSelectableWidgetAtPos(const Orvan_Vector_2& xPos);
    virtual bool ContainsPos(const Orvan_Vector_2& xPos) const;
    virtual void CalculateWorldPos();
    void RecurseCalcWorldPosOnChildren();
    // An override must still set FLAG_HIDDEN_BY_CONDITION, or Update sees a change on each frame.
    virtual void SetHiddenByConditionVar(bool bHidden) { ChangeFlag(FLAG_HIDDEN_BY_CONDITION, bHidden); }
    // Reads the Root part and joins the container (when one is given).
    virtual void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion);
    // Called by a child's GenerateHashID with the old id and then the new one.
    virtual void ChildIDChanged(u32, u32) {}
    virtual void SetName(const char* pszName);
    virtual void ForceGenerateAllSubIDs();
    virtual u32 Whisper(const Orvan_Message_GUIMenu_Notify*) { return 0; }
    virtual void TextInputEnded() {}
    virtual u32 AddToThisContainer(Orvan_GUIMenu_Root* pxChild);
    // A derived container that presents other items must override this together with
    // GetContainerItem, as the searches by id and name use the pair.
    virtual u32 GetContainerCount() const { return m_uChildCount; }
    virtual Orvan_GUIMenu_Root* GetContainerItem(u32 uIndex) const
    {
        return uIndex < m_uChildCount ? m_ppxChildren[uIndex] : nullptr;
    }
    virtual bool RemoveFromThisContainer(Orvan_GUIMenu_Root* pxChild);
    // Makes room when the array is full, so the call can change the capacity.
    bool IsContainerFull();
    bool IsContainerEmpty() const { return m_uChildCount == 0; }
    u32 GetTranslucencyMode() const { return m_uTranslucencyMode; }
    void SetTranslucencyMode(u32 uMode) { m_uTranslucencyMode = uMode; }
    virtual float GetLongestAnimatorDuration(u32 uMask) const;

    u32 GetType() const { return m_uType; }
    // Goes by the number range 2000 to 3999, so a new widget type must be numbered inside it.
    bool IsWidget() const { return m_uType >= 2000 && m_uType <= 3999; }
    u32 GetFlags() const { return m_uFlags; }
    // True when at least one bit of uMask is set, not necessarily all of them.
    bool GetFlag(u32 uMask) const { return (m_uFlags & uMask) != 0; }
    void ChangeFlag(u32 uMask, bool bSet) { m_uFlags = bSet ? (m_uFlags | uMask) : (m_uFlags & ~uMask); }
    bool IsActionEnabled(u32 uMask) const { return GetFlag(uMask); }
    const Orvan_RGBA& GetColour() const { return m_xColour; }
    void SetColour(const Orvan_RGBA& x) { m_xColour = x; }
    void SetColour(u32 uRGBA);
    Orvan_GUIMenu_Root* GetParent() const { return m_pxParent; }
    Orvan_GUIMenu_Root* FindOwnerMenu() const;
    u32 GetID() const { return m_uID; }
    // Unlike GenerateHashID, this does not tell the parent.
    void SetID(u32 uID) { m_uID = uID; }
    void GenerateHashID();
    const Orvan_String& GetName() const { return m_xName; }
    u32 GetNameHash() const { return m_uNameHash; }
    Orvan_GUIMenu_Root* FindContainerObject(u32 uID) const;
    Orvan_GUIMenu_Root* FindContainerItemByID(u32 uID) const;
    Orvan_GUIMenu_Root* FindContainerItemByLocalName(const char* pszName) const;
    bool IsDisplayConditionMet(int iValue) const;
    void AddDisplayCondition(i32 iValue, u32 uComparison);
    Orvan_Vector_3 GetNonAnimatedWorldPos() const;
    u32 GetModifierCount() const { return m_uModifierCount; }
    Orvan_GUIMenu_Modifier* GetModifier(u32 uIndex) const
    {
        return uIndex < m_uModifierCount ? m_ppxModifiers[uIndex] : nullptr;
    }
    void CopyModifiers(const Orvan_GUIMenu_Root& xSource);
    u32 GetAnimatorCount() const { return m_uAnimatorCount; }
    Orvan_GUIMenu_Animator* GetAnimator(u32 uIndex) const
    {
        return uIndex < m_uAnimatorCount ? m_ppxAnimators[uIndex] : nullptr;
    }
    void CopyAnimators(const Orvan_GUIMenu_Root& xSource);
    // Takes ownership (code-built objects and tests).
    bool AddModifier(Orvan_GUIMenu_Modifier* pxModifier);
    // Takes ownership in the same way as AddModifier, also when it returns false.
    bool AddAnimator(Orvan_GUIMenu_Animator* pxAnimator);
    void RecurseRestartAnimators();
    Orvan_GUIMenu_ConditionVarManager& GetConditionVars() { return m_xConditionVars; }
    bool IsHidden() const { return GetFlag(FLAG_HIDDEN); }

    // The record framework.
    static u32 ReadVersionNumber(Orvan_Chunk_Stream& rxStream);
    // The version, or 0xFFFFFFFF (type 0) when the pair is refused.
    static u32 ReadLocalChunkHeader(Orvan_Chunk_Stream& rxStream, u32& ruType);
    static bool CheckVersionNumber(u32 uVersion, u32 uType);
    u32 ReadAllChildObjects(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer);
    u32 ReadChildObject(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer);
    // A new object of a type (null for types without one).
    static Orvan_GUIMenu_Root* CreateByType(u32 uType);

protected:
    bool GrowChildren();
    // Appends a child (growing the array by five) and becomes its parent.
    bool AppendChild(Orvan_GUIMenu_Root* pxChild);
    // The source of a copy when it is another object of this one's type.
    template <typename T> const T* SameTypeSource(const Orvan_GUIMenu_Root* pxSource) const
    {
        // Equal type numbers are what makes the cast valid, so T must be the class that uses this
        // object's m_uType. Null means there is nothing to copy.
        return pxSource && pxSource != this && pxSource->m_uType == m_uType ? static_cast<const T*>(pxSource)
                                                                              : nullptr;
    }

    // Derived classes set their own type here; IsWidget and SameTypeSource depend on it.
    u32 m_uType = TYPE_ROOT;
    Orvan_Vector_3 m_xLocalPos = {0.0f, 0.0f, 0.0f};
    // Stored result of CalculateWorldPos, out of date after a direct write to m_xLocalPos.
    Orvan_Vector_3 m_xWorldPos = {0.0f, 0.0f, 0.0f};
    Orvan_RGBA m_xColour = {1.0f, 1.0f, 1.0f, 1.0f};
    // Owned. The first m_uChildCount entries are the children in order, and the count never
    // exceeds m_uChildCapacity; the modifier and animator arrays below follow the same rule.
    Orvan_GUIMenu_Root** m_ppxChildren = nullptr;
    u32 m_uChildCount = 0;
    u32 m_uChildCapacity = 0;
    struct DisplayCondition
    {
        i32 iValue;
        u32 uComparison;
    };
    DisplayCondition m_axDisplayConditions[2] = {};
    u32 m_uDisplayConditionCount = 0;
    // Hash of the name alone, while m_uID is read from the file or made from the whole path.
    u32 m_uNameHash = 0;
    Orvan_String m_xName;
    u32 m_uTranslucencyMode = 1;
    Orvan_GUIMenu_ConditionVarManager m_xConditionVars;
    u32 m_uFlags = 0;
    Orvan_GUIMenu_Modifier** m_ppxModifiers = nullptr;
    u32 m_uModifierCount = 0;
    u32 m_uModifierCapacity = 0;
    Orvan_GUIMenu_Animator** m_ppxAnimators = nullptr;
    u32 m_uAnimatorCount = 0;
    u32 m_uAnimatorCapacity = 0;
    u32 m_uID = 0;
    // Not owned. Null for the top of a tree, which is where the upward walks stop.
    Orvan_GUIMenu_Root* m_pxParent = nullptr;
};
