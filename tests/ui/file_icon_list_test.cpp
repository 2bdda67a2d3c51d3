/*
 * Tests a cache that gives each file extension an entry with an icon and an index into a shared
 * image list. A lookup asks the shell source the first time an extension is seen; later lookups
 * return the same entry, ignoring case. Two fixed images come first, so new icons are numbered
 * from 2, and an extension without an icon gets image 0.
 */
#include "ui/file_icon_list.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/widgets/support/recording_host.h"

namespace {

// Counts what the shell is asked, answering with the real icons.
struct CountingShell {
    std::map<CString, int> asked;
    CFileIconList::ShellIconSource Source() {
        // The lambda keeps a pointer to this object, so the shell must outlive the list and stay
        // in place; the tests declare it first.
        return [this](const CString& ext) {
            ++asked[ext];
            return CFileIconList::GetShellSmallIcon(ext);
        };
    }
};

}  // namespace

TEST(FileIconList, StartsWithTheTwoFixedImages) {
    // Qt needs its application object before pixmaps can be made, so this precedes the list.
    EnsureQtApp();
    CFileIconList icons;
    ASSERT_TRUE(icons.m_pImageList->GetSafeHandle());
    EXPECT_EQ(icons.m_pImageList->GetImageCount(), 2);
    EXPECT_EQ(icons.m_pImageList->GetImageSize(), QSize(16, 16));
    EXPECT_FALSE(icons.m_pImageList->GetImage(0).isNull());
    EXPECT_FALSE(icons.m_pImageList->GetImage(1).isNull());
    EXPECT_NE(icons.m_pImageList->GetImage(0).toImage(), icons.m_pImageList->GetImage(1).toImage());
    EXPECT_TRUE(icons.m_entries.empty());
    EXPECT_TRUE(icons.LoadStartupIcons());  // a second call adds nothing
    EXPECT_EQ(icons.m_pImageList->GetImageCount(), 2);
}

TEST(FileIconList, OneShellQuestionPerExtensionIgnoringCase) {
    EnsureQtApp();
    CountingShell shell;
    CFileIconList icons(shell.Source());
    CFileIconEntry* upper = icons.Lookup("TXT");
    CFileIconEntry* lower = icons.Lookup("txt");
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(upper->m_strExt, "TXT");  // as first asked
    // Checked before the subscript below, which would itself insert a missing key.
    EXPECT_EQ(shell.asked.size(), 1u);
    EXPECT_EQ(shell.asked["TXT"], 1);
    EXPECT_EQ(upper->m_nImage, 2);
    EXPECT_FALSE(upper->m_hIcon.isNull());
    EXPECT_EQ(icons.Find("Txt"), upper);
    EXPECT_EQ(icons.Find("mkv"), nullptr);  // Find adds nothing
    EXPECT_EQ(icons.m_entries.size(), 1u);
}

TEST(FileIconList, UnknownTypesGetImageZeroAndStayCached) {
    EnsureQtApp();
    CountingShell shell;
    CFileIconList icons(shell.Source());
    for (const char* ext : {"README", "b\\c", "v2/README", "qqzzunknown"}) {
        CFileIconEntry* entry = icons.Lookup(ext);
        EXPECT_EQ(entry->m_nImage, 0) << ext;
        EXPECT_TRUE(entry->m_hIcon.isNull()) << ext;
        EXPECT_EQ(icons.Lookup(ext), entry) << ext;
        EXPECT_EQ(shell.asked[ext], 1) << ext;  // a cached failure is not retried
    }
    // Four failed lookups added no picture: only the two fixed ones remain.
    EXPECT_EQ(icons.m_pImageList->GetImageCount(), 2);
}

TEST(FileIconList, NewExtensionsAddImagesInOrderOfFirstUse) {
    EnsureQtApp();
    CFileIconList icons;
    const char* exts[] = {"mkv", "pdf", "zip", "torrent"};
    for (const char* ext : exts) icons.Lookup(ext);
    icons.Lookup("MKV");
    // Two fixed images plus four new ones; "MKV" reuses the entry of "mkv".
    EXPECT_EQ(icons.m_pImageList->GetImageCount(), 6);
    int expected = 2;
    for (const char* ext : exts) {
        const CFileIconEntry* entry = icons.Find(ext);
        ASSERT_NE(entry, nullptr) << ext;
        EXPECT_EQ(entry->m_nImage, expected++) << ext;
    }
    std::vector<CString> order;
    for (const auto& entry : icons.m_entries) order.push_back(entry->m_strExt);
    // Entries keep the order of first use, and the repeated lookup neither moves nor respells
    // "mkv".
    EXPECT_EQ(order, (std::vector<CString>{"mkv", "pdf", "zip", "torrent"}));
}

TEST(FileIconList, DesktopTypesResolveToThemeIcons) {
    EnsureQtApp();
    for (const char* ext : {"txt", "mkv", "pdf", "zip", "exe", "torrent", "c"})
        EXPECT_FALSE(CFileIconList::GetShellSmallIcon(ext).isNull()) << ext;
    // An empty extension yields a null icon.
    EXPECT_TRUE(CFileIconList::GetShellSmallIcon("").isNull());
}
