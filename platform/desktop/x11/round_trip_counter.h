// Counting the round trips a connection makes, from its request sequence numbers.
//
// Waiting for the reply to a request costs a round trip only when that request was sent
// after the previous wait: requests sent before it were already in the server's hands
// while we waited, so their replies are (or soon will be) in the buffer. Pipelined
// requests therefore count once per batch, however many replies the batch brings.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace quarvel::platform::x11 {

class RoundTripCounter {
 public:
  explicit RoundTripCounter(xcb_connection_t* connection) : connection_(connection) {}

  // Call before waiting for the reply (or error) of request `sequence`.
  void BeforeWait(unsigned int sequence);
  // The replies through request `sequence` are known to be here (found without waiting):
  // collecting them costs no round trip.
  void Arrived(unsigned int sequence);

  std::uint64_t RoundTrips() const { return roundTrips_; }
  // The sequence number of the latest request sent on the connection.
  unsigned int LastSequence();

 private:
  xcb_connection_t* connection_;
  unsigned int answeredThrough_ = 0;
  std::uint64_t roundTrips_ = 0;
};

}  // namespace quarvel::platform::x11
