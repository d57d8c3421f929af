// SPDX-License-Identifier: MIT
#pragma once
// The update session over the threaded link and the simulated bus, driven as a front end drives
// it (rig/bus_rig.h), its typed events kept by a recorder.

#include <memory>
#include <utility>

#include "hid/threaded_link.h"
#include "rig/bus_rig.h"
#include "rig/session_recorder.h"
#include "session/update_session.h"

namespace brelmox::test {

class SessionRig : public BusRig<UpdateSession> {
 public:
  // `plugNow` false: the bus starts empty; Plug() adds the device later. `listener` (optional,
  // not owned, outlives the rig) hears every event before the recorder keeps it: a waiter woken
  // by the recorder finds it already told.
  explicit SessionRig(DeviceStrings strings = {}, bool plugNow = true,
                      SimUpdateDevice::Timing timing = SimUpdateDevice::Timing::kInstant,
                      SessionEvents* listener = nullptr)
      : BusRig(session, std::move(strings), timing),
        link(bus, notices, RecordSleeps()),
        session(std::make_unique<UpdateSession>(
            link, SessionObservers{listener, &events},
            SessionOptions{.observer = &observer, .supportLog = nullptr})) {
    if (plugNow) Plug();
    session->Init();
  }
  ~SessionRig() {
    if (session) session->End();
    device->Stop();
    session.reset();
  }

  SessionRecorder events;
  ThreadedLink link;
  std::unique_ptr<UpdateSession> session;
};

}  // namespace brelmox::test
