/*
 * Makes a new GUI object for a numeric type id, with one concrete class behind each id it knows.
 * Pages have their own method, which Create also goes through, so both routes build a page the
 * same way. The caller receives a raw pointer and with it the ownership.
 */
#include "engine/gui/Orvan_GUIMenu_Factory.h"

#include "engine/gui/Orvan_GUIMenu_Element.h"
#include "engine/gui/Orvan_GUIMenu_Element_Animation.h"
#include "engine/gui/Orvan_GUIMenu_Element_Path.h"
#include "engine/gui/Orvan_GUIMenu_Element_StatusText.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_Widget.h"
#include "engine/gui/Orvan_GUIMenu_Widget_AnimatingImage.h"
#include "engine/gui/Orvan_GUIMenu_Widget_ListBox.h"
#include "engine/gui/Orvan_GUIMenu_Widget_ProgressBar.h"
#include "engine/gui/Orvan_GUIMenu_Widget_Slider.h"
#include "engine/gui/Orvan_GUIMenu_Widget_TextBox.h"
#include "engine/gui/Orvan_GUIMenu_Widget_TextListBox.h"

#include <new>

// Gives callers that want a page the page type itself, with no cast from the root class.
Orvan_GUIMenu_Menu_Page* Orvan_GUIMenu_Factory::CreateMenuPage()
{
    return new (std::nothrow) Orvan_GUIMenu_Menu_Page;
}

// The result holds just what its constructor set; content comes later, for example through
// ReadFromChunkStream or Copy. Null can mean an unknown id or a failed allocation, and the caller
// cannot tell which, so it must test the pointer before use.
Orvan_GUIMenu_Root* Orvan_GUIMenu_Factory::Create(u32 uType)
{
    using R = Orvan_GUIMenu_Root;
    switch (uType)
    {
    case R::TYPE_MENU_PAGE:
        return CreateMenuPage();
    case R::TYPE_ELEMENT_IMAGE:
        return new (std::nothrow) Orvan_GUIMenu_Element_Image;
    case R::TYPE_ELEMENT_TEXT:
        // The id is not passed on: this constructor sets m_uType to TYPE_ELEMENT_TEXT itself, so
        // case label and constructor have to agree.
        return new (std::nothrow) Orvan_GUIMenu_Element_Text;
    case R::TYPE_ELEMENT_PATH:
        return new (std::nothrow) Orvan_GUIMenu_Element_Path;
    case R::TYPE_ELEMENT_ANIMATION:
        return new (std::nothrow) Orvan_GUIMenu_Element_Animation;
    case R::TYPE_ELEMENT_STATUS_TEXT:
        return new (std::nothrow) Orvan_GUIMenu_Element_StatusText;
    case R::TYPE_WIDGET_BUTTON:
        return new (std::nothrow) Orvan_GUIMenu_Widget_Button;
    case R::TYPE_WIDGET_CHECKBOX:
        return new (std::nothrow) Orvan_GUIMenu_Widget_CheckBox;
    case R::TYPE_WIDGET_SLIDER:
        return new (std::nothrow) Orvan_GUIMenu_Widget_Slider;
    case R::TYPE_WIDGET_NUMERIC:
        return new (std::nothrow) Orvan_GUIMenu_Widget_Numeric;
    case R::TYPE_WIDGET_TEXTBOX:
        return new (std::nothrow) Orvan_GUIMenu_Widget_TextBox;
    case R::TYPE_WIDGET_TEXTLISTBOX:
        return new (std::nothrow) Orvan_GUIMenu_Widget_TextListBox;
    case R::TYPE_WIDGET_GROUP:
        return new (std::nothrow) Orvan_GUIMenu_Widget_Group;
    case R::TYPE_WIDGET_ANIMIMAGE:
        return new (std::nothrow) Orvan_GUIMenu_Widget_AnimatingImage;
    case R::TYPE_WIDGET_LISTBOX:
        return new (std::nothrow) Orvan_GUIMenu_Widget_ListBox;
    case R::TYPE_WIDGET_LISTBOXENTRY:
        return new (std::nothrow) Orvan_GUIMenu_Widget_ListBoxEntry;
    case R::TYPE_WIDGET_CAROUSEL:
        return new (std::nothrow) Orvan_GUIMenu_Widget_Carousel;
    case R::TYPE_WIDGET_PROGRESSBAR:
        return new (std::nothrow) Orvan_GUIMenu_Widget_ProgressBar;
    // A new class needs a case above, or its id ends here.
    default:
        return nullptr;
    }
}
