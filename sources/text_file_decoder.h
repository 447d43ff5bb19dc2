#pragma once

// A text file's bytes decoded as they arrive, piece by piece, to the same text as when they
// are decoded whole, wherever the pieces are cut.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace zelvo {

/// Decodes a text file as decode_text_file says, in pieces of any size. The encoding is known
/// from the first 4 KiB (or the whole file, when shorter): a UTF-16 or UTF-32 byte-order mark,
/// or UTF-16 without one, told by the zero bytes of ASCII; everything else is UTF-8.
class TextFileDecoder
{
public:
    /// Appends what bytes, following the earlier pieces, decode to; what may still change
    /// with the next piece (a cut sequence, a carriage return) waits for it.
    void add(QByteArrayView bytes, QString &out);
    /// The file has ended: appends whatever still waits.
    void finish(QString &out);

private:
    enum class Encoding {
        unknown,
        utf8,
        utf16le,
        utf16be,
        utf32le,
        utf32be,
    };

    /// Decides the encoding from the file's first bytes (whole: all of it); the length of the
    /// byte-order mark to drop before a UTF-16 or UTF-32 text (a UTF-8 one goes with the text).
    qsizetype choose_encoding(QByteArrayView head, bool whole);
    /// UTF-32 units of bytes after those held back; a unit cut at the end is held back.
    QString decode_utf32(QByteArrayView bytes);
    /// Decodes bytes in the chosen encoding; at_end: nothing follows them.
    void decode(QByteArrayView bytes, bool at_end, QString &out);

    Encoding m_encoding = Encoding::unknown;
    /// Bytes not decoded yet: the head while the encoding is unknown, then a UTF-8 tail that
    /// cannot be cut yet.
    QByteArray m_held;
    bool m_at_start = true;
    std::optional<QStringDecoder> m_wide;
    /// Bytes of one UTF-16 or UTF-32 unit, and how many went to m_wide.
    qsizetype m_unit = 1;
    qint64 m_wide_bytes = 0;
    /// The last wide unit decoded was a carriage return, so a line feed next is dropped.
    bool m_after_cr = false;
    /// The bytes of a UTF-32 unit cut between pieces.
    QByteArray m_utf32_tail;
    /// A high surrogate at the end of the last piece, waiting for its low half.
    char16_t m_high = 0;
};

} // namespace zelvo
