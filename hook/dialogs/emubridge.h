/* The host emulator bridge: how Quarvel asks a terminal emulator for its host sessions.
 *
 * A bridge is a shared library named libemubridge.so, put where Quarvel looks for its
 * modules (lib/quarvel/ beside the quarvel program, or the system library path; never the
 * current folder). It exports one C function, EMUCALL. Quarvel calls it on the thread of its
 * key definition dialog while that dialog opens, to offer the emulator's host sessions as
 * toggle-ring names, and to fill an empty toggle ring with them. Without a bridge those
 * names are simply not offered.
 *
 * All four arguments are pointers to the caller's storage, valid for the call only:
 *   function  in:      which function to run (below);
 *   data      in/out:  the function's data;
 *   length    in/out:  the size of data in bytes, or a count, as the function says;
 *   rc        out:     the function's return code.
 * EMUCALL must not throw, must write no more than *length bytes to data, and must set *rc.
 */
#ifndef QUARVEL_EMUBRIDGE_H
#define QUARVEL_EMUBRIDGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One emulator session, as function 10 returns it: 12 bytes, no padding. */
typedef struct EmuSessionRecord {
  char shortName;    /* one letter that names the session, such as 'A' */
  char longName[8];  /* the session's name, padded with blanks, not NUL-terminated */
  char type;         /* 'H' for a host session; any other letter is another kind */
  uint16_t psSize;   /* the size of its presentation space; 0 when it has none */
} EmuSessionRecord;

enum {
  /* Query sessions.
   * Called with *length 1 and a data area too short for a record: set *length to the
   * number of sessions and *rc to 0 (1 or 2 also count as success; anything above 2
   * means there are none).
   * Called with *length = count * 12: fill data with that many EmuSessionRecords, in the
   * emulator's own order. The rc of this call is not looked at. */
  EMUBRIDGE_QUERY_SESSIONS = 10,

  /* Connect to the session whose shortName is the first byte of data (*length 1).
   * *rc 0, 4 or 5: connected; any other value: it cannot be connected. */
  EMUBRIDGE_CONNECT = 1,

  /* Disconnect from the session connected before (data as for connect). The rc is not
   * looked at. */
  EMUBRIDGE_DISCONNECT = 2
};

/* Record type of a host session. */
#define EMUBRIDGE_HOST_SESSION 'H'

void EMUCALL(uint16_t* function, uint8_t* data, uint16_t* length, uint16_t* rc);

typedef void (*EmuCallFunction)(uint16_t* function, uint8_t* data, uint16_t* length,
                                uint16_t* rc);

#ifdef __cplusplus
} /* extern "C" */
static_assert(sizeof(EmuSessionRecord) == 12, "a session record is 12 bytes");
#else
_Static_assert(sizeof(EmuSessionRecord) == 12, "a session record is 12 bytes");
#endif

#endif /* QUARVEL_EMUBRIDGE_H */
