/*
 * Checks how CTorrentFile turns bencoded keys into fields, using small documents built in memory
 * with the bencode_writer helpers. Each test passes bytes to LoadFromBytes and then reads the
 * public fields. Loaded texts are expected in code page 936, so most text checks come down to
 * whether a conversion from UTF-8 took place. Some tests load twice into one object to show that a
 * new load replaces what the earlier one left.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/torrent/bencode_writer.h"
#include "torrent/torrent_file.h"

using namespace bencode_writer;

namespace {

// "中文" in UTF-8 and in code page 936.
constexpr std::string_view kChineseUtf8 = "\xe4\xb8\xad\xe6\x96\x87";
// These four bytes are not valid UTF-8, so converting them by mistake would change them and show
// up in a comparison.
constexpr std::string_view kChineseGbk = "\xd6\xd0\xce\xc4";

// "de" is the shortest bencoded dictionary. Loading succeeds with no keys at all, and m_bUtf8 is
// true because UTF-8 is assumed when no encoding is given.
TEST(TorrentFields, EmptyDictionaryLoadsWithEveryFieldEmpty) {
    CTorrentFile doc;
    EXPECT_TRUE(doc.LoadFromBytes("de"));
    EXPECT_EQ(doc.m_strAnnounce, "");
    EXPECT_TRUE(doc.m_arrAnnounceList.empty());
    EXPECT_EQ(doc.m_tCreationDate, 0);
    EXPECT_EQ(doc.m_strComment, "");
    EXPECT_EQ(doc.m_strCreatedBy, "");
    EXPECT_EQ(doc.m_strEncoding, "");
    EXPECT_EQ(doc.m_nCodePage, 0);
    EXPECT_TRUE(doc.m_info.m_listEntries.empty());
    EXPECT_EQ(doc.m_info.m_pPieces, nullptr);
    EXPECT_TRUE(doc.m_arrNodeHosts.empty());
    EXPECT_TRUE(doc.m_arrNodePorts.empty());
    EXPECT_TRUE(doc.m_bUtf8);
    EXPECT_TRUE(doc.m_root.m_map.IsEmpty());
}

TEST(TorrentFields, TopLevelKeysAreCopied) {
    CTorrentFile doc;
    // Both integers lie above 32 bits to show that only the low half is kept: 2^32 + 936 becomes
    // 936. The comment is built with an explicit length of 10, as a plain literal would already
    // end at its NUL.
    ASSERT_TRUE(doc.LoadFromBytes(Dict({
        {"announce", Str("http://tracker.test/announce")},
        {"codepage", Int((std::int64_t{1} << 32) + 936)},
        {"comment", Str(std::string("hello\0tail", 10))},
        {"created by", Str("maker 1.0")},
        {"creation date", Int((std::int64_t{1} << 32) + 5)},
    })));
    EXPECT_EQ(doc.m_strAnnounce, "http://tracker.test/announce");
    EXPECT_EQ(doc.m_nCodePage, 936);
    EXPECT_EQ(doc.m_strComment, "hello");  // up to the first NUL
    EXPECT_EQ(doc.m_strCreatedBy, "maker 1.0");
    EXPECT_EQ(doc.m_tCreationDate, 5);  // low 32 bits
    // The fields are copies: the tree stays alongside them.
    EXPECT_NE(doc.m_root.Lookup("announce"), nullptr);
}

// A value of an unexpected kind leaves its field at the default and doesn't fail the load. The
// list under "info" holds a dictionary that would be usable by itself, which shows that the loader
// doesn't look inside the list for one.
TEST(TorrentFields, KeysOfTheWrongKindAreIgnored) {
    CTorrentFile doc;
    ASSERT_TRUE(doc.LoadFromBytes(Dict({
        {"announce", Int(5)},
        {"announce-list", Str("http://a/")},
        {"creation date", Str("12")},
        {"encoding", Int(1)},
        {"info", List({Dict({{"name", Str("x")}, {"length", Int(1)}})})},
        {"nodes", Dict({{"h", Int(1)}})},
    })));
    EXPECT_EQ(doc.m_strAnnounce, "");
    EXPECT_TRUE(doc.m_arrAnnounceList.empty());
    EXPECT_EQ(doc.m_tCreationDate, 0);
    EXPECT_TRUE(doc.m_bUtf8);
    EXPECT_EQ(doc.m_info.m_strName, "");
    EXPECT_TRUE(doc.m_info.m_listEntries.empty());
    EXPECT_TRUE(doc.m_arrNodeHosts.empty());
}

TEST(TorrentFields, AnnounceListTiersAreFlattenedInFileOrder) {
    CTorrentFile doc;
    ASSERT_TRUE(doc.LoadFromBytes(Dict({
        {"announce-list", List({
                              List({Str("http://a/1"), Str("http://a/2")}),
                              List({Str("udp://b:1"), Int(7), Str("http://a/1")}),
                              List({Str("http://c/1"), List({Str("http://c/nested")})}),
                              Str("http://bare/"),
                          })},
    })));
    EXPECT_EQ(doc.m_arrAnnounceList,
              (CStringArray{"http://a/1", "http://a/2", "udp://b:1", "http://a/1", "http://c/1",
                            "http://c/nested", "http://bare/"}));
}

// Hosts and ports are gathered separately, so the arrays may differ in length: here four hosts but
// three ports. An index pairs them only as long as no earlier node lacks one of the two.
TEST(TorrentFields, NodesFillHostsAndPortsIndependently) {
    CTorrentFile doc;
    ASSERT_TRUE(doc.LoadFromBytes(Dict({
        {"nodes", List({
                      List({Str("router.test"), Int(80)}),
                      List({Str("10.0.0.1"), Int(443)}),
                      List({Str("wrap.test"), Int((1 << 16) + 1)}),
                      List({Str("portless.test")}),
                      Dict({{"x", Int(9)}}),
                  })},
    })));
    EXPECT_EQ(doc.m_arrNodeHosts,
              (CStringArray{"router.test", "10.0.0.1", "wrap.test", "portless.test"}));
    // Ports keep their low 16 bits, so 65537 becomes 1. The integer inside the dictionary adds no
    // port.
    EXPECT_EQ(doc.m_arrNodePorts, (CWordArray{80, 443, 1}));
}

// Plain keys are converted from UTF-8 unless "encoding" names something other than UTF-8.
TEST(TorrentFields, EncodingDecidesWhetherPlainTextsAreConverted) {
    struct Case {
        const char* encoding;  // null: no "encoding" key
        bool utf8;
    };
    // Letter case doesn't matter but the hyphen does: "Utf-8" counts as UTF-8 while "utf8" does
    // not.
    const Case cases[] = {
        {nullptr, true}, {"utf-8", true}, {"UTF-8", true}, {"Utf-8", true},
        {"utf8", false}, {"GBK", false},  {"", false},
    };
    for (const Case& c : cases) {
        // Put together by hand so that "encoding" can be left out. Its sorted place is after
        // "comment", so the encoding has to govern texts that come before it in the file too.
        std::string doc = "d";
        doc += Str("comment") + Str(kChineseUtf8);
        doc += Str("comment.utf-8") + Str(kChineseUtf8);
        if (c.encoding != nullptr)
            doc += Str("encoding") + Str(c.encoding);
        doc += Str("info") + Dict({{"name", Str(kChineseUtf8)}, {"name.utf-8", Str(kChineseUtf8)}});
        doc += "e";
        CTorrentFile torrent;
        ASSERT_TRUE(torrent.LoadFromBytes(doc));
        SCOPED_TRACE(c.encoding ? c.encoding : "(none)");
        EXPECT_EQ(torrent.m_bUtf8, c.utf8);
        EXPECT_EQ(torrent.m_strEncoding, c.encoding ? c.encoding : "");
        // Without conversion the input bytes come through unchanged, so the UTF-8 text is expected
        // as it was written.
        std::string_view plain = c.utf8 ? kChineseGbk : kChineseUtf8;
        EXPECT_EQ(torrent.m_strComment, plain);
        EXPECT_EQ(torrent.m_info.m_strName, plain);
        // The ".utf-8" keys are converted whatever the encoding says.
        EXPECT_EQ(torrent.m_strCommentUtf8, kChineseGbk);
        EXPECT_EQ(torrent.m_info.m_strNameUtf8, kChineseGbk);
    }
}

// The same object is loaded twice, first as GBK and then with no "encoding" key. The second
// comment becomes code page 936 only if m_bUtf8 has gone back to true; a leftover false would keep
// the UTF-8 bytes.
TEST(TorrentFields, EncodingOfThePreviousDocumentDoesNotCarryOver) {
    CTorrentFile doc;
    ASSERT_TRUE(doc.LoadFromBytes(Dict({{"comment", Str(kChineseGbk)}, {"encoding", Str("GBK")}})));
    EXPECT_FALSE(doc.m_bUtf8);
    EXPECT_EQ(doc.m_strComment, kChineseGbk);
    ASSERT_TRUE(doc.LoadFromBytes(Dict({{"comment", Str(kChineseUtf8)}})));
    EXPECT_TRUE(doc.m_bUtf8);
    EXPECT_EQ(doc.m_strEncoding, "");
    EXPECT_EQ(doc.m_strComment, kChineseGbk);
}

// A GBK document and its UTF-8 twin hold the same code page 936 texts once loaded.
TEST(TorrentFields, GbkTorrentAndItsUtf8TwinLoadAlike) {
    // Builds both twins from one layout, so they differ only in the encoding's name and the bytes
    // of the Chinese text. That text appears in each string field checked below, which catches a
    // field that skips the conversion.
    auto make = [](std::string_view encoding, std::string_view chinese) {
        std::string folder = std::string("dir") + std::string(chinese);
        std::string file = std::string(chinese) + ".txt";
        return Dict({
            {"announce", Str("http://t.test/" + std::string(chinese))},
            {"announce-list", List({List({Str(std::string("udp://") + std::string(chinese))})})},
            {"comment", Str(std::string(chinese) + " comment")},
            {"created by", Str(chinese)},
            {"encoding", Str(encoding)},
            {"info", Dict({
                         {"files", List({Dict({{"length", Int(3)},
                                               {"path", List({Str(folder), Str(file)})}})})},
                         {"name", Str(chinese)},
                         {"piece length", Int(16384)},
                         {"publisher", Str(chinese)},
                         {"publisher-url", Str(chinese)},
                     })},
            {"nodes", List({List({Str(chinese), Int(6881)})})},
        });
    };
    CTorrentFile gbk;
    CTorrentFile utf8;
    ASSERT_TRUE(gbk.LoadFromBytes(make("GBK", kChineseGbk)));
    ASSERT_TRUE(utf8.LoadFromBytes(make("UTF-8", kChineseUtf8)));
    const std::string chinese(kChineseGbk);
    // One set of expected values serves both documents: the GBK bytes pass through as they are and
    // the UTF-8 ones are converted to the same text.
    for (const CTorrentFile* doc : {&gbk, &utf8}) {
        EXPECT_EQ(doc->m_strAnnounce, "http://t.test/" + chinese);
        EXPECT_EQ(doc->m_arrAnnounceList, CStringArray{"udp://" + chinese});
        EXPECT_EQ(doc->m_strComment, chinese + " comment");
        EXPECT_EQ(doc->m_strCreatedBy, chinese);
        EXPECT_EQ(doc->m_info.m_strName, chinese);
        EXPECT_EQ(doc->m_info.m_strPublisher, chinese);
        EXPECT_EQ(doc->m_info.m_strPublisherUrl, chinese);
        ASSERT_EQ(doc->m_info.m_listEntries.size(), 1u);
        // The two path components are joined with "/", and the torrent's name is not part of the
        // entry's path.
        EXPECT_EQ(doc->m_info.m_listEntries[0]->m_strPath,
                  "dir" + chinese + "/" + chinese + ".txt");
        EXPECT_EQ(doc->m_arrNodeHosts, CStringArray{chinese});
    }
}

TEST(TorrentFields, InvalidUtf8BecomesQuestionMarks) {
    CTorrentFile doc;
    // 0xff can't occur in UTF-8, and it alone turns into "?" while its neighbours survive. The
    // literal is split because "\xffb" would be read as a single hex escape.
    ASSERT_TRUE(doc.LoadFromBytes(Dict({{"comment", Str("a\xff"
                                                        "b")}})));
    EXPECT_EQ(doc.m_strComment, "a?b");
}

// Covers empty input, an integer, a well-formed list and a byte that starts no bencode value.
TEST(TorrentFields, ContentThatIsNotADictionaryEmptiesTheDocument) {
    for (std::string_view bytes : {std::string_view(""), std::string_view("i5e"),
                                   std::string_view("l4:spame"), std::string_view("x")}) {
        CTorrentFile doc;
        // Filled first so that the checks below prove a failed load clears old data. The GBK
        // encoding matters here: it sets m_bUtf8 to false, so finding true afterwards means it was
        // reset.
        ASSERT_TRUE(doc.LoadFromBytes(Dict({{"announce", Str("http://a/")},
                                            {"encoding", Str("GBK")},
                                            {"info", Dict({{"length", Int(1)}})}})));
        EXPECT_FALSE(doc.LoadFromBytes(bytes));
        EXPECT_EQ(doc.m_strAnnounce, "");
        EXPECT_EQ(doc.m_strEncoding, "");
        EXPECT_TRUE(doc.m_bUtf8);
        EXPECT_TRUE(doc.m_info.m_listEntries.empty());
        EXPECT_TRUE(doc.m_root.m_map.IsEmpty());
    }
}

}  // namespace
