#pragma once
// Files that a test writes for the code under test to read.

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvo::test {

/// A file named name in folder holding exactly bytes (replacing any earlier one); its path.
inline QString write_file(const QTemporaryDir &folder, const QString &name, QByteArrayView bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), bytes.size());
    return path;
}

/// A test with a temporary folder of its own for the files it writes.
class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    /// A file in the folder holding exactly bytes; its path.
    QString write_file(const QString &name, QByteArrayView bytes)
    {
        return test::write_file(dir, name, bytes);
    }

    QTemporaryDir dir;
};

} // namespace zelvo::test
