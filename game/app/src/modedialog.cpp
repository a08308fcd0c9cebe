/*
 * Lets the player pick a display mode from a list and hands the choice to the caller. The
 * renderer's surface descriptions become m_Modes; FillList shows those the check box allows and
 * notes in m_RowModes which mode each row stands for. OnSelectionChanged copies the selected row's
 * mode into m_Chosen, which OnOK saves before it ends the dialog. RunModeDialog reads m_Chosen
 * after the window is gone, which works because the dialog object outlives its window.
 * RegisterModeDialog has to run first, as it supplies the dialog template and the hook.
 */
#include "modedialog.h"

#include "gametitle.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/platform/llog.h"
#include "kelvane/render/lrender.h"

namespace Kelvane_lib {

namespace {

// Dialog resource 102, in dialog units.
const compat::DialogItemTemplate kModeDialogItems[] = {
    {WC_BUTTONA, "Start", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 171, 220, 50, 14},
    {WC_BUTTONA, "Exit", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 224, 220, 50, 14},
    {WC_BUTTONA, "Video Mode Selection", -1, BS_GROUPBOX, 0, 7, 7, 267, 208},
    {WC_BUTTONA, "Full screen", CModeDlg::kFullScreenBox, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 217, 20, 47, 10},
    {WC_LISTVIEWA, "", CModeDlg::kModeList, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
     0, 15, 34, 252, 170},
};

const compat::DialogTemplate kModeDialog = {
    DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    282,
    241,
    kGameTitle,
    "MS Shell Dlg",
    8,
    kModeDialogItems,
    sizeof kModeDialogItems / sizeof kModeDialogItems[0],
};

// The position is the column number: FillList writes its texts to columns 0 to 4 in this order, so
// both must change together.
const char* const kColumnTitles[] = {"Resolution", "Colour Bits", "Depth Bits", "Windowed", "Full Screen"};

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

bool Allowed(const CModeDlg::RenderMode& mode, bool fullScreen)
{
    return fullScreen ? mode.m_bFullScreen : mode.m_bWindowed;
}

// Sets a cell of a row that is already in the list. The cast is needed because the structure also
// serves for reading text; here the control only reads it.
void SetText(HWND list, int row, int column, const char* text)
{
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

} // namespace

CModeDlg::CModeDlg(const char* localFile, const char* defaultFile)
    : ModalDialog(IDD), m_LocalFile(localFile), m_DefaultFile(defaultFile)
{
    m_Modes.Clear();
    m_RowModes.Clear();
    m_Chosen.m_bValid = false;
    // The result can be ignored here, because OnInitDialog loads again and acts on a failure.
    LoadSettings(&m_Loaded);
}

CModeDlg::~CModeDlg()
{
    m_Modes.Reset();
    m_RowModes.Reset();
}

BOOL CModeDlg::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (uMsg) {
    case WM_INITDIALOG: result = OnInitDialog(); return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Item changes also arrive for focus moves and for the row losing the selection, so
        // OnSelectionChanged asks the list for its current state and takes nothing from the
        // notification.
        if (!header || header->idFrom != static_cast<UINT_PTR>(kModeList) || header->code != LVN_ITEMCHANGED)
            return FALSE;
        OnSelectionChanged();
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: OnOK(); return TRUE;
        case IDCANCEL: EndDialog(IDCANCEL); return TRUE;
        case kFullScreenBox: FillList(); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE: EndDialog(IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

// Adds two entries for each new combination of width, height and colour depth. If 640x480 with 32
// bits comes twice, the first gives entries with 16 and 24 depth bits and the second is skipped; a
// mode exactly 512 wide is dropped.
void CModeDlg::CollectModes(const lrSurfaceDesc* descs, int count, lArray<RenderMode>* modes)
{
    lPrintf("Got %d descs\n", count);
    for (int m = 0; m < count; ++m) {
        const lrSurfaceDesc& d = descs[m];
        lPrintf("%d : %dx%d %d colour bits %d alpha bits\n", m, static_cast<int>(d.m_uWidth),
                static_cast<int>(d.m_uHeight), static_cast<int>(d.m_uColourBits), static_cast<int>(d.m_uAlphaBits));
        const int32_t width = static_cast<int32_t>(d.m_uWidth), height = static_cast<int32_t>(d.m_uHeight);
        const int32_t colour = static_cast<int32_t>(d.m_uColourBits);
        if (d.m_uWidth <= 512)
            continue;
        bool known = false;
        // Depth bits need no comparison, since both depths of a combination are added together.
        for (const RenderMode& r : *modes)
            known |= r.m_iWidth == width && r.m_iHeight == height && r.m_iColourBits == colour;
        if (known)
            continue;
        lPrintf("  Used\n");
        modes->Append(RenderMode{true, true, width, height, colour, 16});
        modes->Append(RenderMode{true, true, width, height, colour, 24});
    }
}

LRESULT CModeDlg::OnInitDialog()
{
    CenterWindow();
    m_hList = GetDlgItem(kModeList);
    m_hFullScreen = GetDlgItem(kFullScreenBox);

    SendMessageA(m_hList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (int i = 0; i < static_cast<int>(sizeof kColumnTitles / sizeof kColumnTitles[0]); ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        // The text width alone would leave no room for the header's margins, hence the 15 extra
        // pixels.
        column.cx = static_cast<int>(SendMessageA(m_hList, LVM_GETSTRINGWIDTHA, 0,
                                                  reinterpret_cast<LPARAM>(kColumnTitles[i]))) + 15;
        column.pszText = const_cast<char*>(kColumnTitles[i]);
        column.iSubItem = i;
        SendMessageA(m_hList, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    // Replaces the width measured from the title of column 0; the other columns keep theirs.
    SendMessageA(m_hList, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(80, 0));

    int32_t count = 0;
    const lrSurfaceDesc* descs = lRender::GetDisplayModes(&count);
    CollectModes(descs, descs ? count : 0, &m_Modes);

    // Without readable settings the box keeps its initial state and FillList selects row 0.
    if (LoadSettings(&m_Loaded))
        SelectPrevious();
    FillList();
    return TRUE;
}

void CModeDlg::SelectPrevious()
{
    const RenderSettings& loaded = m_Loaded;
    // The box must be set before FillList, which filters by it. Setting it from code sends no
    // click command, so the list has to be filled explicitly.
    CheckDlgButton(m_hWnd, kFullScreenBox, loaded.m_iFullscreen ? BST_CHECKED : BST_UNCHECKED);
    FillList();
    const bool fullScreen = FullScreenChecked();
    int mode = -1;
    for (int i = 0; i < m_Modes.Size() && mode < 0; ++i) {
        const RenderMode& m = m_Modes[i];
        if (Allowed(m, fullScreen) && m.m_iWidth == loaded.m_iXRes && m.m_iHeight == loaded.m_iYRes &&
            m.m_iColourBits == loaded.m_iColourBits && m.m_iDepthBits == loaded.m_iDepthBits)
            mode = i;
    }
    // Runs only when no exact match was found. Colour and depth are ignored, so a saved 1024x768
    // with 16 colour bits takes the first 1024x768 entry of another colour depth. If this fails
    // too, mode stays -1, RowOfMode finds no row and row 0 is selected.
    for (int i = 0; i < m_Modes.Size() && mode < 0; ++i)
        if (m_Modes[i].m_iWidth == loaded.m_iXRes && m_Modes[i].m_iHeight == loaded.m_iYRes)
            mode = i;
    const int row = RowOfMode(mode);
    SelectRow(row >= 0 ? row : 0, LVIS_SELECTED);
    // This second pass keeps the row just selected, gives it the focus, scrolls it into view and
    // updates m_Chosen.
    FillList();
}

void CModeDlg::FillList()
{
    const int selected = static_cast<int>(SendMessageA(m_hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    // Row numbers shift when the filter changes, so the selection is kept as a mode index, looked
    // up before m_RowModes is cleared. With m_RowModes {0, 2, 3} and row 1 selected, mode 2 is
    // remembered.
    const int remembered = selected >= 0 && selected < m_RowModes.Size() ? m_RowModes[selected] : -1;
    const bool fullScreen = FullScreenChecked();

    SendMessageA(m_hList, LVM_DELETEALLITEMS, 0, 0);
    m_RowModes.Clear();
    for (int i = 0; i < m_Modes.Size(); ++i) {
        const RenderMode& mode = m_Modes[i];
        if (!Allowed(mode, fullScreen))
            continue;
        // The next row equals the number of entries so far. Appending exactly one entry per
        // inserted row keeps list rows and m_RowModes in step.
        const int row = m_RowModes.Size();
        lString text;
        text.Format("%d x %d", mode.m_iWidth, mode.m_iHeight);
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        // The list copies the text, so the same string can be reused for the next columns.
        item.pszText = text.Data();
        SendMessageA(m_hList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        text.Format("%d bit", mode.m_iColourBits);
        SetText(m_hList, row, 1, text.CStr());
        text.Format("%d bit", mode.m_iDepthBits);
        SetText(m_hList, row, 2, text.CStr());
        SetText(m_hList, row, 3, YesNo(mode.m_bWindowed));
        SetText(m_hList, row, 4, YesNo(mode.m_bFullScreen));
        m_RowModes.Append(i);
    }

    const int row = RowOfMode(remembered);
    if (row >= 0) {
        SelectRow(row, LVIS_SELECTED | LVIS_FOCUSED);
        SendMessageA(m_hList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    } else {
        SelectRow(0, LVIS_SELECTED);
    }
    // Called even when the same mode stays selected, because m_Chosen also holds the state of the
    // check box. With an empty list it marks the choice as invalid.
    OnSelectionChanged();
}

void CModeDlg::OnSelectionChanged()
{
    const int row = static_cast<int>(SendMessageA(m_hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    // A selected row without an entry in m_RowModes counts as no choice.
    const int mode = row >= 0 && row < m_RowModes.Size() ? m_RowModes[row] : -1;
    if (mode < 0 || mode >= m_Modes.Size()) {
        m_Chosen.m_bValid = false;
        return;
    }
    const RenderMode& m = m_Modes[mode];
    // Windowed goes into bit 0 and full screen into bit 8, so a mode with both gives 0x0101.
    m_Chosen.m_uFlags = static_cast<uint32_t>(m.m_bWindowed) | (static_cast<uint32_t>(m.m_bFullScreen) << 8);
    m_Chosen.m_iXRes = m.m_iWidth;
    m_Chosen.m_iYRes = m.m_iHeight;
    m_Chosen.m_iColourBits = m.m_iColourBits;
    m_Chosen.m_iDepthBits = m.m_iDepthBits;
    m_Chosen.m_iFullscreen = FullScreenChecked() ? 1 : 0;
    m_Chosen.m_bValid = true;
}

void CModeDlg::OnOK()
{
    // The dialog stays open after the message, so the player can still select a mode or leave.
    if (!m_Chosen.m_bValid) {
        MessageBoxA(m_hWnd, "You must select a mode before you can launch the application", "No mode selected",
                    MB_OK);
        return;
    }
    SaveSettings(m_Chosen); // a failed save still starts with the chosen mode
    EndDialog(IDOK);
}

// Without a valid choice both outputs stay untouched. The full-screen state goes out only through
// fullScreen; settings->m_iFullscreen is not written.
bool CModeDlg::GetMode(RenderSettings* settings, bool* fullScreen) const
{
    if (!m_Chosen.m_bValid)
        return false;
    settings->m_uFlags = m_Chosen.m_uFlags;
    settings->m_iXRes = m_Chosen.m_iXRes;
    settings->m_iYRes = m_Chosen.m_iYRes;
    settings->m_iColourBits = m_Chosen.m_iColourBits;
    settings->m_iDepthBits = m_Chosen.m_iDepthBits;
    *fullScreen = m_Chosen.m_iFullscreen != 0;
    return true;
}

// The two files are not merged: once the local file loads, a key missing from it reads as 0 and
// not as the default file's value. When neither loads, the record stays as it was.
bool CModeDlg::LoadSettings(RenderSettings* settings)
{
    lConfigFile local;
    lConfigFile fallback;
    lConfigFile* config = local.LoadFile(m_LocalFile.CStr()) ? &local
                          : fallback.LoadFile(m_DefaultFile.CStr()) ? &fallback
                                                                    : nullptr;
    if (!config)
        return false;
    RenderSettingsSerialize(*config, *settings, false);
    settings->m_bValid = true;
    return true;
}

bool CModeDlg::SaveSettings(const RenderSettings& settings)
{
    lConfigFile config;
    // The serializer takes a non-const record because it also reads into it, so the const settings
    // need a copy.
    RenderSettings copy = settings;
    RenderSettingsSerialize(config, copy, true);
    return config.SaveFile(m_LocalFile.CStr());
}

bool CModeDlg::FullScreenChecked() const
{
    return SendMessageA(m_hFullScreen, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int CModeDlg::RowOfMode(int mode) const
{
    for (int row = 0; row < m_RowModes.Size(); ++row)
        if (m_RowModes[row] == mode)
            return row;
    return -1;
}

// The mask equals the state, so only the given bits are set and the row's other state bits are
// left alone.
void CModeDlg::SelectRow(int row, UINT state)
{
    LVITEMA item = {};
    item.state = state;
    item.stateMask = state;
    SendMessageA(m_hList, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void RegisterModeDialog()
{
    compat::RegisterDialogTemplate(CModeDlg::IDD, kModeDialog);
    // Starts from the hooks already installed, so that setting the dialog keeps the others.
    AppFrameHooks hooks = AppFrame::GetHooks();
    hooks.runModeDialog = &RunModeDialog;
    AppFrame::SetHooks(hooks);
}

ModeDialogResult RunModeDialog(const char* localFile, const char* defaultFile, DisplaySettings* display)
{
    CModeDlg dialog(localFile, defaultFile);
    // A dialog that could not run returns -1 and so counts as cancelled too. The display settings
    // are written only after a mode was chosen.
    if (dialog.DoModal(GetActiveWindow()) != IDOK)
        return ModeDialogResult::Cancelled;
    RenderSettings mode;
    bool fullScreen = true;
    if (!dialog.GetMode(&mode, &fullScreen))
        return ModeDialogResult::NoMode;
    display->m_uWidth = static_cast<uint32_t>(mode.m_iXRes);
    display->m_uHeight = static_cast<uint32_t>(mode.m_iYRes);
    display->m_uColourBits = static_cast<uint32_t>(mode.m_iColourBits);
    display->m_uDepthBits = static_cast<uint32_t>(mode.m_iDepthBits);
    display->m_bFullScreen = fullScreen;
    return ModeDialogResult::Chosen;
}

} // namespace Kelvane_lib
