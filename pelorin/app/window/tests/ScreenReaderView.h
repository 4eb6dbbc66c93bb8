// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <vector>

// What a screen reader finds in a window: every object it would read out,
// walked as at-spi walks it, with hidden ones left out.
namespace pelorin::app::test {

struct ReadObject {
    QAccessible::Role role;
    QString name;
    QString value;
    QObject* object;
    bool focusable;
};

inline bool isReadRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::StaticText:
    case QAccessible::ProgressBar:
    case QAccessible::StatusBar:
    case QAccessible::EditableText:
        return true;
    default:
        return false;
    }
}

inline void walk(QAccessibleInterface* node, std::vector<ReadObject>& out, std::vector<QObject*>& unnamed) {
    if (!node || !node->isValid() || node->state().invisible)
        return;
    const QAccessible::Role role = node->role();
    if (isReadRole(role)) {
        out.push_back({role, node->text(QAccessible::Name), node->text(QAccessible::Value), node->object(),
                       node->state().focusable != 0});
    } else if (role == QAccessible::Client || role == QAccessible::NoRole) {
        // A filler with drawn content and no children reads as nothing:
        // a control of ours that lost its role.
        if (node->childCount() == 0 && node->object() && node->object()->isWidgetType() &&
            static_cast<QWidget*>(node->object())->focusPolicy() != Qt::NoFocus)
            unnamed.push_back(node->object());
    }
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), out, unnamed);
}

// The objects read out in the window; unnamed collects focusable fillers.
inline std::vector<ReadObject> readOut(QWidget* top, std::vector<QObject*>& unnamed) {
    std::vector<ReadObject> out;
    walk(QAccessible::queryAccessibleInterface(top), out, unnamed);
    return out;
}

} // namespace pelorin::app::test
