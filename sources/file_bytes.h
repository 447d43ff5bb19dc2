#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelvo {

/// The whole content of the file at path; the file is closed again in every case. On failure
/// no bytes, and error holds the operating system's message after the path.
std::optional<QByteArray> read_file_bytes(const QString &path, QString &error);

} // namespace zelvo
