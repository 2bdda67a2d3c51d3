/*
 * Drives the dialog layer through real Qt widgets. One template feeds a CDialog subclass that
 * records its commands, and the tests send it text, keys and clicks, then compare the Qt widget
 * with what the dialog itself reports. Where DoModal really runs a loop, the action that ends it
 * is queued beforehand, because the call blocks. Where a user would have to answer, a recording
 * host replies instead and keeps what it was asked. Tests that create widgets call EnsureQtApp
 * first, since Qt needs its application object before them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "widgets/controls.h"
#include "widgets/dialog.h"
#include "widgets/list_ctrl.h"
#include "widgets/modal_host.h"

namespace {

// Positions and sizes are dialog units, not pixels. The order of the controls matters: edit 10 is
// the first with WS_TABSTOP, and the focus test expects it to have the focus. No control has the
// id IDOK and no button is a default one, which the Enter cases rely on.
DialogTemplate SampleTemplate() {
    DialogTemplate t;
    t.id = 500;
    t.caption = msg::kPeerCaption;
    t.fontFace = msg::kDialogFont;
    t.fontPoints = 9;
    t.cx = 226;
    t.cy = 120;
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    t.controls = {
        {10, ControlKind::Edit, "", 7, 9, 100, 14,
         ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP},
        {11, ControlKind::Edit, "", 7, 27, 100, 14,
         ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP},
        {12, ControlKind::Edit, "", 7, 45, 100, 40,
         ES_MULTILINE | ES_READONLY | ES_WANTRETURN | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER |
             WS_TABSTOP},
        {13, ControlKind::Static, "left", 120, 9, 40, 8, SS_LEFT},
        {14, ControlKind::Static, "centre", 120, 20, 40, 8, SS_CENTER | SS_CENTERIMAGE},
        {15, ControlKind::Static, "a&&b &c", 120, 31, 40, 8, SS_RIGHT | SS_NOTIFY},
        {16, ControlKind::Static, "a&b", 120, 42, 40, 8, SS_NOPREFIX},
        {17, ControlKind::GroupBox, msg::kGroupContent, 115, 55, 100, 40, BS_GROUPBOX},
        {18, ControlKind::ListView, "", 7, 90, 100, 25,
         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
        {IDCANCEL, ControlKind::Button, msg::kButtonClose, 169, 100, 50, 14,
         BS_PUSHBUTTON | WS_TABSTOP},
        {30, ControlKind::Button, "go", 110, 100, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    };
    return t;
}

class CSampleDlg : public CDialog {
public:
    CSampleDlg() : CDialog(SampleTemplate()) {}
    std::vector<int> m_commands;
    bool m_bInitRan = false;
    CListCtrl m_list;

    bool OnCommand(int id) override {
        // Recorded before the base class acts, so a command that closes the dialog is in the list
        // too.
        m_commands.push_back(id);
        return CDialog::OnCommand(id);
    }
    std::vector<unsigned> m_sysCommands;
    void OnSysCommand(unsigned id, std::intptr_t param) override {
        m_sysCommands.push_back(id);
        CDialog::OnSysCommand(id, param);
    }

protected:
    // Create is enough to bind the list: the first test finds a view in m_list straight after it.
    void DoDataExchange() override { BindList(18, m_list); }
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        m_bInitRan = true;
        return true;
    }
};

// Runs `action` once the modal loop is running.
void WhenModal(std::function<void()> action) {
    // A zero timer fires when events are next handled. Queued just before DoModal, the action
    // therefore runs inside its loop; handling events in between would run it too early.
    QTimer::singleShot(0, std::move(action));
}

// Delivers the press at once and straight to the target, wherever the focus is. A key that the
// target does not accept goes on to its parent widgets, as Qt does for real key events. No release
// follows.
void SendKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

}  // namespace

TEST(Dialog, BuildsControlsFromTheTemplate) {
    EnsureQtApp();
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.m_bInitRan);
    QDialog* window = dlg.GetWindow();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Peer\xe4\xbf\xa1\xe6\x81\xaf"));
    // Both sides depend on the font, so the expected size comes from MapDialogRect and not from
    // fixed pixels.
    EXPECT_EQ(window->size(), dlg.MapDialogRect(0, 0, 226, 120).size());
    for (const ControlTemplate& c : dlg.GetTemplate().controls) {
        QWidget* widget = dlg.GetDlgItem(c.id);
        ASSERT_NE(widget, nullptr) << c.id;
        EXPECT_EQ(widget->geometry(), dlg.MapDialogRect(c.x, c.y, c.cx, c.cy)) << c.id;
        EXPECT_EQ(widget->property(kControlIdProperty).toInt(), c.id);
    }
    EXPECT_TRUE(qobject_cast<QLineEdit*>(dlg.GetDlgItem(10))->isReadOnly());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(dlg.GetDlgItem(11))->isReadOnly());
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(12))->isReadOnly());
    EXPECT_NE(dlg.m_list.GetView(), nullptr);
    // The first control that takes the focus has it.
    EXPECT_EQ(window->focusWidget(), dlg.GetDlgItem(10));
}

TEST(Dialog, TextCrossesTheBoundaryAsCp936) {
    EnsureQtApp();
    CSampleDlg dlg;
    dlg.Create();
    // The message constants hold CP936 bytes while Qt holds Unicode. The widget is therefore
    // compared with UTF-8 escapes and GetDlgItemText with the constant itself, which checks each
    // direction of the conversion separately.
    dlg.SetDlgItemText(10, msg::kParseFailed);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(10))->text(),
              QString::fromUtf8("Torrent\xe6\x96\x87\xe4\xbb\xb6\xe8\xa7\xa3\xe6\x9e\x90\xe5\xa4"
                                "\xb1\xe8\xb4\xa5\xef\xbc\x81"));
    EXPECT_EQ(dlg.GetDlgItemText(10), CString(msg::kParseFailed));
    EXPECT_EQ(dlg.GetDlgItemText(17), CString(msg::kGroupContent));
    EXPECT_EQ(dlg.GetDlgItemText(IDCANCEL), CString(msg::kButtonClose));

    // ES_NUMBER on control 11 does not keep out a minus sign that the program sets.
    dlg.SetDlgItemInt(11, -5);
    EXPECT_EQ(dlg.GetDlgItemText(11), "-5");
    // With false as the last argument the value is taken as unsigned 32-bit, so -1 reads as 2^32 -
    // 1 = 4294967295.
    dlg.SetDlgItemInt(11, -1, false);
    EXPECT_EQ(dlg.GetDlgItemText(11), "4294967295");

    // The line break is CR LF on the dialog's side and a single LF inside the Qt edit. Reading
    // back has to restore the CR, or text would change on a round trip.
    dlg.SetDlgItemText(12, "1.2.3.4:80\r\n5.6.7.8");
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(12))->toPlainText(),
              QStringLiteral("1.2.3.4:80\n5.6.7.8"));
    EXPECT_EQ(dlg.GetDlgItemText(12), "1.2.3.4:80\r\n5.6.7.8");
    EXPECT_EQ(dlg.GetDlgItemText(999), "");  // no such control
}

TEST(Dialog, StaticStylesAlignAndStripPrefixes) {
    EnsureQtApp();
    CSampleDlg dlg;
    dlg.Create();
    auto* left = qobject_cast<QLabel*>(dlg.GetDlgItem(13));
    auto* centre = qobject_cast<QLabel*>(dlg.GetDlgItem(14));
    auto* right = qobject_cast<QLabel*>(dlg.GetDlgItem(15));
    auto* noPrefix = qobject_cast<QLabel*>(dlg.GetDlgItem(16));
    EXPECT_EQ(left->alignment(), Qt::AlignLeft | Qt::AlignTop);
    // SS_CENTERIMAGE gives the vertical centring; SS_CENTER alone is only horizontal.
    EXPECT_EQ(centre->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(right->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // A doubled ampersand stands for one real ampersand and a single one marks the access key and
    // is dropped: "a&&b &c" shows as "a&b c". Control 16 has SS_NOPREFIX, so its lone ampersand
    // stays.
    EXPECT_EQ(right->text(), QStringLiteral("a&b c"));
    EXPECT_EQ(dlg.GetDlgItemText(15), "a&&b &c");  // the control keeps its text as given
    EXPECT_EQ(noPrefix->text(), QStringLiteral("a&b"));
}

TEST(Dialog, NotifyingStaticAndButtonsSendTheirCommands) {
    EnsureQtApp();
    CSampleDlg dlg;
    dlg.Create();
    int went = 0;
    // A mapped handler does not bypass OnCommand: id 30 raises the counter and is in m_commands as
    // well.
    dlg.MapCommand(30, [&] { ++went; });
    qobject_cast<QPushButton*>(dlg.GetDlgItem(30))->click();
    EXPECT_EQ(went, 1);
    auto* label = dynamic_cast<CStaticText*>(dlg.GetDlgItem(15));
    // The callback is called directly in place of a mouse click. The assertion comes first because
    // calling an empty std::function throws.
    ASSERT_TRUE(label->m_onClicked);
    label->m_onClicked();
    EXPECT_EQ(dlg.m_commands, (std::vector<int>{30, 15}));
}

TEST(Dialog, KeysAndCloseBoxEndTheModalLoop) {
    EnsureQtApp();
    // Each case gives an action to run inside the modal loop and the code DoModal must then
    // return. Every action has to end the loop, or the test would hang.
    struct Case {
        const char* what;
        std::function<void(CSampleDlg&)> act;
        int expected;
    } const cases[] = {
        {"Escape is Cancel", [](CSampleDlg& d) { SendKey(d.GetWindow(), Qt::Key_Escape); },
         IDCANCEL},
        {"Enter without a default button is OK",
         [](CSampleDlg& d) { SendKey(d.GetDlgItem(10), Qt::Key_Return); }, IDOK},
        {"Enter on a focused button presses it",
         [](CSampleDlg& d) {
             // The button needs the focus as well as the key, since this case is about Return on a
             // focused button.
             d.GetDlgItem(IDCANCEL)->setFocus();
             SendKey(d.GetDlgItem(IDCANCEL), Qt::Key_Return);
         },
         IDCANCEL},
        {"Return inside a want-return edit stays there, then the close box cancels",
         [](CSampleDlg& d) {
             // Edit 12 has ES_WANTRETURN, so Return must not end the dialog. The visibility check
             // proves that before close() ends the loop; without it, an IDCANCEL could not be told
             // from one caused by the key.
             SendKey(d.GetDlgItem(12), Qt::Key_Return);
             EXPECT_TRUE(d.GetWindow()->isVisible());
             d.GetWindow()->close();
         },
         IDCANCEL},
        {"the Close button",
         [](CSampleDlg& d) { qobject_cast<QPushButton*>(d.GetDlgItem(IDCANCEL))->click(); },
         IDCANCEL},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, because DoModal destroys the window when it ends.
        CSampleDlg dlg;
        dlg.Create();
        // Capturing by reference is fine here: the dialog and the case both outlive the DoModal
        // call in which the action runs.
        WhenModal([&] { c.act(dlg); });
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.what;
        EXPECT_EQ(dlg.GetWindow(), nullptr) << "window destroyed after DoModal";
        // The list object outlives its view, so it must report null and not a pointer to a
        // destroyed widget.
        EXPECT_EQ(dlg.m_list.GetView(), nullptr) << "bound list detached";
    }
}

TEST(Dialog, EndDialogDuringInitReturnsAtOnce) {
    EnsureQtApp();
    class CQuickDlg : public CSampleDlg {
    protected:
        bool OnInitDialog() override {
            CSampleDlg::OnInitDialog();
            // Create is not called first, so initialisation happens within DoModal and the result
            // is set before any loop could start. Nothing is queued to end a loop, so a DoModal
            // that ignored the early result would hang.
            EndDialog(42);
            return true;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), 42);
}

TEST(Dialog, ModalHostAnswersNestedDialogsAndBoxes) {
    EnsureQtApp();
    // Declared before the dialogs, so it is destroyed after them and the pointer they are given
    // stays valid for their whole life.
    CRecordingModalHost host;
    CSampleDlg outer;
    outer.SetModalHost(&host);
    outer.Create();
    CDialog* seen = nullptr;
    // The value returned here becomes the result of DoModal, without a loop or a user. The window
    // must already exist at this point, as a host may want to read its controls.
    host.m_onRunModal = [&](CDialog& d) {
        seen = &d;
        EXPECT_NE(d.GetWindow(), nullptr);
        return 7;
    };
    class CChild : public CDialog {
    public:
        explicit CChild(CDialog* parent) : CDialog(SampleTemplate(), parent) {}
    } nested(&outer);
    // The nested dialog has no host of its own; it reaches the recording one through its parent.
    EXPECT_EQ(nested.DoModal(), 7);
    EXPECT_EQ(seen, &nested);
    ASSERT_EQ(host.m_modalCaptions.size(), 1u);
    EXPECT_EQ(host.m_modalCaptions[0], CString(msg::kPeerCaption));

    // Without an explicit parent, the window the user works in supplies the host.
    outer.GetWindow()->show();
    QApplication::setActiveWindow(outer.GetWindow());
    CChild orphan(nullptr);
    EXPECT_EQ(orphan.DoModal(), 7);
    EXPECT_EQ(seen, &orphan);

    EXPECT_EQ(nested.MessageBox(msg::kParseFailed, msg::kPrompt, MB_OK | MB_ICONERROR), IDOK);
    ASSERT_EQ(host.m_messageBoxes.size(), 1u);
    EXPECT_EQ(host.m_messageBoxes[0].strCaption, CString(msg::kPrompt));
    EXPECT_EQ(host.m_messageBoxes[0].type, MB_OK | MB_ICONERROR);

    // A control deep inside the dialog reaches the same host.
    EXPECT_EQ(AfxMessageBox(outer.GetDlgItem(13), "x", MB_ICONEXCLAMATION), IDOK);
    ASSERT_EQ(host.m_messageBoxes.size(), 2u);
    // AfxMessageBox is given no caption, yet the host must receive one.
    EXPECT_FALSE(host.m_messageBoxes[1].strCaption.empty());
    outer.GetWindow()->hide();
}

// The real program sets no host: a box from a dialog opened by the main window, while that
// dialog is the active modal window, must find the real host instead of asking its parent,
// which asks the active dialog again (this hung the about dialog's link).
TEST(Dialog, HostLookupWithoutHostsEndsAtTheRealHost) {
    EnsureQtApp();
    CSampleDlg main;
    main.Create();
    class CChild : public CDialog {
    public:
        explicit CChild(CDialog* parent) : CDialog(SampleTemplate(), parent) {}
    } about(&main);
    about.Create();
    // Set before show(), because Qt does not apply a change of modality to a visible window. This
    // makes the dialog the active modal widget without running a loop.
    about.GetWindow()->setWindowModality(Qt::ApplicationModal);
    about.GetWindow()->show();
    QApplication::setActiveWindow(about.GetWindow());
    ASSERT_EQ(QApplication::activeModalWidget(), about.GetWindow());
    // The lookup starts from the child, from its parent and from a control inside the child.
    // Comparing addresses shows that all three end at the same host object.
    EXPECT_EQ(&about.GetModalHost(), &RealModalHost());
    EXPECT_EQ(&main.GetModalHost(), &RealModalHost());
    EXPECT_EQ(&ModalHostFor(about.GetDlgItem(13)), &RealModalHost());
    about.GetWindow()->hide();
}

TEST(Dialog, FileDialogThroughTheHost) {
    EnsureQtApp();
    CRecordingModalHost host;
    CSampleDlg dlg;
    dlg.SetModalHost(&host);
    dlg.Create();
    // Answers are used up in order: the empty one cancels the first dialog and leaves its path
    // empty, the second supplies a path and gives IDOK.
    host.m_fileAnswers = {std::nullopt, CString("/tmp/a.torrent")};
    CFileDialog cancelled(true, "", "", OFN_HIDEREADONLY, msg::kBrowseFilter, &dlg);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetPathName(), "");
    CFileDialog chosen(true, "", "", OFN_HIDEREADONLY, msg::kBrowseFilter, &dlg);
    EXPECT_EQ(chosen.DoModal(), IDOK);
    EXPECT_EQ(chosen.GetPathName(), "/tmp/a.torrent");
    ASSERT_EQ(host.m_fileDialogs.size(), 2u);
    EXPECT_TRUE(host.m_fileDialogs[0].bOpen);
    EXPECT_EQ(host.m_fileDialogs[0].flags, OFN_HIDEREADONLY);
    // The host gets the filter as raw text with its bars; splitting it is left to ParseFileFilter.
    EXPECT_EQ(host.m_fileDialogs[0].strFilter, "*.torrent|*.torrent|*.*|*.*||");
}

// Descriptions and patterns alternate between bars. "Text|*.txt;*.log||" is one entry, as the
// semicolon stays inside the patterns; an empty text gives no entry, and "Odd|" gives one with
// empty patterns.
TEST(Dialog, ParsesFileFilters) {
    struct Case {
        const char* filter;
        std::vector<std::pair<CString, CString>> entries;
    } const cases[] = {
        {"*.torrent|*.torrent|*.*|*.*||", {{"*.torrent", "*.torrent"}, {"*.*", "*.*"}}},
        {"Text|*.txt;*.log||", {{"Text", "*.txt;*.log"}}},
        {"", {}},
        {"Odd|", {{"Odd", ""}}},  // no closing bars
    };
    for (const Case& c : cases) {
        const std::vector<FileFilterEntry> parsed = ParseFileFilter(c.filter);
        // Must stop the test on a mismatch, since the loop below indexes both vectors with the
        // same i.
        ASSERT_EQ(parsed.size(), c.entries.size()) << c.filter;
        for (size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].strDescription, c.entries[i].first);
            EXPECT_EQ(parsed[i].strPatterns, c.entries[i].second);
        }
    }
}

TEST(Dialog, SystemMenuItemsReachOnSysCommand) {
    EnsureQtApp();
    CSampleDlg dlg;
    dlg.Create();
    CSystemMenu* menu = dlg.GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetItemIds(), (std::vector<unsigned>{SC_MINIMIZE, SC_CLOSE}));
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 0x10, msg::kAboutMenuItem);
    // The separator adds no id, so only 0x10 is new.
    EXPECT_EQ(menu->GetItemIds(), (std::vector<unsigned>{SC_MINIMIZE, SC_CLOSE, 0x10}));
    EXPECT_EQ(menu->GetItemText(0x10), CString(msg::kAboutMenuItem));
    // The new item was appended last, so the last action is the one to trigger.
    menu->GetMenu()->actions().last()->trigger();
    EXPECT_EQ(dlg.m_sysCommands, (std::vector<unsigned>{0x10}));
}

TEST(Dialog, ABoundListMayGoBeforeTheWindow) {
    EnsureQtApp();
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    {
        CListCtrl shortLived;
        // Create has already bound control 18 to m_list, so this is a second binding. The inner
        // scope then destroys the list while the window still exists.
        dlg.BindList(18, shortLived);
        ASSERT_NE(shortLived.GetView(), nullptr);
    }
    // Tearing the window down reaches no list that is gone (the sanitizer build sees it).
    WhenModal([&] { dlg.EndDialog(IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_list.GetView(), nullptr);
}
