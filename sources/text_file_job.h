#pragma once

// A text file read in pieces from the event loop, so that a large file never holds up the
// thread that reads it; the result is read_text_file's.

#include "sources/loaders.h"
#include "sources/regular_file.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace zelvo {

class TextFileJob : public QObject
{
    Q_OBJECT
public:
    explicit TextFileJob(QObject *parent = nullptr);
    ~TextFileJob() override;

    /// Bytes read in one turn of the event loop.
    void set_piece_bytes(qsizetype bytes) { m_piece = std::max<qsizetype>(1, bytes); }

    /// Opens the file and reads it a piece at a time; finished() follows from the event loop.
    void start(const QString &path);
    /// Stops reading and closes the file; finished() is not emitted.
    void cancel();
    bool running() const noexcept { return m_file.is_open(); }

Q_SIGNALS:
    /// Bytes read so far, and the file's size when it is known, else -1.
    void progress(qint64 read, qint64 total);
    void finished(const zelvo::LoadResult &result);

private:
    void read_piece();
    void read_piece_or_throw();
    void fail(const QString &message);
    void finish(LoadResult result);
    void close_file();

    QTimer m_turn;
    QString m_path;
    OpenFile m_file;
    qint64 m_size = -1;
    qint64 m_read = 0;
    qsizetype m_piece = qsizetype(1) << 20;
    QByteArray m_pending;
    QString m_text;
    bool m_at_start = true;
    quint64 m_serial = 0;
};

} // namespace zelvo
