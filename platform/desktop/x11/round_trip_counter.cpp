#include "platform/desktop/x11/round_trip_counter.h"

namespace quarvel::platform::x11 {

void RoundTripCounter::BeforeWait(unsigned int sequence) {
  // Sequence numbers wrap; compare by their signed distance.
  if (static_cast<std::int32_t>(sequence - answeredThrough_) <= 0) return;
  ++roundTrips_;
  answeredThrough_ = LastSequence();
}

void RoundTripCounter::Arrived(unsigned int sequence) {
  if (static_cast<std::int32_t>(sequence - answeredThrough_) > 0) answeredThrough_ = sequence;
}

unsigned int RoundTripCounter::LastSequence() {
  // A NoOperation request has no reply and no effect; its number tells how far we are.
  // It is counted itself, which the caller accounts for when it reports requests.
  return xcb_no_operation(connection_).sequence;
}

}  // namespace quarvel::platform::x11
