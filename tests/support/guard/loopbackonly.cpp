// Linked into every test: a client made for any origin but 127.0.0.1 aborts the test, so
// no test can reach the built-in service or the keychain item that goes with it.
#include "core/serviceclient.h"

namespace {
[[maybe_unused]] const bool restricted = (ServiceClient::restrictToLoopback(), true);
}
