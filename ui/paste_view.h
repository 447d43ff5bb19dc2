#pragma once

#include <QString>

namespace zelvo {

/// The most UTF-16 units of a loaded text that the paste area shows, and the most of one line.
inline constexpr qsizetype PASTE_SHOWN_MAX = 1'000'000;
inline constexpr qsizetype PASTE_LINE_SHOWN_MAX = 10'000;

/// What the paste area shows of a loaded text: the text itself when it is at most
/// PASTE_SHOWN_MAX units with no line longer than PASTE_LINE_SHOWN_MAX; otherwise its start,
/// each line cut to PASTE_LINE_SHOWN_MAX units and an ellipsis, the whole cut to about
/// PASTE_SHOWN_MAX units and a line with an ellipsis. Laying out a page of hundreds of
/// megabytes, or a line of megabytes, would hold the window for minutes or exhaust the text
/// layout; the reader takes the loaded text itself (see RSVPApp::_loaded_text).
QString paste_area_view(const QString &text);

} // namespace zelvo
