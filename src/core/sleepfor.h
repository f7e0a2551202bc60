#pragma once

#include <QCoroTask>
#include <chrono>
#include <stop_token>

// One single-shot sleep that a stop request ends early.
QCoro::Task<> sleepFor(std::chrono::milliseconds interval, std::stop_token stop);
