#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zelvo {

/// The whole content of the regular file at path, of at most MAX_INPUT_BYTES; the file is
/// closed again in every case. On failure no bytes, and error holds the path and what happened
/// (the operating system's message, or why the file is not read). See read_regular_file.
std::optional<QByteArray> read_file_bytes(const QString &path, QString &error);

/// The operating system's message for error_number, after the path.
QString system_failure(const QString &path, int error_number);

/// Appends bytes decoded as decode_text_file does to out; at_start: whether they begin the
/// file (where a byte-order mark is dropped). A piece must not end inside a UTF-8 sequence or
/// between a carriage return and a line feed.
void decode_text_piece(QByteArrayView bytes, bool at_start, QString &out);

} // namespace zelvo
