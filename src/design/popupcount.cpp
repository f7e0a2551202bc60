/*
 * Each OpenPopup adds one to a process-wide count on opening and takes it back on closing or
 * destruction; ignoring unchanged values in setOpen keeps the two paired.
 */
#include "popupcount.h"

PopupCount *PopupCount::instance()
{
    static PopupCount *count = new PopupCount;
    return count;
}

PopupCount *PopupCount::create(QQmlEngine *, QJSEngine *)
{
    PopupCount *count = instance();
    QJSEngine::setObjectOwnership(count, QJSEngine::CppOwnership);
    return count;
}

void PopupCount::add(int delta)
{
    m_count += delta;
    emit countChanged();
}

OpenPopup::~OpenPopup()
{
    if (m_open)
        PopupCount::instance()->add(-1);
}

void OpenPopup::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    PopupCount::instance()->add(open ? 1 : -1);
    emit openChanged();
}
