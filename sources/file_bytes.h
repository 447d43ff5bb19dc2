#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelvo {

/// The whole content of the regular file at path, of at most MAX_INPUT_BYTES; the file is
/// closed again in every case. On failure no bytes, and error holds the path and what happened
/// (the operating system's message, or why the file is not read). See read_regular_file.
std::optional<QByteArray> read_file_bytes(const QString &path, QString &error);

} // namespace zelvo
