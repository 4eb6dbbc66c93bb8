// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// What screen readers learn of the toolkit's controls. Most of them are
// drawn by the toolkit on plain widgets, which Qt alone would report as
// nameless fillers; each peer carries its role and name here, and the
// interface installed by installAccessibility answers from them: role,
// name, value, state (hidden controls are invisible), the press action and
// the caption that names a control.
namespace s::gui::win {

// Once per application, after the QApplication exists; later calls do nothing.
void installAccessibility();

// role is a QAccessible::Role. A changed name is announced to a screen
// reader that listens.
void describeForScreenReaders(QWidget* peer, int role, const QString& name);

// The caption's widget names control (a relation screen readers follow).
void setCaptionOf(QWidget* caption, QWidget* control);

} // namespace s::gui::win
