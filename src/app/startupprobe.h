#pragma once

class Session;

namespace lumvark {
// With LUMVARK_PROBE set, the start-up benchmark watches the process: it prints
// "frame <rss kB>" at the window's first frame and "ready <rss kB>" at the first frame
// after the start-up handshake (the sign-in screen), then quits.
void probeStartup(Session *session);
}
