#pragma once

#include "auth.h"
#include "options.h"
#include "store.h"

namespace devrelay {

// Fills an empty store with the demo: the demo account with a personal space and a team
// space it owns, two teammates, Macs with agents, projects in every condition, chats in
// every state (two of them replying once the demo account signs in), team lists and usage.
// All seeded accounts use the demo password.
void seedDemo(Store &store, Auth &auth, const Options &options, qint64 nowMs);

// Adds `base` with `turns` finished turns of mixed Chinese, English, emoji and code (about
// 500 bytes each), with an attachment or an artifact now and then.
void seedLongChat(Store &store, const Chat &base, int turns);

// The seeded teammates' addresses.
QString demoMemberEmail();
QString demoRequesterEmail();

} // namespace devrelay
