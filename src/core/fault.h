#pragma once

#include <QString>
#include <exception>

// The app's one error: a key naming what went wrong ("network", "invalid", "host", "file",
// "offline", or the service's "error" value). Only Session::problem turns it into text.
struct Fault : std::exception
{
    explicit Fault(QString k) : key(std::move(k)) {}
    const char *what() const noexcept override { return "Fault"; }
    QString key;
};

// Thrown by a task whose stop token was triggered; never shown to the user.
struct Cancelled : std::exception
{
    const char *what() const noexcept override { return "Cancelled"; }
};
