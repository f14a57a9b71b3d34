// Running zvds in a folder of its own, with a registry store of its own, and
// collecting its exit status and output.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"

namespace ztest {

struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

inline std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string s = text.str();
#if defined(_WIN32)
    // A Windows program's text output ends its lines with CR LF.
    std::string kept;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) {
            kept += s[i];
        }
    }
    s = kept;
#endif
    return s;
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "zvds-scan-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        ASSERT_TRUE(std::filesystem::create_directories(dir_));
        SetEnvironment("ZVDS_REGISTRY_DIR", (dir_ + "/registry").c_str());
    }

    ToolResult Run(const std::vector<std::string>& arguments) {
        const std::string out = dir_ + "/stdout", err = dir_ + "/stderr";
        const int status = RunProgram(ZVDS_TOOL_PATH, arguments, out, err);
        return ToolResult{status, FileText(out), FileText(err)};
    }

    std::string dir_;
};

// The lines of `text` that contain `part`.
inline std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace ztest
