// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"

#include <vector>

// Components tell each other about changes through listeners: the source
// calls onEvent(itself, value) on every listener of one list, in the order
// the listeners were added. Lists never own their listeners.
namespace s::gui {
class IComponent;
} // namespace s::gui

namespace s::gui::events {

class IEventListener : public base::IObject {
public:
    virtual void onEvent(base::IObject* source, int value) = 0;
};

class ListenerList {
public:
    void add(IEventListener* listener);
    void remove(IEventListener* listener);
    void clear() { m_listeners.clear(); }
    bool empty() const { return m_listeners.empty(); }
    std::size_t size() const { return m_listeners.size(); }
    // A listener may add or remove listeners while it is told; those added
    // during a raise are not told by it.
    void raise(base::IObject* source, int value) const;

private:
    std::vector<IEventListener*> m_listeners;
};

// A listener with one source and a list of target components, acting only on
// events whose source is its own; the value is ignored.
class TargetListener : public IEventListener {
public:
    enum class Action { Enable, Disable, MakeEditable, MakeUneditable };

    TargetListener(base::IObject* source, Action action) : m_source(source), m_action(action) {}
    void addTarget(IComponent* target) { m_targets.push_back(target); }
    void removeTarget(IComponent* target);
    const std::vector<IComponent*>& targets() const { return m_targets; }
    base::IObject* source() const { return m_source; }

    void onEvent(base::IObject* source, int value) override;

private:
    base::IObject* m_source;
    Action m_action;
    std::vector<IComponent*> m_targets;
};

class Enabler final : public TargetListener {
public:
    explicit Enabler(base::IObject* source) : TargetListener(source, Action::Enable) {}
    const char16_t* className() const override { return u"s_gui_events_Enabler"; }
    IObject* newInstance() const override { return new Enabler(nullptr); }
};

class Disabler final : public TargetListener {
public:
    explicit Disabler(base::IObject* source) : TargetListener(source, Action::Disable) {}
    const char16_t* className() const override { return u"s_gui_events_Disabler"; }
    IObject* newInstance() const override { return new Disabler(nullptr); }
};

class Editabler final : public TargetListener {
public:
    explicit Editabler(base::IObject* source) : TargetListener(source, Action::MakeEditable) {}
    const char16_t* className() const override { return u"s_gui_events_Editabler"; }
    IObject* newInstance() const override { return new Editabler(nullptr); }
};

class UnEditabler final : public TargetListener {
public:
    explicit UnEditabler(base::IObject* source) : TargetListener(source, Action::MakeUneditable) {}
    const char16_t* className() const override { return u"s_gui_events_UnEditabler"; }
    IObject* newInstance() const override { return new UnEditabler(nullptr); }
};

} // namespace s::gui::events
