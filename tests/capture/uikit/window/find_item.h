#pragma once

#include <QQuickItem>

// The item itself or the first visual descendant with that object name.
inline QQuickItem* findBelow(QQuickItem* root, const QString& name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findBelow(child, name))
            return found;
    return nullptr;
}

// The first visual descendant with that object name that is shown.
inline QQuickItem* findShown(QQuickItem* root, const QString& name)
{
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findShown(child, name))
            return found;
    return nullptr;
}
