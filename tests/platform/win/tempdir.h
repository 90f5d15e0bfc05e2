// A temporary folder that also serves as the configuration folder of the test.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace ktwtest {

// Owns the folder and the changes to the environment, and undoes both when destroyed. Copying is
// disabled because a second object would delete the same folder and restore the variables again.
class TempConfig {
public:
    TempConfig()
    {
        char tmpl[] = "/tmp/ktw-test-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array.
        path_ = mkdtemp(tmpl);
        Save("KTW_CONFIG_DIR", path_);
        // Null removes the variable for the test, so that settings of the calling shell do not
        // reach it.
        Save("KTW_WINDOWS_DIR", nullptr);
        Save("KTW_SYSTEM_DIR", nullptr);
        Save("KTW_DRIVE_C", nullptr);
    }
    ~TempConfig()
    {
        for (auto& [name, value] : saved_) {
            // A variable that was not set before is removed again, not left as an empty one.
            if (value.first) {
                setenv(name.c_str(), value.second.c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        std::error_code ec;
        // The error code overload reports failure without throwing, as a destructor should not
        // throw.
        std::filesystem::remove_all(path_, ec);
    }
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    void Save(const std::string& name, const std::string& value) { Save(name, value.c_str()); }
    void Save(const std::string& name, const char* value)
    {
        // Keeps the first value seen: a second Save of the same name must not record the test's
        // own value as the original.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = { old != nullptr, old ? old : "" };
        }
        if (value) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }

    void Write(const std::string& name, const std::string& bytes) const
    {
        // Creates the folders in between, so a name such as "c/keep" works in a fresh folder.
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
        std::ofstream out(File(name), std::ios::binary);
        out << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string path_;
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

} // namespace ktwtest
