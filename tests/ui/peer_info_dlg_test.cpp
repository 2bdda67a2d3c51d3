/*
 * Checks the dialog that shows one tracker answer: first its template and the Qt widgets made from
 * it, then the text it puts in its boxes, then how it closes. Tests that need data build a
 * CTrackerAnswer with MakeAnswer, give the dialog a raw pointer to it and call Create or DoModal.
 * The pointer has to be set before that call, because the boxes are read straight after it. The
 * test keeps ownership, so the answer must outlive the dialog. Modal tests add a
 * CRecordingModalHost whose hook plays the user while the dialog is up.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "tracker/tracker_answer.h"
#include "ui/peer_info_dlg.h"
#include "widgets/controls.h"
#include "widgets/read_only_text_box.h"

namespace {

struct PeerSpec {
    const char* address;
    std::uint16_t port;
};

// The returned answer owns its peers, added in the order given, since the expected box text
// depends on that order. The tracker address is fixed, and intervals and hash are left for the
// caller to set.
std::unique_ptr<CTrackerAnswer> MakeAnswer(std::initializer_list<PeerSpec> peers) {
    auto answer = std::make_unique<CTrackerAnswer>();
    answer->m_strTracker = "http://127.0.0.1:6969/announce";
    for (const PeerSpec& spec : peers) {
        auto peer = std::make_unique<CPeerAddress>();
        peer->m_strAddress = spec.address;
        peer->m_nPort = spec.port;
        answer->m_peers.push_back(std::move(peer));
    }
    return answer;
}

}  // namespace

TEST(PeerInfoDlg, LayoutFollowsTemplate129) {
    EnsureQtApp();
    constexpr unsigned kLine = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP;
    constexpr unsigned kNumber = ES_READONLY | ES_NUMBER | WS_BORDER | WS_TABSTOP;
    // Compared index by index with the template, so the order here matters as much as the values.
    // Positions and sizes are in dialog units, not pixels.
    const std::vector<ControlTemplate> expected = {
        {1026, ControlKind::Edit, "", 7, 9, 211, 14, kLine},
        {1030, ControlKind::Edit, "", 8, 27, 211, 14, kLine},
        {1028, ControlKind::Edit, "", 44, 46, 54, 14, kNumber},
        {1029, ControlKind::Edit, "", 165, 46, 54, 14, kNumber},
        {1027, ControlKind::Edit, "", 7, 64, 212, 138,
         ES_MULTILINE | ES_READONLY | ES_WANTRETURN | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER |
             WS_TABSTOP},
        {IDCANCEL, ControlKind::Button, msg::kButtonClose, 169, 206, 50, 14,
         BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_STATIC, ControlKind::Static, msg::kLabelInterval, 7, 48, 33, 8, SS_LEFT},
        {IDC_STATIC, ControlKind::Static, msg::kLabelMinInterval, 109, 48, 49, 8, SS_LEFT},
    };
    // No answer is attached, so the edit boxes stay empty and still match the empty text in their
    // templates when the widgets are looked up below.
    CPeerInfoDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const DialogTemplate& t = dlg.GetTemplate();
    EXPECT_EQ(t.id, 129);
    EXPECT_EQ(t.caption, CString(msg::kPeerCaption));
    EXPECT_EQ(t.fontFace, CString(msg::kDialogFont));
    EXPECT_EQ(t.fontPoints, 9);
    // Masking first means that further style bits in the template do not fail the test; only these
    // four must be present.
    EXPECT_EQ(t.style & (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU),
              DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(dlg.GetWindow()->size(), dlg.MapDialogRect(0, 0, 226, 227).size());
    // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(t.controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ControlTemplate& a = t.controls[i];
        const ControlTemplate& e = expected[i];
        EXPECT_EQ(std::tie(a.id, a.kind, a.text, a.x, a.y, a.cx, a.cy, a.style),
                  std::tie(e.id, e.kind, e.text, e.x, e.y, e.cx, e.cy, e.style))
            << "control " << i;
    }
    // Every control on screen where its template puts it.
    for (const ControlTemplate& c : t.controls) {
        bool found = false;
        // Both labels share IDC_STATIC, so an id alone cannot tell them apart. The id together
        // with the text picks out the right widget.
        for (QWidget* child : dlg.GetWindow()->findChildren<QWidget*>()) {
            if (child->property(kControlIdProperty).toInt() == c.id &&
                GetControlText(child) == c.text) {
                found = true;
                EXPECT_EQ(child->geometry(), dlg.MapDialogRect(c.x, c.y, c.cx, c.cy)) << c.id;
            }
        }
        EXPECT_TRUE(found) << c.id;
    }
    for (int id : {1026, 1030, 1028, 1029}) {
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_TRUE(edit->isReadOnly()) << id;
        EXPECT_TRUE(edit->hasFrame()) << id;
        // Compares two booleans, so it fails both when a number box lacks a validator and when a
        // text box has one.
        EXPECT_EQ(edit->validator() != nullptr, id == 1028 || id == 1029) << "digits only " << id;
    }
    auto* peers = dynamic_cast<CReadOnlyTextBox*>(dlg.GetDlgItem(1027));
    ASSERT_NE(peers, nullptr);
    EXPECT_NE(peers->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(peers->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(peers->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(PeerInfoDlg, PeerLines) {
    EnsureQtApp();
    struct Case {
        const char* what;
        std::unique_ptr<CTrackerAnswer> answer;
        CString expected;
    } cases[] = {
        {"no peers: empty box", MakeAnswer({}), ""},
        {"port 0: the address alone", MakeAnswer({{"10.1.2.3", 0}}), "10.1.2.3"},
        {"two peers, no break after the last", MakeAnswer({{"a", 80}, {"b", 0}}), "a:80\r\nb"},
        {"highest port, unsigned", MakeAnswer({{"1.2.3.4", 65535}, {"5.6.7.8", 1}}),
         "1.2.3.4:65535\r\n5.6.7.8:1"},
    };
    for (Case& c : cases) {
        CPeerInfoDlg dlg;
        // The case keeps ownership of the answer and outlives the dialog, which is destroyed at
        // the end of each pass.
        dlg.m_pAnswer = c.answer.get();
        dlg.Create();
        // For {"a", 80} and {"b", 0} the box reads "a:80", a CR LF pair, then "b": the port 0
        // drops its colon too, and the break stands between peers rather than after each one.
        EXPECT_EQ(dlg.GetDlgItemText(1027), c.expected) << c.what;
        EXPECT_EQ(dlg.GetDlgItemText(1026), c.answer->m_strTracker) << c.what;
    }
}

TEST(PeerInfoDlg, PeersAreSeparateLinesOnScreen) {
    EnsureQtApp();
    auto answer = MakeAnswer({{"127.0.0.1", 6881}, {"127.0.0.2", 0}, {"127.0.0.3", 51413}});
    CPeerInfoDlg dlg;
    dlg.m_pAnswer = answer.get();
    dlg.Create();
    auto* peers = dynamic_cast<CReadOnlyTextBox*>(dlg.GetDlgItem(1027));
    ASSERT_NE(peers, nullptr);
    // Three peers with two breaks between them must make three lines; a break after the last peer
    // would make a fourth.
    ASSERT_EQ(peers->GetLineCount(), 3u);
    // Line by line as the keys walk it: Home to End selects one line without its break.
    const char* const lines[] = {"127.0.0.1:6881", "127.0.0.2", "127.0.0.3:51413"};
    for (size_t i = 0; i < 3; ++i) {
        QTest::keyClick(peers, Qt::Key_Home);
        QTest::keyClick(peers, Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(peers->GetSelectedText(), CString(lines[i])) << i;
        // Down drops the selection and moves to the next line, where Home starts the next round.
        QTest::keyClick(peers, Qt::Key_Down);
    }
}

// The boxes show the low 32 bits of each 64-bit interval as a signed number. 0x180000000 keeps
// 0x80000000, which reads as -2147483648, and -0x100000000 + 7 keeps just 7.
TEST(PeerInfoDlg, HashAndIntervals) {
    EnsureQtApp();
    struct Case {
        const char* what;
        std::int64_t interval, minInterval;
        std::uint8_t hashStart;  // hash bytes are hashStart, hashStart+1, ... (0 step: all equal)
        std::uint8_t hashStep;
        CString interval1028, min1029, hash1030;
    } const cases[] = {
        {"plain numbers", 1800, 900, 0, 1, "1800", "900",
         "000102030405060708090a0b0c0d0e0f10111213"},
        {"UDP answers carry no minimum", 1712, 0, 0xAB, 0, "1712", "0",
         "abababababababababababababababababababab"},
        {"all-zero hash keeps 40 digits", 0, 0, 0, 0, "0", "0", CString(40, '0')},
        {"low 32 bits with the top bit set are negative", 0x180000000LL, 0xFFFFFFFFLL, 0, 0,
         "-2147483648", "-1", CString(40, '0')},
        {"high half dropped", 0x100000005LL, -0x100000000LL + 7, 0, 0, "5", "7", CString(40, '0')},
    };
    for (const Case& c : cases) {
        auto answer = MakeAnswer({});
        answer->m_interval = c.interval;
        answer->m_minInterval = c.minInterval;
        // With start 0 and step 1 the 20 bytes run from 0x00 to 0x13, so the expected text ends in
        // "10111213" and shows leading zeros as well as byte order. Step 0 repeats the start byte.
        for (size_t i = 0; i < answer->m_infoHash.size(); ++i)
            answer->m_infoHash[i] = static_cast<std::uint8_t>(c.hashStart + i * c.hashStep);
        CPeerInfoDlg dlg;
        dlg.m_pAnswer = answer.get();
        dlg.Create();
        EXPECT_EQ(dlg.GetDlgItemText(1028), c.interval1028) << c.what;
        EXPECT_EQ(dlg.GetDlgItemText(1029), c.min1029) << c.what;
        EXPECT_EQ(dlg.GetDlgItemText(1030), c.hash1030) << c.what;
    }
}

TEST(PeerInfoDlg, NullAnswerLeavesEverythingEmpty) {
    EnsureQtApp();
    CPeerInfoDlg dlg;
    EXPECT_EQ(dlg.m_pAnswer, nullptr);
    dlg.Create();
    // A null answer must give empty number boxes too, not "0", which is what an answer with zero
    // intervals shows.
    for (int id : {1026, 1027, 1028, 1029, 1030}) EXPECT_EQ(dlg.GetDlgItemText(id), "") << id;
}

TEST(PeerInfoDlg, RunsModallyAndClosesWithTheCloseButton) {
    EnsureQtApp();
    CRecordingModalHost host;
    auto answer = MakeAnswer({{"a", 80}});
    CString shown;
    // The hook runs inside DoModal, so the box is read while the dialog is up. The click comes
    // before RunModalLoop, so the loop has to return the result already chosen instead of waiting
    // for another event.
    host.m_onRunModal = [&](CDialog& dialog) {
        shown = dialog.GetDlgItemText(1027);
        qobject_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL))->click();
        return dialog.RunModalLoop();
    };
    CPeerInfoDlg dlg;
    dlg.SetModalHost(&host);
    dlg.m_pAnswer = answer.get();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, "a:80");
    EXPECT_EQ(host.m_modalCaptions, std::vector<CString>{msg::kPeerCaption});
    EXPECT_EQ(answer->m_peers.size(), 1u);  // the answer is only read
}

TEST(PeerInfoDlg, ReturnInThePeerBoxStaysThereAndElsewhereEndsTheDialog) {
    EnsureQtApp();
    CRecordingModalHost host;
    auto answer = MakeAnswer({{"a", 80}, {"b", 81}});
    bool openAfterReturnInBox = false;
    host.m_onRunModal = [&](CDialog& dialog) {
        // The window must be shown first, or isVisible below would be false whatever Return did.
        dialog.GetWindow()->show();
        QWidget* box = dialog.GetDlgItem(IDC_PEER_LIST);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        // Sampled between the two key presses, because after the second one the dialog has ended
        // and the difference could no longer be seen.
        openAfterReturnInBox = dialog.GetWindow()->isVisible();
        QTest::keyClick(dialog.GetDlgItem(IDC_PEER_TRACKER), Qt::Key_Return);
        return dialog.RunModalLoop();
    };
    CPeerInfoDlg dlg;
    dlg.SetModalHost(&host);
    dlg.m_pAnswer = answer.get();
    // Return outside the peer box ends with IDOK although the template has no OK button, which
    // sets it apart from the IDCANCEL of the close button.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(openAfterReturnInBox);
}
