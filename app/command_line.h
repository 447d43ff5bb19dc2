#pragma once

// What the program does from a shell without opening its window: the word list of a source
// (--words), its help and its version.

#include <QStringList>

#include <optional>

namespace zelvo {

/// When argv asks for the command line's own work (--words, --help, --version, before any
/// "--"), does it and gives the exit status: 0 when done, 1 when the source could not be read
/// (the loader's message on standard error), 2 when the arguments make no sense. Else no value,
/// and the window opens. Makes its own QCoreApplication: no display is needed.
std::optional<int> run_command_line_if_asked(int argc, char *argv[]);

/// The arguments for the window: those after the program's name, without a first "--" that
/// marks the end of the options.
QStringList window_arguments(QStringList arguments);

} // namespace zelvo
