#pragma once

// The spelling dictionaries that tell a word broken at a line end from a real compound.

#include "core/text_cleanup.h"

#include <QString>
#include <QStringList>

namespace zelvo {

/// Where dictionaries are looked for: the DICPATH variable's folders, then the system's.
QStringList dictionary_folders();

/// The check for words of the given language ("fr", "fr-CA", "en_GB"; empty for English): its
/// installed dictionary, else the installed English one, else an empty check (no dictionary).
/// Dictionaries are loaded once per process and kept; the check is for one thread at a time.
WordCheck word_check_for(const QString &language);

} // namespace zelvo
