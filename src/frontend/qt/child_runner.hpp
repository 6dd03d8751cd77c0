#pragma once
// Children of the window front end: the interactive shell in the desktop's terminal emulator,
// the commands of key assignments with their output on the editor's own output. The frame is
// disabled while one runs; window events go on being handled and its end is seen at once.

#include <QString>
#include <QStringList>

#include "engine/screen/host.hpp"

class QWidget;

namespace ko::frontend {

// The program and arguments that run `request`: an interactive shell inside
// x-terminal-emulator, else $TERMINAL, else xterm (given by `find`, which answers the full
// path of a program or ""); without any of them the shell itself.
QStringList child_command_line(const engine::ChildRequest& request,
                               QString (*find)(const QString& program));

// Runs `request` and waits; failed() when it could not be started (ENOENT with why) or ended
// badly (engine::child_end). The frame is enabled again whatever happened.
platform::Outcome run_child_in_window(const engine::ChildRequest& request, QWidget* frame);

} // namespace ko::frontend
