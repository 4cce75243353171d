// Stream commands: StreamRecvStart and StreamRecvStop.
#include "command/command_handlers.h"
#include "effects/stream.h"

namespace {

// Ends the current word in place and moves the cursor to the next one.
char* take_word(ArgCursor* args) {
  char* word = args->pos;
  args_next_word(args);
  for (char* p = word; *p != '\0'; ++p) {
    if (*p == ' ') {
      *p = '\0';
      break;
    }
  }
  return word;
}

}  // namespace

void cmd_stream_recv_start(ArgCursor* args) {
  char* receive = take_word(args);
  char* proxy = args_at_end(args) ? nullptr : take_word(args);
  bool started = stream_start(receive, proxy);
  command_printf("  trying to receive stream");
  if (!started) {
    // The receiver stays off; say so, or a dead receiver looks like a quiet stream.
    UdpAddress at = stream_receive_address();
    char name[32];
    udp_format(&at, name, sizeof name);
    command_printf("  could not receive stream at %s: %s", name, stream_failure());
  }
}

void cmd_stream_recv_stop(ArgCursor*) {
  stream_stop();
  command_printf("  stopped receiving stream");
}
