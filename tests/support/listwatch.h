#pragma once

#include "core/itemlistmodel.h"

#include <QSignalSpy>

// A list's structural and data signals while it lives.
struct ListWatch
{
    explicit ListWatch(ItemListModel *m) : model(m) {}
    ItemListModel *model;
    QSignalSpy inserted{model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy moved{model, &QAbstractItemModel::rowsMoved};
    QSignalSpy reset{model, &QAbstractItemModel::modelReset};
    QSignalSpy changed{model, &QAbstractItemModel::dataChanged};
    int structural() const { return int(inserted.count() + removed.count() + moved.count() + reset.count()); }
    // The keys of the rows reported changed, in the order reported.
    QStringList changedKeys() const
    {
        QStringList out;
        for (const auto &args : changed)
            for (int row = args.at(0).toModelIndex().row(); row <= args.at(1).toModelIndex().row(); ++row)
                out.append(model->keys().value(row));
        return out;
    }
};
