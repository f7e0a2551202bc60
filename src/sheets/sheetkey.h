#pragma once

#include <QString>

// A sheet key split into its action and target: "decide:u7" is the action "decide" with the
// target "u7". Only the first two pieces count; "a:b:c" targets "b".
struct SheetKey
{
    QString action;
    QString target;

    static SheetKey parse(const QString &key);
};

// The sheet's title for a key, in Chinese or English; "" for an action without one.
QString sheetTitle(const SheetKey &key, bool zh);
