#pragma once

// Writes a field and emits `changed` only when the value differs. True when it changed.
template<typename Owner, typename T, typename Signal>
bool assign(Owner *owner, T &field, const T &value, Signal changed)
{
    if (field == value)
        return false;
    field = value;
    emit(owner->*changed)();
    return true;
}
