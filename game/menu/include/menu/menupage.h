// The two records of the front end: a page and the rows of its item table. Pages and tables are
// static objects (menupages.h); a page points at its table and does not own it. Every change of an
// item at run time goes through GetItem, a change of the copy, and SetItem.
#pragma once

#include "kelvane/containers/lstring.h"

#include <cstdint>

namespace Kelvane_lib {

enum MenuItemType : int32_t {
    MenuItem_Action = 0,
    MenuItem_Toggle = 1,
    MenuItem_OnOff = 2, // value 0 "On" (left), 1 "Off" (right)
    MenuItem_Range = 3,
    MenuItem_YesNo = 4, // value 0 "Yes", 1 "No"
    MenuItem_Busy = 5,
};

enum MenuPageKind : int32_t {
    MenuPage_List = 0,
    MenuPage_Carousel = 1,
    MenuPage_Display = 2,
    MenuPage_Popup = 3,
};

class MenuItem {
public:
    MenuItem() = default;
    MenuItem(int32_t type, const char* name, int32_t value = 0, int32_t max = 0, int32_t min = 0);

    bool IsToggle() const { return type == MenuItem_Toggle || type == MenuItem_OnOff; }

    int32_t type = MenuItem_Action;
    lString itemName;
    int32_t value = 0;
    int32_t max = 0; // inclusive bounds of a range item
    int32_t min = 0;
    lString itemDescription;
    bool hideItem = false;
};

class MenuPage {
public:
    MenuPage(int32_t kind, MenuItem* items, int32_t itemCount);
    MenuPage(const MenuPage&) = delete;
    MenuPage& operator=(const MenuPage&) = delete;

    // Callers pass 0 <= index < itemCount.
    MenuItem GetItem(int index) const;
    void SetItem(int index, const MenuItem& item);

    bool HasItems() const { return items && itemCount > 0; }
    bool IsItemHidden(int index) const;
    void SetItemHidden(int index, bool hidden);
    int32_t GetItemValue(int index) const;
    void SetItemValue(int index, int32_t value);

    int32_t kind;
    int32_t itemCount;
    MenuItem* items; // not owned
    bool active = false;
    lString title;
    uint32_t textColour = 0; // 0xRRGGBB; the renderer adds the alpha
    uint32_t itemColour = 0;
    uint32_t activeColour = 0;
    int32_t selected = 0;
    lString backText;
    lString selectText;
};

} // namespace Kelvane_lib
