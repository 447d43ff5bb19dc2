#pragma once

#include "persistence/prefs_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zelvo::test {

namespace fs = std::filesystem;

inline void write_file(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Names of the entries of a folder, sorted.
inline std::vector<std::string> folder_names(const fs::path &dir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(dir, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Each test gets its own folder, with HOME and XDG_CONFIG_HOME pointing into it, and a process
/// that has not settled the legacy copy yet.
class PrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "zelvo-persistence-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        home = root / "home";
        config = root / "config";
        fs::create_directories(home);
        m_saved_home = saved_env("HOME");
        m_saved_xdg = saved_env("XDG_CONFIG_HOME");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        _prefs_migrated = false;
    }

    void TearDown() override
    {
        restore_env("HOME", m_saved_home);
        restore_env("XDG_CONFIG_HOME", m_saved_xdg);
        _prefs_migrated = false;
        std::error_code error;
        // A test may have taken permissions away; give them back so the folder can go.
        for (const auto &entry : fs::recursive_directory_iterator(root, error))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(root, error);
    }

    fs::path prefs_folder() const { return config / "zelvo-reader"; }
    fs::path prefs_file() const { return prefs_folder() / "preferences.json"; }
    fs::path legacy_file() const { return home / ".zelvo_reader_prefs.json"; }

    fs::path root;
    fs::path home;
    fs::path config;

private:
    static std::optional<std::string> saved_env(const char *name)
    {
        const char *value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore_env(const char *name, const std::optional<std::string> &value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::optional<std::string> m_saved_home;
    std::optional<std::string> m_saved_xdg;
};

/// Runs a Python 3 script with arguments; true when it exited with status 0. False, too, when
/// the build found no Python 3 (the caller then skips).
inline bool run_python(const fs::path &script, const std::vector<std::string> &args)
{
#ifdef ZELVO_TEST_PYTHON3
    std::string command = std::string("'") + ZELVO_TEST_PYTHON3 + "' '" + script.string() + "'";
    for (const std::string &arg : args)
        command += " '" + arg + "'";
    return std::system(command.c_str()) == 0;
#else
    (void)script;
    (void)args;
    return false;
#endif
}

inline bool python_available()
{
#ifdef ZELVO_TEST_PYTHON3
    return true;
#else
    return false;
#endif
}

} // namespace zelvo::test
