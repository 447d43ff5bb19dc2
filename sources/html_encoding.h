#pragma once

#include <QByteArrayView>

#include <string>

namespace zelvo {

/// The encoding a page is read in, as html_to_text decides it: empty when the parser is to
/// find it (a byte-order mark, or nothing declared and not UTF-8).
std::string html_encoding(QByteArrayView html);

} // namespace zelvo
