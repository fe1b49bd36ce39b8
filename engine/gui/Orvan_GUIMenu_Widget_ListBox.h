#pragma once
// Lists of entries that all look alike. Each entry is a copy of one
// template entry whose elements (texts, images, 3D animations) are filled
// per entry: every frame the list runs, for each element of the template, a
// console command with the entry's index and takes what it prints. The
// first command that fails ends the list. The carousel draws the same list
// with the selected entry in its second row, cycling when it wraps.
//
// The game's side: a population command is a console command given the
// entry index ("%u") as its parameters; it prints one line for its element:
//   text       any text
//   animation  "skin anim flags" (decimal or 0x-hex integers, 0 when missing)
//   image      "texture u0 v0 u1 v1 [x y width height]"
// and reports success (a failed command ends the list at that entry). The
// selection reaches the game as data changes (sender type 2010 or 2012), and
// a click runs the list's commands with the selected index.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/gui/Orvan_GUIMenu_ConsoleBindings.h"
#include "engine/gui/Orvan_GUIMenu_Widget.h"

class Orvan_GUIMenu_Element_Base;
class Orvan_GUIMenu_Widget_ListBox;

class Orvan_GUIMenu_Widget_ListBoxEntry : public Orvan_GUIMenu_Widget_Base
{
public:
    Orvan_GUIMenu_Widget_ListBoxEntry() { m_uType = TYPE_WIDGET_LISTBOXENTRY; }

    void CalculateWorldPos() override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    void ChildIDChanged(u32 uOld, u32 uNew) override;
    u32 AddToThisContainer(Orvan_GUIMenu_Root* pxChild) override;
    bool RemoveFromThisContainer(Orvan_GUIMenu_Root* pxChild) override;
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify*) override { return 0; }

    Orvan_GUIMenu_Widget_ListBox* GetOwner() const { return m_pxOwner; }
    void SetOwner(Orvan_GUIMenu_Widget_ListBox* pxOwner) { m_pxOwner = pxOwner; }

    // Fills this entry's copies of the template's elements for one index;
    // false when a population command failed.
    bool PopulateElements(u32 uIndex, const Orvan_GUIMenu_Widget_ListBoxEntry& xTemplate);
    // This entry's copy of a template element (made or remade as needed).
    Orvan_GUIMenu_Element_Base* GetElementToPopulate(const Orvan_GUIMenu_Element_Base* pxTemplateElement);
    // Apply one printed line to the copy of the element being filled.
    void AddAnimElement(const Orvan_WChar* pszLine);
    void AddImageElement(const Orvan_WChar* pszLine);

    static void AddTextElementCallback(const Orvan_WChar* pszLine);
    static void AddAnimElementCallback(const Orvan_WChar* pszLine);
    static void AddImageElementCallback(const Orvan_WChar* pszLine);

    // Set only while an entry is being filled.
    static Orvan_GUIMenu_Widget_ListBoxEntry* s_pxPopulationEntry;
    static const Orvan_GUIMenu_Widget_ListBoxEntry* s_pxPopulationTemplate;
    static u32 s_uPopulationItem;

private:
    bool IsTemplateOfOwner() const;
    // The template element being filled and this entry's copy of it.
    Orvan_GUIMenu_Element_Base* ElementBeingFilled(u32 uType);

    Orvan_GUIMenu_Widget_ListBox* m_pxOwner = nullptr;
};

class Orvan_GUIMenu_Widget_ListBox : public Orvan_GUIMenu_Widget_Base
{
public:
    static constexpr u32 NO_SELECTION = 0xFFFFFFFF;
    // Entries are made up front, each a copy of the template.
    static constexpr u32 MAX_ENTRIES = 256;

    Orvan_GUIMenu_Widget_ListBox();
    ~Orvan_GUIMenu_Widget_ListBox() override;

    void Render(u32 uMode) override;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    u32 ProcessInputActivity(const Orvan_GUIMenu_Input& xInput) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    void SetName(const char* pszName) override;
    void SetName(const Orvan_String& xName) { SetName(xName.GetText()); }
    u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnClicked(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnRollIn(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollIn(); }
    u32 OnRollOut(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollOut(); }
    u32 OnEnable(const Orvan_Message_GUIMenu_Notify* pxMessage) override { return StandardEnable(pxMessage); }

    u32 GetEntryCount() const { return m_uEntryCount; }
    u32 GetCapacity() const { return m_uCapacity; }
    u32 GetVisibleEntries() const { return m_uVisibleEntries; }
    u32 GetSelection() const { return m_uSelection; }
    // An index at or past the entry count is ignored.
    void SetSelection(u32 uIndex);
    float GetScrollPosition() const { return m_fScrollPosition; }
    float GetEntryPitch() const { return m_fEntryPitch; }
    bool GetWrap() const { return m_bWrap; }
    void SetWrap(bool b) { m_bWrap = b; }
    // Entry uIndex as filled this frame (null past the made entries).
    Orvan_GUIMenu_Widget_ListBoxEntry* GetEntry(u32 uIndex) const
    {
        return uIndex < m_uCapacity && m_ppxEntries ? m_ppxEntries[uIndex] : nullptr;
    }
    Orvan_GUIMenu_Widget_ListBoxEntry& GetTemplate() { return m_xTemplate; }
    const Orvan_GUIMenu_Widget_ListBoxEntry& GetTemplate() const { return m_xTemplate; }
    // The population command of a template element, by the element's id.
    Orvan_GUIMenu_ConsoleCmd* GetPopulationCommand(u32 uElementID) const
    {
        return m_xPopulationCommands.GetDataByHash(uElementID, true);
    }
    Orvan_TemplateHashTree<Orvan_GUIMenu_ConsoleCmd>& GetPopulationCommands() { return m_xPopulationCommands; }

protected:
    // Draws entry uIndex at row offset fY, Focused when it is the selection.
    void RenderEntry(u32 uIndex, float fY, u32 uMode);
    void FocusOnSelected();

    u32 m_uSelection = 0;
    u32 m_uEntryCount = 0;
    u32 m_uCapacity = 0;
    u32 m_uVisibleEntries = 1;
    float m_fEntryPitch = 0.0f;
    float m_fScrollPosition = 0.0f;
    bool m_bWrap = false;

private:
    bool MakeEntries();
    void FreeEntries();
    void MoveSelection(bool bUp);

    float m_fFrameTime = 0.0f;
    AutoRepeat m_xRepeat;
    Orvan_GUIMenu_Widget_ListBoxEntry m_xTemplate;
    Orvan_GUIMenu_Widget_ListBoxEntry** m_ppxEntries = nullptr;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fScrollTarget = 0.0f;
    Orvan_GUIMenu_CommandManager m_xCommands;
    Orvan_TemplateHashTree<Orvan_GUIMenu_ConsoleCmd> m_xPopulationCommands;
};

class Orvan_GUIMenu_Widget_Carousel : public Orvan_GUIMenu_Widget_ListBox
{
public:
    Orvan_GUIMenu_Widget_Carousel() { m_uType = TYPE_WIDGET_CAROUSEL; }

    void Render(u32 uMode) override;
};
