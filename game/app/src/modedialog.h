// The video-mode dialog: with "-modeselect" the player picks the display mode from the renderer's
// modes, filtered by a "Full screen" box, before the window exists. "Start" keeps the choice in the
// local render settings file, from which the next run preselects it.
#pragma once

#include "modaldialog.h"
#include "rendersettings.h"
#include "data/appframehooks.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"

namespace Kelvane_lib {

class lrSurfaceDesc;

class CModeDlg : public ModalDialog {
public:
    enum { IDD = 102, kFullScreenBox = 1002, kModeList = 1003 };

    struct RenderMode {
        bool m_bWindowed;
        bool m_bFullScreen;
        int32_t m_iWidth;
        int32_t m_iHeight;
        int32_t m_iColourBits;
        int32_t m_iDepthBits;
    };

    CModeDlg(const char* localFile, const char* defaultFile);
    ~CModeDlg() override;

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // False when no mode is chosen.
    bool GetMode(RenderSettings* settings, bool* fullScreen) const;
    // The local file, else the default file, from disk; false when neither can be read.
    bool LoadSettings(RenderSettings* settings);
    bool SaveSettings(const RenderSettings& settings);

    // The usable modes among the renderer's: wider than 512 pixels, each size and colour depth once,
    // with 16 and with 24 depth bits.
    static void CollectModes(const lrSurfaceDesc* descs, int count, lArray<RenderMode>* modes);

protected:
    LRESULT OnInitDialog();
    void OnSelectionChanged();
    void OnOK();
    // Refills the list for the check box's state and keeps the selected mode, else selects row 0.
    void FillList();

private:
    // The loaded choice, else a mode of its size, else row 0.
    void SelectPrevious();
    bool FullScreenChecked() const;
    int RowOfMode(int mode) const;
    void SelectRow(int row, UINT state);

    lString m_LocalFile;
    lString m_DefaultFile;
    HWND m_hList = nullptr;
    HWND m_hFullScreen = nullptr;
    lArray<RenderMode> m_Modes;
    lArray<int32_t> m_RowModes; // the mode index of each list row
    RenderSettings m_Chosen;    // valid while a mode is chosen
    RenderSettings m_Loaded;
};

// Registers dialog resource 102 and makes this the application frame's video-mode dialog.
void RegisterModeDialog();

// Runs the dialog over the two settings files and fills the display settings with the chosen mode.
ModeDialogResult RunModeDialog(const char* localFile, const char* defaultFile, DisplaySettings* display);

} // namespace Kelvane_lib
