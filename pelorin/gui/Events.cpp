// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Events.h"

#include "pelorin/gui/Component.h"

#include <algorithm>

namespace s::gui::events {

// A null listener is dropped, but a duplicate is not: a listener added twice is told twice on each
// raise.
void ListenerList::add(IEventListener* listener) {
    if (listener)
        m_listeners.push_back(listener);
}

void ListenerList::remove(IEventListener* listener) {
    // Removes every copy of listener, so one remove undoes any number of adds; a listener not in
    // the list leaves it unchanged.
    std::erase(m_listeners, listener);
}

void ListenerList::raise(base::IObject* source, int value) const {
    // A copy, so that listeners may change the list while they are told.
    const std::vector<IEventListener*> listeners = m_listeners;
    // Walks the copy, so a listener that an earlier one removes is still told in this round.
    for (IEventListener* listener : listeners)
        listener->onEvent(source, value);
}

void TargetListener::removeTarget(IComponent* target) {
    std::erase(m_targets, target);
}

void TargetListener::onEvent(base::IObject* source, int) {
    if (source != m_source)
        return;
    // Each target receives the same call in the order it was added; with no targets the event does
    // nothing.
    for (IComponent* target : m_targets) {
        switch (m_action) {
        case Action::Enable:
            target->setEnabled(true);
            break;
        case Action::Disable:
            target->setEnabled(false);
            break;
        case Action::MakeEditable:
            target->setEditable(true);
            break;
        case Action::MakeUneditable:
            target->setEditable(false);
            break;
        }
    }
}

} // namespace s::gui::events
