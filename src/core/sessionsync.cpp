// State synchronisation: handshake, refresh, polling, sign-out. (Filled in by the sync work.)
#include "session.h"

QCoro::Task<> Session::begin()
{
    setReady(true);
    co_return;
}

void Session::retry() { begin(); }
QCoro::Task<> Session::refresh() { co_return; }
QCoro::Task<> Session::poll(std::stop_token) { co_await begin(); }
void Session::logout() { clear(); }
void Session::clear() {}
void Session::applyState(const Item &, bool) {}
