// Where the program finds its resource files, checked on real folder trees.
#include "ui/about_picture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

namespace zelvo {
namespace {

// Gives each test an empty temporary folder in which to build a tree; QTemporaryDir removes it
// when the fixture is destroyed.
class ResourceDirTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    /// Creates the folders, given relative to the temporary root; the first one's full path.
    QString make(std::initializer_list<const char *> folders)
    {
        QString first;
        for (const char *folder : folders) {
            const QString path = root.filePath(QString::fromUtf8(folder));
            EXPECT_TRUE(QDir().mkpath(path)) << folder;
            // Only the first folder is kept, so the program's own folder must head each list.
            if (first.isEmpty())
                first = path;
        }
        return first;
    }

    QString path(const char *relative) const
    {
        // Cleaned so that the comparison does not hinge on separators or dots. Nothing is created
        // here.
        return QDir::cleanPath(root.filePath(QString::fromUtf8(relative)));
    }

    QTemporaryDir root;
};

TEST_F(ResourceDirTest, BuildTree_IsTheProgramsOwnFolder)
{
    // The share folder does lie next to the program's, but that folder is not called "bin", so it
    // is not used.
    const QString program_dir = make({"build/app", "build/share/zelvo-reader"});
    EXPECT_EQ(resource_dir_for(program_dir), program_dir);
}

TEST_F(ResourceDirTest, InstalledTree_IsShareNextToBin)
{
    const QString program_dir = make({"usr/bin", "usr/share/zelvo-reader"});
    EXPECT_EQ(resource_dir_for(program_dir), path("usr/share/zelvo-reader"));
}

TEST_F(ResourceDirTest, InstalledTree_AnyPrefixWorks)
{
    const QString program_dir =
        make({"home/me/Programme für mich/bin", "home/me/Programme für mich/share/zelvo-reader"});
    EXPECT_EQ(resource_dir_for(program_dir), path("home/me/Programme für mich/share/zelvo-reader"));
}

TEST_F(ResourceDirTest, BinWithoutItsShareFolder_IsTheProgramsOwnFolder)
{
    // A "share" folder alone is not enough: it must hold this program's own subfolder.
    const QString program_dir = make({"opt/bin", "opt/share/other-program"});
    EXPECT_EQ(resource_dir_for(program_dir), program_dir);
}

TEST_F(ResourceDirTest, MacBundle_IsContentsResources)
{
    const QString program_dir =
        make({"Zelvo-Reader.app/Contents/MacOS", "Zelvo-Reader.app/Contents/Resources"});
    EXPECT_EQ(resource_dir_for(program_dir), path("Zelvo-Reader.app/Contents/Resources"));
}

TEST_F(ResourceDirTest, MacOSFolderOutsideABundle_IsTheProgramsOwnFolder)
{
    // The folder names fit a bundle, but "Contents" is missing between, so Resources is not taken.
    const QString program_dir = make({"stuff/MacOS", "stuff/Resources"});
    EXPECT_EQ(resource_dir_for(program_dir), program_dir);
}

TEST_F(ResourceDirTest, MacBundleWithoutResources_IsTheProgramsOwnFolder)
{
    // The layout is a bundle's, yet the Resources folder does not exist, so the result falls back
    // to the program's folder.
    const QString program_dir = make({"Zelvo-Reader.app/Contents/MacOS"});
    EXPECT_EQ(resource_dir_for(program_dir), program_dir);
}

} // namespace
} // namespace zelvo
