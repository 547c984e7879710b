/*
 * Wraps Firebird's client entry points. It provides the master interface, a one-line text of a
 * failed status, and a shutdown callback that turns down signal-driven shutdowns. It also ends
 * each interface kind in its orderly way, falling back to release when that fails.
 */
#include "session/db/FbApi.h"

#include <ibase.h>

namespace fb {

using namespace Firebird;

IMaster* Master() { return fb_get_master_interface(); }

std::string FormatStatus(const IStatus* status) {
  char text[4096];
  // Newlines become blanks and trailing blanks are trimmed, so a multi-entry status fits one log
  // line.
  Master()->getUtilInterface()->formatStatus(text, sizeof text, const_cast<IStatus*>(status));
  std::string message(text);
  for (char& c : message)
    if (c == '\n') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return message;
}

namespace {

// Runs the orderly close; when it fails the interface is still ours and is released.
template <class T, class Close>
void CloseOrRelease(T* object, Close close) {
  CheckStatusWrapper status(Master()->getStatus());
  close(object, &status);
  // A successful rollback, detach, free or close already gives the interface up, so release is
  // only needed on error. CheckStatusWrapper never throws, so a failed close during unwinding
  // raises nothing.
  if (status.getState() & IStatus::STATE_ERRORS) object->release();
  status.dispose();
}

// Returning 1 for a signal-caused shutdown declines it; any other reason is confirmed with 0.
int DeclineSignalShutdown(const int reason, const int, void*) { return reason == fb_shutrsn_signal ? 1 : 0; }

}  // namespace

void DeclineShutdownOnSignals() {
  ISC_STATUS_ARRAY status{};
  fb_shutdown_callback(status, DeclineSignalShutdown, fb_shut_confirmation, nullptr);
}

void CloseQuietly(ITransaction* object) {
  CloseOrRelease(object, [](ITransaction* o, CheckStatusWrapper* s) { o->rollback(s); });
}
void CloseQuietly(IAttachment* object) {
  CloseOrRelease(object, [](IAttachment* o, CheckStatusWrapper* s) { o->detach(s); });
}
void CloseQuietly(IStatement* object) {
  CloseOrRelease(object, [](IStatement* o, CheckStatusWrapper* s) { o->free(s); });
}
void CloseQuietly(IResultSet* object) {
  CloseOrRelease(object, [](IResultSet* o, CheckStatusWrapper* s) { o->close(s); });
}
void CloseQuietly(IBlob* object) {
  CloseOrRelease(object, [](IBlob* o, CheckStatusWrapper* s) { o->close(s); });
}

}  // namespace fb
