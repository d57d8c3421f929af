// SPDX-License-Identifier: MIT
#include "ui/win32/cquorlan_dlg.h"

#include <commctrl.h>
#include <commdlg.h>

#include <array>

#include "hid/platform/windows/win32_texts.h"
#include "res/win/resource_ids.h"
#include "ui/main_window_layout.h"
#include "ui/win32/about_update.h"
#include "ui/win32/link_text.h"

namespace brelmox::win32 {
namespace {

// The message that hands queued WindowPort calls and device notices to the window thread.
constexpr UINT kPostedCallsMessage = WM_APP + 1;

// The filters of the open-file dialog: pairs of name and pattern, the list ending in two NULs.
constexpr char kFileFilters[] = " Firmware Files\0*.dfu\0Binary Files\0*.bin\0All Files\0*.*\0";

// A control's rectangle in its dialog's client pixels.
RECT ClientRectOf(HWND dialog, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string ProgramName() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path);
  if (const auto slash = name.find_last_of("\\/"); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

// The window's messages in the order they are bound; the posted calls of other threads last.
struct MainWindowTable {
  using D = CQuorlanDlg;
  static constexpr std::array<MessageEntry<D>, 13> kEntries{{
      OnMessage<D>(WM_SYSCOMMAND, &D::OnSysCommand),
      OnMessage<D>(WM_PAINT, &D::OnPaint),
      OnMessage<D>(WM_QUERYDRAGICON, &D::OnQueryDragIcon),
      OnMessage<D>(WM_DEVICECHANGE, &D::OnDeviceChange),
      OnMessage<D>(WM_CLOSE, &D::OnClose),
      OnClick<D>(control::kBrowse, &D::OnBrowseClicked),
      OnClick<D>(control::kStart, &D::OnStartClicked),
      OnMessage<D>(WM_TIMER, &D::OnTimer),
      OnClick<D>(control::kWebLink, &D::OnLinkClicked),
      OnClick<D>(control::kAbout, &D::OnAboutClicked),
      OnMessage<D>(WM_CTLCOLORSTATIC, &D::OnCtlColor),
      OnMessage<D>(WM_SETCURSOR, &D::OnSetCursor),
      OnMessage<D>(kPostedCallsMessage, &D::OnPostedCalls),
  }};
};

CQuorlanDlg::CQuorlanDlg(HidPlatform& platform, MainWindowOptions options)
    : DialogBase(IDD_MAIN_WINDOW),
      options_(std::move(options)),
      appIcon_(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP_ICON))),
      posted_(
          screen_, [this](const DeviceNotice& notice) { logic_.OnDeviceChange(notice); },
          [this] {
            if (HWND window = postTarget_.load()) PostMessageA(window, kPostedCallsMessage, 0, 0);
          }),
      logic_(platform, posted_, posted_, options_.logic) {}

CQuorlanDlg::~CQuorlanDlg() {
  logic_.EndDialog();
}

MessageResult CQuorlanDlg::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchByTable(*this, MainWindowTable::kEntries, message, wParam, lParam);
}

BOOL CQuorlanDlg::OnInitDialog() {
  postTarget_ = Window();
  SendMessageA(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon_));
  SendMessageA(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon_));
  InitControls();
  return TRUE;
}

void CQuorlanDlg::InitControls() {
  LayoutControls();
  // The texts, the link's preparation, Start disabled, the protocol mode and the transfer's
  // initial state are the logic's.
  const auto range = SendDlgItemMessageA(Window(), control::kProgressBar, PBM_GETRANGE, FALSE, 0);
  const auto low = SendDlgItemMessageA(Window(), control::kProgressBar, PBM_GETRANGE, TRUE, 0);
  logic_.OnInitDialog(static_cast<int>(range - low));
  SetTimer(Window(), MainDialogLogic::kProgressTimer,
           static_cast<UINT>(MainDialogLogic::kProgressPeriod.count()), nullptr);
  SetTimer(Window(), MainDialogLogic::kWatchdogTimer,
           static_cast<UINT>(MainDialogLogic::kWatchdogPeriod.count()), nullptr);
  SetTimer(Window(), MainDialogLogic::kDeviceTimer,
           static_cast<UINT>(MainDialogLogic::kDevicePeriod.count()), nullptr);
  SetWindowTextA(Window(), "Brelmox Updater");
  handCursor_ = LoadHandCursor();
}

void CQuorlanDlg::LayoutControls() {
  RECT frame{};
  GetWindowRect(Window(), &frame);
  MoveWindow(Window(), frame.left, frame.top, frame.right - frame.left,
             frame.bottom - frame.top + kMainWindowExtraHeight, TRUE);
  for (const LayoutStep& step : kMainWindowLayoutSteps) {
    HWND item = GetDlgItem(Window(), step.id);
    RECT rect = ClientRectOf(Window(), item);
    rect.left += step.left;
    rect.top += step.top;
    rect.right += step.right;
    rect.bottom += step.bottom;
    MoveWindow(item, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  }
}

void CQuorlanDlg::EndDialog(INT_PTR result) {
  for (const int timer : {MainDialogLogic::kProgressTimer, MainDialogLogic::kWatchdogTimer,
                          MainDialogLogic::kDeviceTimer}) {
    KillTimer(Window(), static_cast<UINT_PTR>(timer));
  }
  logic_.EndDialog();
  postTarget_ = nullptr;
  DialogBase::EndDialog(result);
}

void CQuorlanDlg::Screen::SetControlText(int controlId, std::string_view text) {
  SetDlgItemTextA(dialog_.Window(), controlId, std::string(text).c_str());
}

void CQuorlanDlg::Screen::EnableControl(int controlId, bool enabled) {
  EnableWindow(GetDlgItem(dialog_.Window(), controlId), enabled ? TRUE : FALSE);
}

void CQuorlanDlg::Screen::SetProgress(int position) {
  SendDlgItemMessageA(dialog_.Window(), control::kProgressBar, PBM_SETPOS,
                      static_cast<WPARAM>(position), 0);
}

void CQuorlanDlg::Screen::ShowMessage(std::string_view text) {
  MessageBoxA(dialog_.Window(), std::string(text).c_str(), ProgramName().c_str(),
              MB_OK | MB_ICONEXCLAMATION);
}

// --- Message handlers ---

MessageResult CQuorlanDlg::OnSysCommand(WPARAM, LPARAM) {
  return kNotHandled;
}

MessageResult CQuorlanDlg::OnPaint(WPARAM, LPARAM) {
  if (!IsIconic(Window())) return kNotHandled;
  PAINTSTRUCT paint;
  HDC surface = BeginPaint(Window(), &paint);
  SendMessageA(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(surface), 0);
  RECT client{};
  GetClientRect(Window(), &client);
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(surface, x, y, appIcon_);
  EndPaint(Window(), &paint);
  return Handled(0);
}

MessageResult CQuorlanDlg::OnQueryDragIcon(WPARAM, LPARAM) {
  return Handled(reinterpret_cast<INT_PTR>(appIcon_));
}

MessageResult CQuorlanDlg::OnDeviceChange(WPARAM wParam, LPARAM lParam) {
  // The same reading as the device layer's own notice window, which trusts the record's name
  // no further than the record's size.
  posted_.PostDeviceNotice(
      NoticeFromBroadcast(wParam, reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam)));
  return Handled(TRUE);
}

MessageResult CQuorlanDlg::OnClose(WPARAM, LPARAM) {
  logic_.OnClose();
  return kNotHandled;  // the system's closing raises Cancel
}

MessageResult CQuorlanDlg::OnBrowseClicked(WPARAM, LPARAM) {
  if (!logic_.BrowseAllowed()) return Handled(0);
  const std::optional<std::string> path =
      options_.chooseFile ? options_.chooseFile() : ChooseFileWithDialog();
  if (path) logic_.SelectImageFile(*path);
  return Handled(0);
}

std::optional<std::string> CQuorlanDlg::ChooseFileWithDialog() {
  char path[MAX_PATH] = {};
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = Window();
  dialog.lpstrFilter = kFileFilters;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrInitialDir =
      options_.browseDirectory.empty() ? nullptr : options_.browseDirectory.c_str();
  dialog.lpstrTitle = "open";
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameA(&dialog)) return std::nullopt;
  return std::string(path);
}

MessageResult CQuorlanDlg::OnStartClicked(WPARAM, LPARAM) {
  posted_.ApplyQueued();
  logic_.OnStartClicked();
  return Handled(0);
}

MessageResult CQuorlanDlg::OnTimer(WPARAM timerId, LPARAM) {
  posted_.ApplyQueued();
  logic_.OnTimer(static_cast<int>(timerId));
  return kNotHandled;  // then the system's default timer handling
}

MessageResult CQuorlanDlg::OnLinkClicked(WPARAM, LPARAM) {
  OpenMakerWebPage();
  return Handled(0);
}

MessageResult CQuorlanDlg::OnAboutClicked(WPARAM, LPARAM) {
  if (!logic_.AboutAllowed()) return Handled(0);
  AboutUpdate about;
  about.DoModal(Window());
  return Handled(0);
}

MessageResult CQuorlanDlg::OnCtlColor(WPARAM deviceContext, LPARAM control) {
  return Handled(ColorStatic(Window(), deviceContext, control, control::kWebLink));
}

MessageResult CQuorlanDlg::OnSetCursor(WPARAM windowUnderMouse, LPARAM) {
  return SetHandOverStatic(windowUnderMouse, handCursor_) ? Handled(TRUE) : kNotHandled;
}

MessageResult CQuorlanDlg::OnPostedCalls(WPARAM, LPARAM) {
  posted_.ApplyQueued();
  return Handled(0);
}

}  // namespace brelmox::win32
