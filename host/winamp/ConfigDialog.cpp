// The settings dialog: its rows follow the panel's, including which rows
// act (Language and Movement only with Track Info on, the zoom rows only
// with Visual FX off, the direction only with a zoom speed).
#include "host/winamp/ConfigDialog.h"

#include <cmath>
#include <string>

#include "host/winamp/SettingsFile.h"

namespace glimmerdot::winamp {

namespace {

// Shows a modal dialog over a copy of the settings and saves that copy on OK. showConfigDialog
// reads the file into a DialogState on its stack and hands its address to dialogProcedure, which
// keeps it in the dialog's user slot. While the dialog is open the controls hold the values: fill
// sets them from the state, and take reads them back. Ticks and scrolling go through enableRows,
// which works out the row states and the zoom text from the controls alone.
constexpr int zoomSteps = 100;  // the scroll bar's positions, hundredths

struct DialogState {
    std::string path;
    // Holds the whole file's settings, not just the panel's: take changes only panel, so the rest
    // is written back as it was read.
    VisSettings settings;
};

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

int zoomPosition(HWND dialog) { return GetScrollPos(GetDlgItem(dialog, GLIMMERDOT_ZOOM_SPEED), SB_CTL); }

void showZoomSpeed(HWND dialog) {
    const int position = zoomPosition(dialog);
    // Adding 100 and dropping the first digit keeps the leading zero: position 5 gives "0" and
    // "105" cut to "05", so 0.05; position 100 gives 1.00.
    const std::string text =
        position == 0 ? "<Off>" : std::to_string(position / 100) + "." + std::to_string(100 + position % 100).substr(1);
    SetDlgItemTextA(dialog, GLIMMERDOT_ZOOM_SPEED_TEXT, text.c_str());
}

// Disabling a row leaves its value alone: a greyed check box keeps its tick, and take still saves
// it.
void enableRows(HWND dialog) {
    const bool trackInfo = checked(dialog, GLIMMERDOT_TRACK_INFO);
    const bool zoomRows = !checked(dialog, GLIMMERDOT_VISUAL_FX);
    EnableWindow(GetDlgItem(dialog, GLIMMERDOT_JAPANESE), trackInfo);
    EnableWindow(GetDlgItem(dialog, GLIMMERDOT_STATIC_TEXT), trackInfo);
    EnableWindow(GetDlgItem(dialog, GLIMMERDOT_ZOOM_SPEED), zoomRows);
    EnableWindow(GetDlgItem(dialog, GLIMMERDOT_ZOOM_REVERSE), zoomRows && zoomPosition(dialog) > 0);
    showZoomSpeed(dialog);
}

void fill(HWND dialog, const DialogState& state) {
    const host::PanelSettings& p = state.settings.panel;
    check(dialog, GLIMMERDOT_FAST_MACHINE, p.fastMachine);
    check(dialog, GLIMMERDOT_TRACK_INFO, p.trackInfo);
    check(dialog, GLIMMERDOT_JAPANESE, p.japanese);
    check(dialog, GLIMMERDOT_STATIC_TEXT, p.staticText);
    check(dialog, GLIMMERDOT_VISUAL_FX, p.visualFx);
    check(dialog, GLIMMERDOT_ZOOM_REVERSE, p.zoomReverse);
    HWND zoom = GetDlgItem(dialog, GLIMMERDOT_ZOOM_SPEED);
    // The range comes before the position because SetScrollPos clamps to the current range, and a
    // scroll bar control starts with an empty one.
    SetScrollRange(zoom, SB_CTL, 0, zoomSteps, FALSE);
    // Rounded, since the product may fall just short: 0.29 * 100 is 28.999... in doubles, which a
    // plain cast would make 28.
    SetScrollPos(zoom, SB_CTL, int(std::lround(p.zoomSpeed * zoomSteps)), TRUE);
    const std::string where = "Kept in " + state.path;
    SetDlgItemTextA(dialog, GLIMMERDOT_SETTINGS_PATH, where.c_str());
    enableRows(dialog);
}

void take(HWND dialog, DialogState& state) {
    host::PanelSettings& p = state.settings.panel;
    p.fastMachine = checked(dialog, GLIMMERDOT_FAST_MACHINE);
    p.trackInfo = checked(dialog, GLIMMERDOT_TRACK_INFO);
    p.japanese = checked(dialog, GLIMMERDOT_JAPANESE);
    p.staticText = checked(dialog, GLIMMERDOT_STATIC_TEXT);
    p.visualFx = checked(dialog, GLIMMERDOT_VISUAL_FX);
    p.zoomSpeed = double(zoomPosition(dialog)) / zoomSteps;
    p.zoomReverse = checked(dialog, GLIMMERDOT_ZOOM_REVERSE);
}

void scroll(HWND dialog, WPARAM wParam) {
    HWND zoom = GetDlgItem(dialog, GLIMMERDOT_ZOOM_SPEED);
    int position = GetScrollPos(zoom, SB_CTL);
    switch (LOWORD(wParam)) {
    case SB_LEFT: position = 0; break;
    case SB_RIGHT: position = zoomSteps; break;
    case SB_LINELEFT: position -= 1; break;
    case SB_LINERIGHT: position += 1; break;
    case SB_PAGELEFT: position -= 10; break;
    case SB_PAGERIGHT: position += 10; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = HIWORD(wParam); break;
    default: return;
    }
    // The control does not move its thumb by itself. Line and page steps can overshoot, so 95 plus
    // a page of 10 is held at 100.
    SetScrollPos(zoom, SB_CTL, position < 0 ? 0 : position > zoomSteps ? zoomSteps : position, TRUE);
    enableRows(dialog);
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_INITDIALOG; only the IDOK case uses it.
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        fill(dialog, *reinterpret_cast<DialogState*>(lParam));
        return TRUE;
    case WM_HSCROLL:
        scroll(dialog, wParam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case GLIMMERDOT_TRACK_INFO:
        case GLIMMERDOT_VISUAL_FX:
            enableRows(dialog);
            return TRUE;
        case IDOK:
            take(dialog, *state);
            if (!writeSettingsFile(state->path, state->settings)) {
                const std::string text = "The settings could not be written to " + state->path + ".";
                MessageBoxA(dialog, text.c_str(), "Glimmerdot", MB_OK | MB_ICONWARNING);
                // The dialog stays open, so the choices are still there for another OK.
                return TRUE;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

void showConfigDialog(HINSTANCE dll, HWND owner) {
    DialogState state;
    state.path = settingsPath(dll);
    state.settings = readSettingsFile(state.path);
    DialogBoxParamA(dll, MAKEINTRESOURCEA(GLIMMERDOT_CONFIG_DIALOG), owner, dialogProcedure,
                    reinterpret_cast<LPARAM>(&state));
}

}  // namespace glimmerdot::winamp
