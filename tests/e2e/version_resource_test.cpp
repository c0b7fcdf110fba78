// The shipped DLL as a file: its version resource, read with the system's version API.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/run_scenario.h"

namespace {

// Loads the version resource of the built DLL into one buffer before each test and queries that
// buffer three ways: named strings, the translation entry and the binary fixed part. The system
// hands back pointers into data_, so the buffer must stay filled and unresized while a test reads
// them. A failed assertion in SetUp keeps the test body from running on an empty buffer.
class VersionResource : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring path = widen(simclient::programDirectory() + "ExportWZDorv.dll");
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_GT(size, 0u);
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data_.data()));
    }

    // Widens char by char without decoding, so it is right only for an ASCII path.
    static std::wstring widen(const std::string& s) {
        return std::wstring(s.begin(), s.end());
    }

    std::wstring value(const wchar_t* name) {
        // The key joins language 0x0415 and code page 0x04E2, which is 1250, the same pair the
        // translation test expects.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041504E2\\") + name;
        void* text = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), key.c_str(), &text, &length) || !text) return L"<none>";
        return static_cast<const wchar_t*>(text);
    }

    std::vector<unsigned char> data_;
};

TEST_F(VersionResource, CarriesTheVersionsAndThePolishDescription) {
    // The plug-in's version as VERSION gives it (1.2.0123.3560 in the first release).
    EXPECT_EQ(value(L"FileVersion"), L"" EXPECTED_PLUGIN_VERSION);
    EXPECT_EQ(value(L"ProductVersion"), L"5.24.0123.14897");
    EXPECT_EQ(value(L"FileDescription"), L"Export WZ Fakt. do p\u0142atnika");
    EXPECT_NE(value(L"CompileDate"), L"<none>");
    EXPECT_FALSE(value(L"CompileDate").empty());
}

TEST_F(VersionResource, IsPolishInCodePage1250) {
    struct Translation {
        WORD language, codePage;
    };
    Translation* t = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&t), &length));
    ASSERT_GE(length, sizeof(Translation));
    EXPECT_EQ(t->language, 0x0415);
    EXPECT_EQ(t->codePage, 1250);
}

TEST_F(VersionResource, FixedPartHoldsTheSameVersions) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    constexpr WORD v[] = {EXPECTED_PLUGIN_VERSION_NUMBERS};  // "0123" is 123
    // MAKELONG takes the low word first: 1.2 becomes MAKELONG(2, 1), or 0x00010002.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(v[1], v[0]));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(v[3], v[2]));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(24, 5));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(14897, 123));
}

}  // namespace
