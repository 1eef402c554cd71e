#include "platform/ui_sink.h"

namespace tarvex {

UiSink& null_sink() {
  // Stateless, so one instance serves every thread.
  static UiSink sink;
  return sink;
}

}  // namespace tarvex
