/*
 * Gives pages checked access to a row table that they point to but do not copy, so the table must
 * outlive the page.
 */
#include "menu/menupage.h"

#include "kelvane/platform/lassert.h"

namespace Kelvane_lib {

MenuItem::MenuItem(int32_t type, const char* name, int32_t value, int32_t max, int32_t min)
    : type(type), itemName(name), value(value), max(max), min(min)
{
}

// A null table forces the count to zero, so no index passes the range checks.
MenuPage::MenuPage(int32_t kind, MenuItem* items, int32_t itemCount)
    : kind(kind), itemCount(items ? itemCount : 0), items(items)
{
}

// Returns a copy; changing it leaves the page alone until SetItem writes it back, as the setters
// below do.
MenuItem MenuPage::GetItem(int index) const
{
    L_DEBUG_ASSERT(index >= 0 && index < itemCount, "MenuPage::GetItem: index outside the table");
    return items[index];
}

void MenuPage::SetItem(int index, const MenuItem& item)
{
    L_DEBUG_ASSERT(index >= 0 && index < itemCount, "MenuPage::SetItem: index outside the table");
    items[index] = item;
}

bool MenuPage::IsItemHidden(int index) const { return GetItem(index).hideItem; }

void MenuPage::SetItemHidden(int index, bool hidden)
{
    MenuItem item = GetItem(index);
    item.hideItem = hidden;
    SetItem(index, item);
}

int32_t MenuPage::GetItemValue(int index) const { return GetItem(index).value; }

void MenuPage::SetItemValue(int index, int32_t value)
{
    MenuItem item = GetItem(index);
    item.value = value;
    SetItem(index, item);
}

} // namespace Kelvane_lib
