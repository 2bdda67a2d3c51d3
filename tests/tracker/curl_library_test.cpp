// libcurl loaded at the first HTTP(S) query rather than linked: the build's soname loads with
// every entry point, and an attempt that finds no library, or one without libcurl's entry
// points, gives no table (HttpGet then fails as a client that could not be set up).
#include "tracker/curl_library.h"

#include <gtest/gtest.h>

#include "tests/case_name.h"

namespace {

TEST(CurlLibrary, TheBuildsLibraryLoadsOnceAndWorks) {
    const CurlLibrary* curl = Curl();
    ASSERT_NE(curl, nullptr);
    EXPECT_EQ(Curl(), curl);
    CURL* handle = curl->easyInit();
    ASSERT_NE(handle, nullptr);
    // The variadic entry takes its arguments as libcurl's own declaration does.
    EXPECT_EQ(curl->easySetopt(handle, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
    EXPECT_EQ(curl->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "gopher-of-no-kind"),
              CURLE_UNSUPPORTED_PROTOCOL);
    curl->easyCleanup(handle);
}

struct UnloadableCase {
    const char* note;
    const char* soname;
};

const UnloadableCase kUnloadable[] = {
    {"no such library", "libquenfold-absent.so.0"},
    {"a library without libcurl's entry points", "libm.so.6"},
};

class CurlLibraryUnloadable : public testing::TestWithParam<UnloadableCase> {};

TEST_P(CurlLibraryUnloadable, GivesNoTable) {
    EXPECT_FALSE(LoadCurlLibrary(GetParam().soname).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, CurlLibraryUnloadable, testing::ValuesIn(kUnloadable), CaseName);

}  // namespace
