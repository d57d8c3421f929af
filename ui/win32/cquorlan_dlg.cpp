// SPDX-License-Identifier: MIT
#include "ui/win32/cquorlan_dlg.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "hid/platform/windows/win32_texts.h"
#include "res/win/resource_ids.h"
#include "ui/win32/about_update.h"
#include "ui/win32/link_text.h"
#include "ui/win32/screen_scale.h"
#include "ui/win32/tab_stops.h"

namespace brelmox::win32 {
namespace {

// The message that hands queued window calls and device notices to the window thread.
constexpr UINT kPostedCallsMessage = WM_APP + 1;
// The message that chooses the program's FILE once the window is up.
constexpr UINT kOpenFileMessage = WM_APP + 2;
// The session's one-shot timer, apart from the numbers of its timers (1 to 3), whose WM_TIMER
// a test may send by hand.
constexpr UINT_PTR kWakeTimer = 100;

// The open-file dialog's filter list: pairs of name and pattern, each ending in a NUL, the
// list in one more.
std::string FilterList(const FileDialogRequest& request) {
  // A filter named A with the pattern *.b becomes A, NUL, *.b, NUL, and the last push_back adds
  // the NUL that ends the list. With no filters only that last NUL is there.
  std::string list;
  for (const FileFilter& filter : request.filters) {
    list.append(filter.name).push_back('\0');
    list.append(filter.pattern).push_back('\0');
  }
  list.push_back('\0');
  return list;
}

// A control's rectangle in its dialog's client pixels.
RECT ClientRectOf(HWND dialog, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // A RECT is two POINTs in memory, so a count of 2 converts both corners in one call.
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The files of a drop, in its order. The system's handle is released here.
std::vector<std::string> DroppedFiles(HDROP drop) {
  std::vector<std::string> files;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // With no buffer the call returns the length without the NUL. A name of 12 characters gives a
    // string of 12, and the second call is told 13, its NUL landing on the string's own
    // terminator.
    std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
    // The call writes the name and its NUL: the buffer has room for both.
    path.resize(DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1)));
    // A query that fails returns 0, which shrinks the path to nothing, so that entry is left out.
    if (!path.empty()) files.push_back(std::move(path));
  }
  // This comes after the last query, because the handle is no longer valid from here on.
  DragFinish(drop);
  return files;
}

// The dialog boxes of this thread that `owner` owns.
std::vector<HWND> OwnedBoxes(HWND owner) {
  struct Search {
    HWND owner;
    std::vector<HWND> boxes;
  } search{owner, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) {
        auto& s = *reinterpret_cast<Search*>(found);
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        if (GetWindow(window, GW_OWNER) == s.owner && std::string_view(className) == "#32770") {
          s.boxes.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.boxes;
}

std::string ProgramName() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path);
  if (const auto slash = name.find_last_of("\\/"); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  // The folder is already cut off, so a dot in a folder's name cannot be taken for the start of
  // the extension.
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

// The window's messages in the order they are bound; the posted calls of other threads last.
struct MainWindowTable {
  using D = CQuorlanDlg;
  // The size must match the number of rows. A size too large would leave zeroed rows, which match
  // message 0 and hold a null handler.
  static constexpr std::array<MessageEntry<D>, 15> kEntries{{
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
      OnMessage<D>(WM_DROPFILES, &D::OnDropFiles),
      OnMessage<D>(kOpenFileMessage, &D::OnOpenFile),
      OnMessage<D>(kPostedCallsMessage, &D::OnPostedCalls),
  }};
};

CQuorlanDlg::CQuorlanDlg(HidPlatform& platform, MainWindowOptions options)
    : DialogBase(IDD_MAIN_WINDOW),
      options_(std::move(options)),
      appIcon_(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP_ICON))),
      shell_(
          platform, *this, host_,
          [this] {
            if (HWND window = postTarget_.load()) PostMessageA(window, kPostedCallsMessage, 0, 0);
          },
          options_.logic) {}

CQuorlanDlg::~CQuorlanDlg() {
  // The body runs before any member is destroyed, so the shell can still reach the screen and the
  // host. After a normal close this is a second End, the first having come from EndDialog.
  shell_.End();
}

MessageResult CQuorlanDlg::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchByTable(*this, MainWindowTable::kEntries, message, wParam, lParam);
}

BOOL CQuorlanDlg::OnInitDialog() {
  postTarget_ = Window();
  SendMessageA(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon_));
  SendMessageA(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon_));
  liveRegions_ = std::make_unique<LiveRegions>(Window(), kSpokenTexts);
  shell_.Open();
  handCursor_ = LoadHandCursor();
  LetKeysPressLink(GetDlgItem(Window(), control::kWebLink));
  DrawTabsAtDialogStops(GetDlgItem(Window(), control::kFirmwareText));
  DragAcceptFiles(Window(), TRUE);
  // Once the window is up, so that a message box about a refused file has it as its owner.
  if (options_.openFile) PostMessageA(Window(), kOpenFileMessage, 0, 0);
  return TRUE;
}

void CQuorlanDlg::OnOK() {
  if (shell_.ConfirmClose()) DialogBase::OnOK();
}

void CQuorlanDlg::OnCancel() {
  if (shell_.ConfirmClose()) DialogBase::OnCancel();
}

void CQuorlanDlg::EndDialog(INT_PTR result) {
  shell_.End();
  postTarget_ = nullptr;
  liveRegions_.reset();
  DialogBase::EndDialog(result);
}

// SetTimer used once: the timer is killed as it fires (OnTimer). Setting it again replaces it.
void CQuorlanDlg::Host::WakeAfter(std::chrono::milliseconds delay) {
  if (dialog_.options_.runTimers) {
    SetTimer(dialog_.Window(), kWakeTimer, static_cast<UINT>(delay.count()), nullptr);
  }
}

void CQuorlanDlg::Host::Sleep() {
  KillTimer(dialog_.Window(), kWakeTimer);
}

void CQuorlanDlg::Host::SetWindowTitle(std::string_view title) {
  SetWindowTextA(dialog_.Window(), std::string(title).c_str());
}

void CQuorlanDlg::Host::GrowWindow(int extraHeight) {
  // The top left corner and the width stay. A frame from 100 to 400 with a scaled growth of 50
  // becomes 350 high.
  RECT frame{};
  GetWindowRect(dialog_.Window(), &frame);
  MoveWindow(dialog_.Window(), frame.left, frame.top, frame.right - frame.left,
             frame.bottom - frame.top + ScaleToScreen(extraHeight), TRUE);
}

void CQuorlanDlg::Host::AdjustControl(const LayoutStep& step) {
  HWND item = GetDlgItem(dialog_.Window(), step.id);
  // MoveWindow places a child in its parent's client pixels, so the screen rectangle has to be
  // converted first. Each step value then moves one edge: equal left and right values shift the
  // control, a right value alone widens it.
  RECT rect = ClientRectOf(dialog_.Window(), item);
  rect.left += ScaleToScreen(step.left);
  rect.top += ScaleToScreen(step.top);
  rect.right += ScaleToScreen(step.right);
  rect.bottom += ScaleToScreen(step.bottom);
  MoveWindow(item, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

int CQuorlanDlg::Host::ProgressRange() {
  HWND window = dialog_.Window();
  // FALSE asks for the upper limit and TRUE for the lower one, so a bar from 0 to 100 gives 100.
  const auto high = SendDlgItemMessageA(window, control::kProgressBar, PBM_GETRANGE, FALSE, 0);
  const auto low = SendDlgItemMessageA(window, control::kProgressBar, PBM_GETRANGE, TRUE, 0);
  return static_cast<int>(high - low);
}

std::optional<std::string> CQuorlanDlg::Host::ChooseFile(const FileDialogRequest& request) {
  if (dialog_.options_.chooseFile) return dialog_.options_.chooseFile(request);
  const std::string filters = FilterList(request);
  const std::string title(request.title);
  // A name of MAX_PATH UTF-16 units takes up to three bytes a unit in the UTF-8 code page.
  char path[3 * MAX_PATH] = {};
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_.Window();
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  const std::string& folder = dialog_.options_.browseDirectory;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  // The working folder stays as it was: one browsed to (a USB stick's) is not held busy while
  // the program runs, and the sample's folder can go at exit.
  dialog.Flags =
      OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameA(&dialog)) return std::nullopt;
  return std::string(path);
}

void CQuorlanDlg::Host::ShowAboutBox() {
  AboutUpdate about;
  // The modal loop goes on dispatching this thread's messages, so timers and posted calls still
  // reach the main window while the box is up.
  about.DoModal(dialog_.Window());
}

int CQuorlanDlg::Host::FocusedControl() {
  HWND focus = GetFocus();
  // Focus outside this dialog's direct children counts as none, reported as 0.
  if (focus == nullptr || GetParent(focus) != dialog_.Window()) return 0;
  return GetDlgCtrlID(focus);
}

void CQuorlanDlg::Host::FocusControl(int controlId) {
  // Through the dialog manager, which also moves the default button's frame.
  SendMessageA(dialog_.Window(), WM_NEXTDLGCTL,
               reinterpret_cast<WPARAM>(GetDlgItem(dialog_.Window(), controlId)), TRUE);
}

bool CQuorlanDlg::Host::AskYesNo(std::string_view question) {
  return MessageBoxA(dialog_.Window(), std::string(question).c_str(), ProgramName().c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void CQuorlanDlg::Host::WithdrawQuestion() {
  // The question is the one box the window thread shows over the window while an update runs;
  // it may not be visible yet.
  for (HWND box : OwnedBoxes(dialog_.Window())) ::EndDialog(box, IDNO);
}

void CQuorlanDlg::SetText(WindowItem item, std::string_view text, bool news) {
  const int id = ControlOf(item);
  if (id == control::kNone) return;  // an item this dialog's layout has no place for
  if (liveRegions_) {
    liveRegions_->SetText(id, text, news);
  } else {
    SetDlgItemTextA(Window(), id, std::string(text).c_str());
  }
}

void CQuorlanDlg::Enable(WindowItem item, bool enabled) {
  EnableWindow(GetDlgItem(Window(), ControlOf(item)), enabled ? TRUE : FALSE);
}

void CQuorlanDlg::SetProgress(int position) {
  SendDlgItemMessageA(Window(), control::kProgressBar, PBM_SETPOS, static_cast<WPARAM>(position),
                      0);
}

void CQuorlanDlg::ShowMessage(std::string_view text) {
  MessageBoxA(Window(), std::string(text).c_str(), ProgramName().c_str(),
              MB_OK | MB_ICONEXCLAMATION);
}

// --- Message handlers ---

MessageResult CQuorlanDlg::OnSysCommand(WPARAM, LPARAM) {
  // The default handling must see these commands: the close box's SC_CLOSE is one of them and
  // leads to WM_CLOSE.
  return kNotHandled;
}

MessageResult CQuorlanDlg::OnPaint(WPARAM, LPARAM) {
  if (!IsIconic(Window())) return kNotHandled;
  PAINTSTRUCT paint;
  HDC surface = BeginPaint(Window(), &paint);
  SendMessageA(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(surface), 0);
  RECT client{};
  GetClientRect(Window(), &client);
  // The added 1 rounds an odd gap up: a client width of 37 and an icon of 32 give 3.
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
  shell_.Notices().PostDeviceNotice(
      NoticeFromBroadcast(wParam, reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam)));
  return Handled(TRUE);
}

MessageResult CQuorlanDlg::OnClose(WPARAM, LPARAM) {
  if (!shell_.ConfirmClose()) return Handled(0);
  shell_.OnCloseBox();
  return kNotHandled;  // the system's closing raises Cancel
}

MessageResult CQuorlanDlg::OnBrowseClicked(WPARAM, LPARAM) {
  shell_.OnBrowseClicked();
  return Handled(0);
}

MessageResult CQuorlanDlg::OnStartClicked(WPARAM, LPARAM) {
  shell_.OnStartClicked();
  return Handled(0);
}

MessageResult CQuorlanDlg::OnTimer(WPARAM timerId, LPARAM) {
  if (timerId == kWakeTimer) {
    KillTimer(Window(), kWakeTimer);
    shell_.OnWake();
  } else {
    shell_.OnTimer(static_cast<int>(timerId));
  }
  return kNotHandled;  // then the system's default timer handling
}

MessageResult CQuorlanDlg::OnLinkClicked(WPARAM, LPARAM) {
  OpenMakerWebPage();
  return Handled(0);
}

MessageResult CQuorlanDlg::OnAboutClicked(WPARAM, LPARAM) {
  shell_.OnAboutClicked();
  return Handled(0);
}

MessageResult CQuorlanDlg::OnCtlColor(WPARAM deviceContext, LPARAM control) {
  return Handled(ColorStatic(Window(), deviceContext, control, control::kWebLink));
}

MessageResult CQuorlanDlg::OnSetCursor(WPARAM windowUnderMouse, LPARAM) {
  return SetHandOverStatic(windowUnderMouse, handCursor_) ? Handled(TRUE) : kNotHandled;
}

MessageResult CQuorlanDlg::OnOpenFile(WPARAM, LPARAM) {
  // The message is posted only when openFile is set, and options_ is const, so the value is still
  // there.
  shell_.ChooseImageFile(*options_.openFile);
  return Handled(0);
}

MessageResult CQuorlanDlg::OnDropFiles(WPARAM drop, LPARAM) {
  // The argument is evaluated first, so the drop handle is already released when the shell acts on
  // the names.
  shell_.OnFilesDropped(DroppedFiles(reinterpret_cast<HDROP>(drop)));
  return Handled(0);
}

MessageResult CQuorlanDlg::OnPostedCalls(WPARAM, LPARAM) {
  // The message carries no data; the calls themselves wait in the shell.
  shell_.ApplyQueued();
  return Handled(0);
}

}  // namespace brelmox::win32
