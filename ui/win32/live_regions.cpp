// SPDX-License-Identifier: MIT
#include "ui/win32/live_regions.h"

#include <oleacc.h>

#include <algorithm>
#include <string>

namespace brelmox::win32 {
namespace {

// UI Automation's LiveSetting property, as the property service names it, and its value for a
// region read when the reader is idle. The cross compiler's headers have neither.
constexpr GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kLiveSettingPolite = 1;

}  // namespace

LiveRegions::LiveRegions(HWND dialog, std::span<const int> controlIds, IAccPropServices* services)
    : dialog_(dialog), controlIds_(controlIds), services_(services) {
  if (services_ != nullptr) {
    services_->AddRef();
  } else {
    // S_FALSE: this thread had COM already; either way it is ended once again below.
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    void* made = nullptr;
    if (!comStarted_ ||
        FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, &made))) {
      return;
    }
    services_ = static_cast<IAccPropServices*>(made);
  }
  for (int id : controlIds_) {
    VARIANT polite;
    VariantInit(&polite);
    polite.vt = VT_I4;
    polite.lVal = kLiveSettingPolite;
    if (SUCCEEDED(services_->SetHwndProp(GetDlgItem(dialog_, id), OBJID_CLIENT, CHILDID_SELF,
                                         kLiveSettingProperty, polite))) {
      ++annotated_;
    }
  }
}

LiveRegions::~LiveRegions() {
  if (services_ != nullptr) {
    for (int id : controlIds_) {
      services_->ClearHwndProps(GetDlgItem(dialog_, id), OBJID_CLIENT, CHILDID_SELF,
                                &kLiveSettingProperty, 1);
    }
    services_->Release();
  }
  if (comStarted_) CoUninitialize();
}

bool LiveRegions::IsLive(int controlId) const {
  return std::find(controlIds_.begin(), controlIds_.end(), controlId) != controlIds_.end();
}

void LiveRegions::SetText(int controlId, std::string_view text, bool news) const {
  HWND control = GetDlgItem(dialog_, controlId);
  SetWindowTextA(control, std::string(text).c_str());
  if (news && IsLive(controlId)) {
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, control, OBJID_CLIENT, CHILDID_SELF);
  }
}

}  // namespace brelmox::win32
