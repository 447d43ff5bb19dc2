#pragma once

// The parser child's side: the document reader program (and nothing else) runs it, under the
// limits its parent gives, and answers in records (parse_protocol.h).

#include <optional>

namespace zelvo {

/// The first argument of a parser child.
inline constexpr char PARSE_WORKER_SWITCH[] = "--zelvo-parse-worker";
/// Set by the parent, for its children only, to its process id: without it no argument makes
/// the program a parser child, so that a file of any name on the command line is a file.
inline constexpr char PARSE_WORKER_ENVIRONMENT[] = "ZELVO_PARSE_WORKER";

/// When the environment and argv ask for the parser child, does its work and gives the exit
/// code; else no value. Called at the top of main, before anything else is made.
std::optional<int> run_parse_worker_if_asked(int argc, char *argv[]);

} // namespace zelvo
